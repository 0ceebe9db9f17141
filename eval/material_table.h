// The material table: one entry per material index, with the flags that
// steer the evaluation and a score correction.
#pragma once

#include <cstdint>

#include "position/position.h"

inline constexpr std::uint32_t MATERIAL_TABLE_SIZE = 262144;

// MaterialEntry.flags layout:
//   bits 24-31  MAT_MATERIAL_ONLY: nonzero when the evaluation takes its material-only path
//   bits 16-23  game phase, 0 with all pieces on the board .. 64 with none
//   0x8000      MAT_WHITE_KING_ATTACK
//   0x0800      MAT_BLACK_KING_ATTACK
//   0x0080      MAT_OPPOSITE_BISHOPS
//   0x0020      MAT_ROOK_PAWN_DRAW
inline constexpr std::uint32_t MAT_MATERIAL_ONLY = 0xFF000000;
inline constexpr int MAT_PHASE_SHIFT = 16;
inline constexpr std::uint32_t MAT_PHASE_MASK = 0x00FF0000;
inline constexpr std::uint32_t MAT_WHITE_KING_ATTACK = 0x8000;
inline constexpr std::uint32_t MAT_BLACK_KING_ATTACK = 0x0800;
inline constexpr std::uint32_t MAT_OPPOSITE_BISHOPS = 0x0080;
inline constexpr std::uint32_t MAT_ROOK_PAWN_DRAW = 0x0020;

struct MaterialEntry {
  std::int32_t score;  // correction added to material_balance * 3717, in 1/32 units, White's view
  std::uint32_t flags;
};

// Filled once at start-up by init_material_table (through init_engine_tables);
// read-only afterwards.
extern MaterialEntry material_table[MATERIAL_TABLE_SIZE];
void init_material_table();

inline const MaterialEntry& material_entry(std::uint32_t material_index) {
  return material_table[material_index & MATERIAL_INDEX_MASK];
}
