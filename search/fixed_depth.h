// A search of the position on the board to a fixed depth, without a root
// move loop, limits or output: for the bench and the tests. It prepares the
// search as the root search does, then deepens the PV node on the root's
// record two half-plies at a time.
#pragma once

#include "core/instance_rules.h"
#include "core/types.h"

struct FixedDepthResult {
  int score;  // side to move's view
  Move move;  // the root's best move, 0 when none raised alpha
};

// depth in half-plies, at least 2; the searches run at 2, 4, ..., depth.
// The table and pawn hash keep what they hold (a new generation starts);
// the stack and the instance's history start afresh; stop_now is cleared
// and the time is never looked at.
template <MaterialClass M>
FixedDepthResult search_fixed_depth(int depth);

// The same for the instance chosen at run time.
FixedDepthResult search_fixed_depth(MaterialClass instance, int depth);
