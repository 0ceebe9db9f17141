/*
 * Searches the current position by iterative deepening with a full window each round. Shared
 * search state is reset first, then the side to move selects the instantiation that evaluates the
 * root and deepens it.
 */
#include "search/fixed_depth.h"

#include "core/engine_records.h"
#include "eval/evaluate.h"
#include "position/history.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "search/interior_search.h"
#include "search/node_steps.h"
#include "search/search_state.h"
#include "search/tt.h"

namespace {

template <MaterialClass M, Colour Us>
FixedDepthResult deepen(int depth) {
  PlyRecord& root = search_stack[1];
  evaluate_node<M>(Us, root);
  // Brings the score to the side to move's view, which the search compares with its bounds.
  if constexpr (Us == BLACK) root.static_eval = -root.static_eval;
  const bool in_check = king_attacked<Us>(root);
  FixedDepthResult result{0, MOVE_NONE};
  // Depth 7 runs 2, 4 and 6; below 2 nothing runs and the result stays 0 with MOVE_NONE.
  for (int d = ONE_PLY; d <= depth; d += ONE_PLY) {
    result.score = search_pv<M, Us>(-SCORE_INFINITY<M>, SCORE_INFINITY<M>, d, in_check, root);
    result.move = node_best_move;
  }
  return result;
}

}  // namespace

template <MaterialClass M>
FixedDepthResult search_fixed_depth(int depth) {
  tt_set_age(tt_next_age());
  lazy_eval_low = -500;
  lazy_eval_high = 500;
  // Must come before deepen, which writes the root's evaluation into this stack.
  for (PlyRecord& r : search_stack) r = PlyRecord{};
  reset_history_table<M>();
  stop_now = false;
  search_request.no_time_stop = true;
  return side_to_move == WHITE ? deepen<M, WHITE>(depth) : deepen<M, BLACK>(depth);
}

FixedDepthResult search_fixed_depth(MaterialClass instance, int depth) {
  return dispatch_material_class(instance, [&]<MaterialClass M>() { return search_fixed_depth<M>(depth); });
}

#define INSTANTIATE(M) template FixedDepthResult search_fixed_depth<M>(int);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
