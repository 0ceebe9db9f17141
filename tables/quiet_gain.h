// Positional gain of quiet moves by kind of man, from-square and to-square,
// read by the gain-filtered quiet move generator. One unit of gain stands for
// 8 evaluation units.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

using QuietGainPlane = std::array<std::array<std::uint8_t, 64>, 64>;  // [from][to]

// The six planes. The black planes are the white ones mirrored by rank
// (plane2[f][t] == plane0[f ^ 56][t ^ 56]); the king and pawn planes equal
// their own rank mirror and serve both colours.
enum : int {
  GAIN_PLANE_WHITE_PIECES = 0,  // white knights, bishops and rooks
  GAIN_PLANE_WHITE_QUEEN = 1,
  GAIN_PLANE_BLACK_PIECES = 2,  // black knights, bishops and rooks
  GAIN_PLANE_BLACK_QUEEN = 3,
  GAIN_PLANE_KING = 4,
  GAIN_PLANE_PAWN = 5,
  GAIN_PLANE_COUNT = 6
};

inline constexpr std::uint8_t QUIET_GAIN_MAX = 15;

// Values 0..15 on the move patterns of each plane's men on an empty board,
// 0 on every other square pair.
extern const std::array<QuietGainPlane, GAIN_PLANE_COUNT> quiet_gain;
