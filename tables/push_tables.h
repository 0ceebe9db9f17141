// Pawn push targets, read by the validity tests of stored moves.
#pragma once

#include "tables/attacks.h"

// [colour][square]: the square one rank forward (White up, Black down);
// empty on the last rank.
extern const std::array<SquareTable, 2> pawn_push_single;
// [colour][square]: the square two ranks forward from the pawn's second rank
// (rank 2 for White, rank 7 for Black); empty everywhere else.
extern const std::array<SquareTable, 2> pawn_push_double;
