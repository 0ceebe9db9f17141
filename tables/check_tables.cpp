/*
 * For each square k, collects the squares whose file and rank offsets from k fail an on-line test;
 * each table is built at compile time from its own test.
 */
#include "tables/check_tables.h"

namespace {

template <typename OnLine>
constexpr SquareTable make_off_lines(OnLine on_line) {
  SquareTable t{};
  for (Square k = 0; k < 64; ++k)
    for (Square s = 0; s < 64; ++s)
      if (s != k && !on_line(file_of(s) - file_of(k), rank_of(s) - rank_of(k))) t[k] |= square_bit(s);
  return t;
}

}  // namespace

constexpr SquareTable off_rook_lines = make_off_lines([](int df, int dr) { return df == 0 || dr == 0; });
constexpr SquareTable off_bishop_lines = make_off_lines([](int df, int dr) { return df == dr || df == -dr; });
