// The static exchange test: does a move of the side to move keep at least
// material equality in the captures that can follow on its to-square?
#pragma once

#include "core/instance_rules.h"
#include "core/types.h"

// True when the move of side Us does not lose material (threshold zero).
// Reads the to-square, the from-square and the en-passant flag only: a
// promotion is judged as a pawn move. Ignores pins, checks and legality.
// Each instance sees only the men of its class.
template <MaterialClass M, Colour Us>
bool see_not_losing(Move move);
