// Slider attacks through the rotated occupancies: one shift, one mask and
// one table load per line direction.
#pragma once

#include "position/position.h"
#include "tables/attacks.h"

inline Bitboard bishop_attacks(Square s, const Position& pos = g_position) {
  return attacks_a8h1[s][(pos.occupied_a8h1 >> shift_a8h1[s]) & 63] |
         attacks_a1h8[s][(pos.occupied_a1h8 >> shift_a1h8[s]) & 63];
}

inline Bitboard rook_attacks(Square s, const Position& pos = g_position) {
  return attacks_rank[s][(pos.occupied >> shift_rank[s]) & 63] |
         attacks_file[s][(pos.occupied_r90 >> shift_file[s]) & 63];
}

inline Bitboard queen_attacks(Square s, const Position& pos = g_position) {
  return bishop_attacks(s, pos) | rook_attacks(s, pos);
}
