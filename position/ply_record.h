// The per-ply record of the search path. The move generators, the attack
// maps and the evaluation read and write it as well as the search, so it
// lives with the position.
#pragma once

#include <cstdint>

#include "core/types.h"

// One record per ply of the search path (64 bytes):
//   0  attacked_by_white   squares some white man attacks
//   8  attacked_by_black   squares some black man attacks
//  16  threatened_black    black men under threat
//  24  threatened_white    white men under threat
//  32  killers[4]          killer moves of this ply, slot 0 newest
//  48  static_eval         static evaluation, side to move's view
//  52  current_move        move being searched from this ply, 0 under a null move
//  56  (padding)
struct alignas(64) PlyRecord {
  Bitboard attacked_by_white;
  Bitboard attacked_by_black;
  Bitboard threatened_black;
  Bitboard threatened_white;
  Move killers[4];
  std::int32_t static_eval;
  Move current_move;
};
static_assert(sizeof(PlyRecord) == 64);

inline constexpr int SEARCH_STACK_SIZE = 256;
// Record 0 stands for the ply before the root, the root uses record 1.
extern PlyRecord search_stack[SEARCH_STACK_SIZE];
