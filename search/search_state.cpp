/*
 * Defines the globals of one root search and two ways to reset them. reset_search_state clears
 * results, iteration flags and counters between searches, while the new-game reset empties the
 * tables, history and stack but does not itself touch best_move. Both set the counters that
 * counted_moves reads.
 */
#include "search/search_state.h"

#include "core/engine_records.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "position/history.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "search/tt.h"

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

std::uint64_t counted_moves() {
  // Blocks begun, less what remains of the current one: node_blocks 1 and node_countdown
  // NODE_BLOCK - 5 give 5. Widening through int64_t lets a negative countdown add to the count.
  return node_blocks * NODE_BLOCK - static_cast<std::uint64_t>(static_cast<std::int64_t>(node_countdown));
}

void reset_search_state() {
  stop_now = false;
  node_countdown = NODE_COUNTDOWN_START;
  node_blocks = 1;
  best_move = MOVE_NONE;
  best_score = 0;
  best_move_iteration = 0;
  last_iteration_score = 0;
  score_dropped = score_dropped_last = false;
  best_changed = best_changed_last = false;
  easy_move = false;
  stop_after_iteration = false;
  pv_line_printed = false;
}

template <MaterialClass M>
void reset_search_state_for_new_game() {
  tt_clear();
  clear_pawn_hash_table();
  reset_history_table<M>();
  for (PlyRecord& r : search_stack) r = PlyRecord{};
  lazy_eval_low = -500;
  lazy_eval_high = 500;
  search_request = SearchRequest{};
  // Must follow the assignment above, which would overwrite it.
  search_request.no_time_stop = true;
  stop_now = stop_after_iteration = false;
  node_blocks = 1;
  // Makes counted_moves() start at 0, unlike NODE_COUNTDOWN_START.
  node_countdown = NODE_BLOCK;
  node_best_move = MOVE_NONE;
}

#define INSTANTIATE(M) template void reset_search_state_for_new_game<M>();
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
