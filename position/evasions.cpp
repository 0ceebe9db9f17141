/*
 * Lists replies to a check on side Us in g_position, in a fixed order. It finds the checkers by
 * looking outward from the king, writes the king's steps, and stops there in a double check.
 * Against a single checker it goes on to captures and interpositions, by pawns first and then by
 * pieces. Pins are not examined, so a listed move can still expose the king.
 */
#include "position/evasions.h"

#include <cassert>

#include "position/lookups.h"
#include "position/position.h"
#include "tables/attacks.h"
#include "tables/evasion_tables.h"

// Returns the number of moves without the terminator. The caller provides room for both, as n is
// not checked against a limit. Only the move member of each entry is written.
template <MaterialClass M, Colour Us>
int generate_evasions(ScoredMove* list, Bitboard king_allowed, Bitboard targets) {
  constexpr Colour Them = opposite(Us);
  constexpr int FORWARD = Us == WHITE ? 8 : -8;
  constexpr Bitboard LAST_RANK = Us == WHITE ? RANK_8 : RANK_1;
  constexpr Bitboard DOUBLE_RANK_FROM = Us == WHITE ? rank_bits(1) : rank_bits(6);
  const Position& pos = g_position;
  const Bitboard own_pawns = pos.pieces[make_piece(PAWN, Us)];
  const Bitboard enemy_queens = pos.pieces[make_piece(QUEEN, Them)];
  const Square king = lsb(pos.pieces[make_piece(KING, Us)]);
  int n = 0;
  auto add = [&](Square from, Square to, Move flags) { list[n++].move = make_move_word(from, to, flags); };

  // 1. The checkers, among the enemy kinds the instance knows.
  Bitboard rook_liners = enemy_queens, bishop_liners = enemy_queens;
  if constexpr (HANDLES<M, Them, ROOK>) rook_liners |= pos.pieces[make_piece(ROOK, Them)];
  if constexpr (HANDLES<M, Them, BISHOP>) bishop_liners |= pos.pieces[make_piece(BISHOP, Them)];
  // Each kind's attacks are taken from the king's square and met with enemy men of that kind. For
  // pawns the table of colour Us is the right one: an enemy pawn checks from where an own pawn on
  // the king's square would capture.
  Bitboard checkers = (rook_attacks(king) & rook_liners) | (bishop_attacks(king) & bishop_liners) |
                      (pawn_attacks[Us][king] & pos.pieces[make_piece(PAWN, Them)]) |
                      (knight_attacks[king] & pos.pieces[make_piece(KNIGHT, Them)]);
  assert(checkers && "generate_evasions needs a side in check");
  // Takes the checker on the lowest square; a man still left in checkers means double check.
  const Square checker = pop_lsb(checkers);

  // 2-3. King steps, kept off the square behind the king on each checking
  // line; in a double check nothing else can help.
  Bitboard steps = king_attacks[king] & ~pos.pieces[Us] & king_allowed & targets &
                   (pawn_checker_escape[pos.board[checker]] | check_block[king][checker].king_escape);
  // A step must satisfy both checkers. The square behind the king needs this filter because slider
  // attacks computed with the king in place stop at him: with a rook on e8 and the king on e4, e3
  // looks unattacked.
  if (checkers) {
    const Square second = lsb(checkers);
    steps &= pawn_checker_escape[pos.board[second]] | check_block[king][second].king_escape;
  }
  while (steps) add(king, pop_lsb(steps), 0);
  if (checkers) {
    list[n].move = MOVE_NONE;
    return n;
  }

  // 4. Single check: capture or interposition squares.
  const Bitboard capture_or_block = check_block[king][checker].block & targets;
  // Pushes cannot capture, so the checker's own square is taken out for them; the piece moves
  // below keep it.
  const Bitboard block = capture_or_block & ~square_bit(checker);
  const Bitboard enemy_king = pos.pieces[make_piece(KING, Them)];
  auto pawn_move = [&](Square from, Square to) {
    if (square_bit(to) & LAST_RANK) {
      add(from, to, MOVE_PROMOTE_QUEEN);
      if constexpr (RULES<M>.knight_promotion_checks) {
        if (knight_attacks[to] & enemy_king) add(from, to, MOVE_PROMOTE_KNIGHT);
      } else {
        add(from, to, MOVE_PROMOTE_KNIGHT);
      }
      if constexpr (RULES<M>.rook_promotion) add(from, to, MOVE_PROMOTE_ROOK);
    } else {
      add(from, to, 0);
    }
  };

  // 5. Pawn captures of the checker, whatever the targets.
  if (const Bitboard west = pawn_capturer_west[Us][checker] & own_pawns) pawn_move(lsb(west), checker);
  if (const Bitboard east = pawn_capturer_east[Us][checker] & own_pawns) pawn_move(lsb(east), checker);

  // 6. En passant of a checking pawn that has just made its double step.
  if (pos.ep_square != 0 && static_cast<Square>(pos.ep_square) == checker + FORWARD) {
    // For White, a pawn checking from e5 (36) leaves the en passant square e6 (44 = 36 + 8). The
    // capturer lands there and not on the checker, so step 5 cannot produce this move.
    const Square ep = static_cast<Square>(pos.ep_square);
    if (const Bitboard west = pawn_capturer_west[Us][ep] & own_pawns) add(lsb(west), ep, MOVE_EN_PASSANT);
    if (const Bitboard east = pawn_capturer_east[Us][ep] & own_pawns) add(lsb(east), ep, MOVE_EN_PASSANT);
  }

  // 7-8. Pawn pushes onto the line, single then double.
  if (block) {
    // No occupancy test is needed: squares between a checking slider and the king are empty.
    const Bitboard single_from = (Us == WHITE ? block >> 8 : block << 8) & own_pawns;
    for (Bitboard b = single_from; b;) {
      const Square from = pop_lsb(b);
      pawn_move(from, from + FORWARD);
    }
    const Bitboard via = Us == WHITE ? block >> 8 : block << 8;  // squares one step short of the line
    // The square passed over must be empty too. For White with d4 (27) on the line, d3 (19) must
    // be free and the pawn on d2 (11), giving 11 + 16 = 27.
    const Bitboard via_empty = via & ~pos.occupied;
    const Bitboard double_from = (Us == WHITE ? via_empty >> 8 : via_empty << 8) & own_pawns & DOUBLE_RANK_FROM;
    for (Bitboard b = double_from; b;) {
      const Square from = pop_lsb(b);
      add(from, from + 2 * FORWARD, 0);
    }
  }

  // 9-11. Knights; bishops and queens along diagonals; rooks and queens
  // along ranks and files.
  if (capture_or_block) {
    for (Bitboard b = pos.pieces[make_piece(KNIGHT, Us)]; b;) {
      const Square from = pop_lsb(b);
      for (Bitboard t = knight_attacks[from] & capture_or_block; t;) add(from, pop_lsb(t), 0);
    }
    // Queens join both sets without duplicates, since no square lies on both a diagonal and a rank
    // or file from the same queen.
    const Bitboard own_queens = pos.pieces[make_piece(QUEEN, Us)];
    Bitboard diagonal = own_queens, orthogonal = own_queens;
    if constexpr (HANDLES<M, Us, BISHOP>) diagonal |= pos.pieces[make_piece(BISHOP, Us)];
    if constexpr (HANDLES<M, Us, ROOK>) orthogonal |= pos.pieces[make_piece(ROOK, Us)];
    for (Bitboard b = diagonal; b;) {
      const Square from = pop_lsb(b);
      for (Bitboard t = bishop_attacks(from) & capture_or_block; t;) add(from, pop_lsb(t), 0);
    }
    for (Bitboard b = orthogonal; b;) {
      const Square from = pop_lsb(b);
      for (Bitboard t = rook_attacks(from) & capture_or_block; t;) add(from, pop_lsb(t), 0);
    }
  }

  list[n].move = MOVE_NONE;
  return n;
}

#define INSTANTIATE(M)                                                       \
  template int generate_evasions<M, WHITE>(ScoredMove*, Bitboard, Bitboard); \
  template int generate_evasions<M, BLACK>(ScoredMove*, Bitboard, Bitboard);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
