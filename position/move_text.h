// Coordinate text of engine moves.
#pragma once

#include "core/types.h"

// Writes the move's text ("e2e4", "e7e8q") and a terminating zero into buf
// (at least 6 bytes); returns its length. MOVE_NONE reads "a1a1".
int move_to_text(Move move, char* buf);
