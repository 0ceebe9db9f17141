#include "search/search_state.h"

Move best_move = MOVE_NONE;
std::int32_t best_score = 0;
std::int32_t best_move_iteration = 0;
std::int32_t last_iteration_score = 0;
bool score_dropped = false;
bool score_dropped_last = false;
bool best_changed = false;
bool best_changed_last = false;
bool easy_move = false;
Move root_moves[ROOT_MOVES_MAX] = {};
std::uint32_t root_move_keys[ROOT_MOVES_MAX] = {};
Move root_hash_move = MOVE_NONE;
std::int32_t display_factor = 32;
bool pv_line_printed = false;

Move node_best_move = MOVE_NONE;
