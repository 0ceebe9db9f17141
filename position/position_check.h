// The gate before every search.
#pragma once

// True when g_position and side_to_move form a position the engine can
// search. Fills search_stack[0] with the position's attack sets.
bool position_is_valid();
