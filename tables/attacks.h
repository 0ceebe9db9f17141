// Attack tables: rotated-occupancy layouts, slider line tables with their
// shift tables, leaper tables and file spans. One copy serves every instance.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

using SquareTable = std::array<Bitboard, 64>;
using LineTable = std::array<std::array<Bitboard, 64>, 64>;  // [square][six occupancy bits]

// Rotated layouts. Each packs the squares of one line (file or diagonal) into
// consecutive bits, so that a line's occupancy is one shift and mask away.
//  - r90:  file by file, rank 8 lowest: bit 8 * file + (7 - rank).
//  - a8h1: diagonals of constant rank + file, d = 0..14 in order, squares by
//          increasing file.
//  - a1h8: diagonals of constant file - rank, from h1 (e = 7) down to a8
//          (e = -7), squares by increasing file.
constexpr int diagonal_start_bit(int d) { return d <= 7 ? d * (d + 1) / 2 : 64 - (15 - d) * (16 - d) / 2; }
constexpr int rotated_index_r90(Square s) { return 8 * file_of(s) + (7 - rank_of(s)); }
constexpr int rotated_index_a8h1(Square s) {
  const int d = rank_of(s) + file_of(s);
  const int min_file = d <= 7 ? 0 : d - 7;
  return diagonal_start_bit(d) + file_of(s) - min_file;
}
constexpr int rotated_index_a1h8(Square s) {
  const int d = 7 - file_of(s) + rank_of(s);
  const int min_file = d <= 7 ? 7 - d : 0;
  return diagonal_start_bit(d) + file_of(s) - min_file;
}

// The single bit each square takes in each rotated occupancy.
extern const SquareTable rotated_bit_r90;
extern const SquareTable rotated_bit_a8h1;
extern const SquareTable rotated_bit_a1h8;

extern const LineTable attacks_rank;  // indexed from Position.occupied
extern const LineTable attacks_file;  // indexed from Position.occupied_r90
extern const LineTable attacks_a8h1;  // indexed from Position.occupied_a8h1
extern const LineTable attacks_a1h8;  // indexed from Position.occupied_a1h8
extern const std::array<std::int32_t, 64> shift_rank;
extern const std::array<std::int32_t, 64> shift_file;
extern const std::array<std::int32_t, 64> shift_a8h1;
extern const std::array<std::int32_t, 64> shift_a1h8;

extern const SquareTable knight_attacks;
extern const SquareTable king_attacks;                 // also the king zone of the evaluation
extern const std::array<SquareTable, 2> pawn_attacks;  // [colour][square], first ranks included
extern const SquareTable north_span;                   // squares strictly above on the file
extern const SquareTable south_span;                   // squares strictly below on the file

// [colour of the pawn making a double step][file of its to-square]: the
// squares beside its landing square (rank 4 for White, rank 5 for Black)
// from which an enemy pawn could take it en passant.
extern const std::array<std::array<Bitboard, 8>, 2> ep_capturer_masks;
