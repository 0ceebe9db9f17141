// Precomputed tables of the pawn-structure analysis.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

// The ten mask kinds by pawn square; "up" is toward rank 8.
enum PawnMask {
  PAWN_MASK_FILE,            // the other seven squares of the file
  PAWN_MASK_ADJACENT,        // every square of the adjacent files
  PAWN_MASK_ADJACENT_BELOW,  // adjacent files, rank 1 up to the pawn's rank
  PAWN_MASK_ADJACENT_ABOVE,  // adjacent files, the pawn's rank up to rank 8
  PAWN_MASK_TWO_UP,          // adjacent files, two ranks up
  PAWN_MASK_TWO_DOWN,        // adjacent files, two ranks down
  PAWN_MASK_THREE_UP,        // adjacent files, three ranks up
  PAWN_MASK_THREE_DOWN,      // adjacent files, three ranks down
  PAWN_MASK_FRONT_SPAN,      // own and adjacent files above the pawn's rank
  PAWN_MASK_REAR_SPAN,       // own and adjacent files below the pawn's rank
  PAWN_MASK_KINDS
};
extern const std::array<std::array<Bitboard, 64>, PAWN_MASK_KINDS> pawn_structure_masks;

// By relative rank 0..7.
extern const std::array<std::int32_t, 8> candidate_passer_opening;
extern const std::array<std::int32_t, 8> candidate_passer_endgame;

// [0] own pawns, [1] enemy pawns; indexed by the 12-bit pattern of pawns on
// three adjacent files (bit 3k + j: file j of the zone, relative rank k + 2).
inline constexpr int SHELTER_PATTERNS = 4096;
extern const std::array<std::array<std::int16_t, SHELTER_PATTERNS>, 2> shelter_tables;

// [pawn count 0..8][file span 0..7], in 256ths.
inline constexpr int PAWN_SCALE_ROWS = 9;
extern const std::array<std::array<std::uint8_t, 8>, PAWN_SCALE_ROWS> PAWN_SCALE_TABLE;
