/*
 * Classifies the line between two squares from their file and rank differences. Equal squares must
 * be tested first, since differences of 0 and 0 would also pass as a diagonal.
 */
#include "tables/see_tables.h"

constexpr std::array<std::array<LineType, 64>, 64> see_line_type = [] {
  std::array<std::array<LineType, 64>, 64> t{};
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
      LineType lt = LINE_NONE;
      if (a == b)
        lt = LINE_NONE;
      else if (df + dr == 0)
        lt = LINE_A8H1;  // file + rank constant
      else if (df == dr)
        lt = LINE_A1H8;  // file - rank constant
      else if (dr == 0)
        lt = LINE_RANK;
      else if (df == 0)
        lt = LINE_FILE;
      t[a][b] = lt;
    }
  return t;
}();
