// Tables of the static exchange test: the worth of each man and the kind of
// line two squares share.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

// [PieceCode]: pawns 1, knights and bishops 3, rooks 5, queens 10, kings
// 9999 (a king as mover passes only when nothing of the enemy attacks).
inline constexpr std::array<std::int32_t, 14> see_values = {0, 0, 1, 1, 3, 3, 3, 3, 5, 5, 10, 10, 9999, 9999};

// The line two squares share. The values 0..3 follow the four line lookups:
// attacks_a8h1, attacks_a1h8, attacks_rank, attacks_file.
using LineType = std::int32_t;
enum : LineType { LINE_A8H1 = 0, LINE_A1H8 = 1, LINE_RANK = 2, LINE_FILE = 3, LINE_NONE = 4 };

// [from][to]; LINE_NONE for a square with itself and for squares on no common line.
extern const std::array<std::array<LineType, 64>, 64> see_line_type;
