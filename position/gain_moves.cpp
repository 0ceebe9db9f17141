#include "position/gain_moves.h"

#include "position/history.h"
#include "position/lookups.h"
#include "position/move_sort.h"
#include "position/position.h"
#include "tables/attacks.h"
#include "tables/quiet_gain.h"

template <MaterialClass M, Colour Us>
void generate_quiet_moves_by_gain(Move* list, std::int32_t threshold, Bitboard enemy_attacks, Move preferred_move) {
  constexpr int PIECE_PLANE = Us == WHITE ? GAIN_PLANE_WHITE_PIECES : GAIN_PLANE_BLACK_PIECES;
  constexpr int QUEEN_PLANE = Us == WHITE ? GAIN_PLANE_WHITE_QUEEN : GAIN_PLANE_BLACK_QUEEN;
  constexpr std::uint32_t PREFERRED_SCORE = 0x7FFFFFFF;
  const Position& pos = g_position;
  const Bitboard empty = ~pos.occupied;

  std::uint32_t scores[GAIN_LIST_MAX];
  int n = 0;

  // The threshold test comes first: a preferred move that gains too little
  // is not listed either.
  auto consider = [&](int plane, Square from, Square to, bool history_scored) {
    const std::int32_t gain = quiet_gain[plane][from][to];
    if (gain < threshold) return;
    const Move m = make_move_word(from, to);
    list[n] = m;
    if (m == preferred_move)
      scores[n] = PREFERRED_SCORE;
    else if (history_scored)
      scores[n] = history_table<M>[(BLACK_KING - 2) * 64 + to];
    else
      scores[n] = static_cast<std::uint32_t>(gain);
    ++n;
  };
  auto consider_all = [&](int plane, Square from, Bitboard to_set) {
    while (to_set) consider(plane, from, pop_lsb(to_set), false);
  };

  // 1. Pawn pushes, leaving out the pawns before promotion; the double push
  // of a pawn comes before its single push.
  {
    constexpr int FORWARD = Us == WHITE ? 8 : -8;
    constexpr Bitboard BEFORE_PROMOTION = Us == WHITE ? rank_bits(6) : rank_bits(1);
    constexpr Bitboard DOUBLE_STEP_TARGETS = Us == WHITE ? rank_bits(2) : rank_bits(5);
    const Bitboard pawns = pos.pieces[make_piece(PAWN, Us)] & ~BEFORE_PROMOTION;
    Bitboard targets = (Us == WHITE ? pawns << 8 : pawns >> 8) & empty;
    while (targets) {
      const Square t = pop_lsb(targets);
      if ((square_bit(t) & DOUBLE_STEP_TARGETS) && pos.board[t + FORWARD] == EMPTY)
        consider(GAIN_PLANE_PAWN, t - FORWARD, t + FORWARD, false);
      consider(GAIN_PLANE_PAWN, t - FORWARD, t, false);
    }
  }
  // 2.-5. Knights, queens, bishops, rooks of the instance's class; a queen or
  // knight made by promotion in a class without them gets no moves here.
  if constexpr (CLASS_PIECE<M, Us, KNIGHT>) {
    for (Bitboard b = pos.pieces[make_piece(KNIGHT, Us)]; b;) {
      const Square s = pop_lsb(b);
      consider_all(PIECE_PLANE, s, knight_attacks[s] & empty);
    }
  }
  if constexpr (CLASS_PIECE<M, Us, QUEEN>) {
    for (Bitboard b = pos.pieces[make_piece(QUEEN, Us)]; b;) {
      const Square s = pop_lsb(b);
      consider_all(QUEEN_PLANE, s, queen_attacks(s, pos) & empty);
    }
  }
  if constexpr (CLASS_PIECE<M, Us, BISHOP>) {
    for (Bitboard b = pos.pieces[make_piece(BISHOP, Us)]; b;) {
      const Square s = pop_lsb(b);
      consider_all(PIECE_PLANE, s, bishop_attacks(s, pos) & empty);
    }
  }
  if constexpr (CLASS_PIECE<M, Us, ROOK>) {
    for (Bitboard b = pos.pieces[make_piece(ROOK, Us)]; b;) {
      const Square s = pop_lsb(b);
      consider_all(PIECE_PLANE, s, rook_attacks(s, pos) & empty);
    }
  }
  // 6. The king, off the squares the enemy attacks. Black's king moves are
  // scored by history, which puts them ahead of every gain.
  {
    const Square s = lsb(pos.pieces[make_piece(KING, Us)]);
    for (Bitboard to_set = king_attacks[s] & empty & ~enemy_attacks; to_set;)
      consider(GAIN_PLANE_KING, s, pop_lsb(to_set), Us == BLACK);
  }

  list[n] = MOVE_NONE;
  scores[n] = 0;

  // Stable insertion sort, descending by unsigned score: from the last but
  // one entry back to the first, each entry moves behind every following
  // entry with a strictly higher score; the terminator's 0 ends each walk.
  for (int i = n - 2; i >= 0; --i) insert_behind_higher(list, scores, i);
}

#define INSTANTIATE(M)                                                                       \
  template void generate_quiet_moves_by_gain<M, WHITE>(Move*, std::int32_t, Bitboard, Move); \
  template void generate_quiet_moves_by_gain<M, BLACK>(Move*, std::int32_t, Bitboard, Move);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
