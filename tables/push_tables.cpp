/*
 * Builds single-bit pawn push targets at compile time by stepping 8 or 16 squares; the rank tests
 * keep the step on the board and leave other entries empty.
 */
#include "tables/push_tables.h"

constexpr std::array<SquareTable, 2> pawn_push_single = [] {
  std::array<SquareTable, 2> t{};
  for (Square s = 0; s < 64; ++s) {
    if (rank_of(s) < 7) t[WHITE][s] = square_bit(s + 8);
    if (rank_of(s) > 0) t[BLACK][s] = square_bit(s - 8);
  }
  return t;
}();

constexpr std::array<SquareTable, 2> pawn_push_double = [] {
  std::array<SquareTable, 2> t{};
  for (Square s = 0; s < 64; ++s) {
    if (rank_of(s) == 1) t[WHITE][s] = square_bit(s + 16);
    if (rank_of(s) == 6) t[BLACK][s] = square_bit(s - 16);
  }
  return t;
}();
