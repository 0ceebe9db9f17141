/*
 * Generates the moves of one side that neither capture nor promote, highest history value first.
 * Moves are appended group by group to the caller's list while a parallel local array takes their
 * scores; a closing pass over both removes the excluded words and sorts the rest. Board, piece
 * sets and occupancy in g_position must agree beforehand, since targets come from the sets alone.
 */
#include "position/quiet_moves.h"

#include <cstdint>

#include "position/history.h"
#include "position/lookups.h"
#include "position/move_sort.h"
#include "position/position.h"
#include "tables/attacks.h"

template <MaterialClass M, Colour Us>
void generate_quiet_moves(Move* list, Bitboard enemy_attacks, Move excluded0, Move excluded1, Move excluded2,
                          Move excluded3, Move excluded4) {
  constexpr PieceCode PAWN_CODE = make_piece(PAWN, Us);
  constexpr PieceCode KNIGHT_CODE = make_piece(KNIGHT, Us);
  constexpr PieceCode BISHOP_CODE = make_piece(BISHOP, Us);
  constexpr PieceCode ROOK_CODE = make_piece(ROOK, Us);
  constexpr PieceCode QUEEN_CODE = make_piece(QUEEN, Us);
  constexpr PieceCode KING_CODE = make_piece(KING, Us);
  constexpr int FORWARD = Us == WHITE ? 8 : -8;
  const Position& pos = g_position;
  const HistoryTable& history = history_table<M>;
  const Bitboard empty = ~pos.occupied;
  // Entry i belongs to list[i], so each append, removal and shift must treat both arrays alike.
  // Nothing checks n against the bound: the caller's list needs QUIET_LIST_MAX entries as well.
  std::uint32_t scores[QUIET_LIST_MAX];
  int n = 0;
  auto add = [&](Square from, Square to, std::uint32_t score) {
    list[n] = make_move_word(from, to);
    scores[n] = score;
    ++n;
  };

  // 1. Castling, short before long; the right vouches for king and rook.
  if constexpr (RULES<M>.castling) {
    constexpr std::uint32_t SHORT = Us == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
    constexpr std::uint32_t LONG = Us == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
    constexpr Square back = Us == WHITE ? 0 : 56;
    constexpr Bitboard short_path = square_bit(back + 5) | square_bit(back + 6);
    constexpr Bitboard long_path = square_bit(back + 1) | square_bit(back + 2) | square_bit(back + 3);
    // The king does not cross the b-file square, so an attack there does not stop long castling,
    // though a man does: for White, squares 1, 2 and 3 must be empty but only 2 and 3 unattacked.
    constexpr Bitboard long_passage = square_bit(back + 2) | square_bit(back + 3);
    if ((pos.castling & SHORT) && !(pos.occupied & short_path) && !(enemy_attacks & short_path)) {
      list[n] = Us == WHITE ? MOVE_WHITE_CASTLE_SHORT : MOVE_BLACK_CASTLE_SHORT;
      scores[n++] = history[history_index(KING_CODE, back + 6)];
    }
    if ((pos.castling & LONG) && !(pos.occupied & long_path) && !(enemy_attacks & long_passage)) {
      list[n] = Us == WHITE ? MOVE_WHITE_CASTLE_LONG : MOVE_BLACK_CASTLE_LONG;
      scores[n++] = history[history_index(KING_CODE, back + 2)];
    }
  }

  // 2. Pawn pushes by target square; a double push before the single push
  // of the same pawn.
  {
    constexpr Bitboard PROMOTION_RANK_FROM = Us == WHITE ? rank_bits(6) : rank_bits(1);
    constexpr Bitboard DOUBLE_RANK_VIA = Us == WHITE ? rank_bits(2) : rank_bits(5);
    const Bitboard pawns = pos.pieces[PAWN_CODE] & ~PROMOTION_RANK_FROM;
    const Bitboard pushes = (Us == WHITE ? pawns << 8 : pawns >> 8) & empty;
    for (Bitboard b = pushes; b;) {
      const Square to = pop_lsb(b);
      const Square from = to - FORWARD;
      // A white pawn on 12 has its single push to 20 on this rank, so 12 to 28 is listed first if
      // 28 is empty, then 12 to 20. With 20 occupied the pawn is not in pushes at all, which rules
      // out the jump too.
      if ((square_bit(to) & DOUBLE_RANK_VIA) && (empty & square_bit(to + FORWARD)))
        add(from, to + FORWARD, history[history_index(PAWN_CODE, to + FORWARD)]);
      add(from, to, history[history_index(PAWN_CODE, to)]);
    }
  }

  // 3-6. Knights, queens, bishops, rooks onto empty squares.
  auto piece_moves = [&](PieceCode code, auto attacks_of) {
    for (Bitboard b = pos.pieces[code]; b;) {
      const Square from = pop_lsb(b);
      for (Bitboard t = attacks_of(from) & empty; t;) {
        const Square to = pop_lsb(t);
        add(from, to, history[history_index(code, to)]);
      }
    }
  };
  piece_moves(KNIGHT_CODE, [](Square s) { return knight_attacks[s]; });
  piece_moves(QUEEN_CODE, [](Square s) { return queen_attacks(s); });
  if constexpr (HANDLES<M, Us, BISHOP>) piece_moves(BISHOP_CODE, [](Square s) { return bishop_attacks(s); });
  if constexpr (HANDLES<M, Us, ROOK>) piece_moves(ROOK_CODE, [](Square s) { return rook_attacks(s); });

  // 7. King steps, at half their history value.
  {
    const Square from = lsb(pos.pieces[KING_CODE]);
    for (Bitboard t = king_attacks[from] & empty & ~enemy_attacks; t;) {
      const Square to = pop_lsb(t);
      // Halving puts a king step whose entry is still at 256 at 128, behind other men's moves at
      // rest; castling keeps its full value.
      add(from, to, history[history_index(KING_CODE, to)] >> 1);
    }
  }

  // 8. Terminator, with a score of 0 that ends every insertion walk.
  list[n] = MOVE_NONE;
  scores[n] = 0;

  // 9. Drop the excluded moves and sort: a stable insertion sort into
  // descending unsigned order, taking the entries from the back.
  auto excluded = [&](Move m) {
    return m == excluded0 || m == excluded1 || m == excluded2 || m == excluded3 || m == excluded4;
  };
  // Excluded moves at the end go first, so that the sort below starts from a kept last entry.
  // Clearing each slot moves the terminator down with n.
  while (n > 0 && excluded(list[n - 1])) {
    --n;
    list[n] = MOVE_NONE;
    scores[n] = 0;
  }
  if (n <= 1) return;
  for (int i = n - 2; i >= 0; --i) {
    const Move move = list[i];
    if (excluded(move)) {
      // The copy runs up to slot n, so the terminator moves down too. The entries pulled into slot
      // i onwards are already filtered and sorted, so the walk can go on at i - 1.
      for (int j = i; j < n; ++j) {
        list[j] = list[j + 1];
        scores[j] = scores[j + 1];
      }
      --n;
      continue;
    }
    insert_behind_higher(list, scores, i);
  }
}

#define INSTANTIATE(M)                                                                         \
  template void generate_quiet_moves<M, WHITE>(Move*, Bitboard, Move, Move, Move, Move, Move); \
  template void generate_quiet_moves<M, BLACK>(Move*, Bitboard, Move, Move, Move, Move, Move);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
