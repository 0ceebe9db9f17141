// Piece-square values and material weights, read by the position's
// recomputation and by every incremental update of make-move.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

struct PsqValue {
  std::int16_t opening;
  std::int16_t endgame;
};

// [code - 2][square]; a black man's value is the negated value of the white
// man on the mirrored square, so both sums count from White's view.
extern const std::array<std::array<PsqValue, 64>, 12> psq_values;

// clang-format off
// Weight of one man in Position.material_index, by code - 2.
inline constexpr std::array<std::uint32_t, 12> material_index_delta = {
    2916, 26244, 324, 972, 36, 108, 4, 12, 1, 2, 0, 0};
// Contribution of one man to Position.material_balance, by code - 2.
inline constexpr std::array<std::int32_t, 12> material_balance_delta = {
    1, -1, 3, -3, 3, -3, 5, -5, 10, -10, 0, 0};
// clang-format on

inline const PsqValue& psq(PieceCode code, Square s) { return psq_values[code - 2][s]; }
