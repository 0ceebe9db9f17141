/*
 * Precomputes, for each pair of king and checker squares, where a check can be answered by capture
 * or block and which square behind the king stays exposed, along with the origin squares of pawn
 * captures.
 */
#include "tables/evasion_tables.h"

namespace {

constexpr int sign(int x) { return (x > 0) - (x < 0); }

// The unit step from a toward b when they share a rank, file or diagonal,
// else {0, 0}.
struct Step {
  int df, dr;
};
constexpr Step line_step(Square a, Square b) {
  const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
  if (a == b) return {0, 0};
  if (df == 0 || dr == 0 || df == dr || df == -dr) return {sign(df), sign(dr)};
  return {0, 0};
}

constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

constexpr CheckBlock make_check_block(Square king, Square checker) {
  CheckBlock cb{square_bit(checker), ~Bitboard{0}};
  const Step step = line_step(king, checker);
  // Off any common line nothing can be interposed, so only the capture remains; a zero step would
  // also never reach the checker in the loop below.
  if (step.df == 0 && step.dr == 0) return cb;
  for (int f = file_of(king) + step.df, r = rank_of(king) + step.dr; make_square(f, r) != checker;
       f += step.df, r += step.dr)
    cb.block |= square_bit(make_square(f, r));
  // Stepping straight back stays on a slider's line: king e4 and checker e8 give blocks on e5 to
  // e8 and rule out e3.
  const int bf = file_of(king) - step.df, br = rank_of(king) - step.dr;
  if (on_board(bf, br)) cb.king_escape &= ~square_bit(make_square(bf, br));
  return cb;
}

// The capturer square at (file + df, rank + dr) of s, or nothing off the board.
constexpr SquareTable make_capturer(int df, int dr) {
  SquareTable t{};
  for (Square s = 0; s < 64; ++s)
    if (on_board(file_of(s) + df, rank_of(s) + dr)) t[s] = square_bit(make_square(file_of(s) + df, rank_of(s) + dr));
  return t;
}

}  // namespace

constexpr std::array<std::array<CheckBlock, 64>, 64> check_block = [] {
  std::array<std::array<CheckBlock, 64>, 64> t{};
  for (Square k = 0; k < 64; ++k)
    for (Square c = 0; c < 64; ++c) t[k][c] = make_check_block(k, c);
  return t;
}();

constexpr std::array<Bitboard, 14> pawn_checker_escape = [] {
  std::array<Bitboard, 14> t{};
  t[WHITE_PAWN] = t[BLACK_PAWN] = ~Bitboard{0};
  return t;
}();

// The first table looks one rank down, the second one rank up; a square on the edge file gets an
// empty entry.
constexpr std::array<SquareTable, 2> pawn_capturer_west = {make_capturer(-1, -1), make_capturer(-1, 1)};
constexpr std::array<SquareTable, 2> pawn_capturer_east = {make_capturer(1, -1), make_capturer(1, 1)};
