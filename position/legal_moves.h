// The legal moves of the position on the board, for the front end's own
// checks (the moves of a `position` line), not for the search.
#pragma once

#include "core/types.h"
#include "position/captures.h"
#include "position/quiet_moves.h"

// Room for every move the generators may list before the illegal ones go.
inline constexpr int LEGAL_MOVES_MAX = (CAPTURE_LIST_MAX - 1) + QUIET_LIST_MAX;

// Writes the legal moves of side_to_move in g_position, 0-terminated, and
// returns their number. The position must pass position_is_valid. Uses
// search_stack records 1 and 2; the node counters end as they were, and
// no node block ends on the way.
int generate_legal_moves(Move (&moves)[LEGAL_MOVES_MAX]);

// Whether a protocol move is one of the legal moves of the position on the
// board: the same squares, and a promotion exactly when the legal move is
// one (any promotion letter, a bishop's included, names a legal
// promotion). False for a position that does not pass position_is_valid.
// The derived fields of g_position must be up to date.
bool input_move_is_legal(InputMove move);
