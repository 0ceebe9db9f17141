// The zero-window node near the leaves, not in check: search_zw_shallow
// (depth 2 to 5). Few plies are left, so it leans on the static evaluation:
// razoring into quiescence, a static cutoff, a null move answered by
// quiescence, a futility mode and late-move pruning; it probes no tablebase
// and reduces nothing. Its kind in check is in in_check_search.cpp.
#include "position/make_move.h"
#include "position/position.h"
#include "search/interior_search.h"
#include "search/move_picker.h"
#include "search/node_steps.h"
#include "search/qsearch.h"
#include "search/tuning.h"

template <MaterialClass M, Colour Us>
int search_zw_shallow(int beta, int depth, PlyRecord& rec, std::uint32_t flags) {
  constexpr Colour Them = opposite(Us);
  const int eval = rec.static_eval;

  // Step 1. Razoring: below beta this close to the horizon, quiescence
  // decides, on this very record; nothing else is done here.
  if (depth <= SHALLOW_STATIC_DEPTH && eval + TEMPO_BONUS < beta) return qsearch<M, Us>(beta - 1, beta, 1, rec);

  // Step 2-5. Draws, the last record, the mate-distance bounds of a side
  // not in check, the table.
  const int k = zw_base(ply_of(rec));
  ZwProbe probe;
  int result;
  if (zw_entry_answers<M>(beta, depth, flags, rec, k, probe, result)) return result;

  // Step 6. Static cutoff: far above beta with so little depth left.
  if (depth <= SHALLOW_STATIC_DEPTH && eval - STATIC_CUT_MARGIN >= beta) {
    node_best_move = MOVE_NONE;
    return eval + TEMPO_BONUS;
  }

  // Step 7. Null move, answered by the opponent's quiescence whatever the
  // depth, with no condition on material: so near the leaves a zugzwang
  // costs little.
  PlyRecord& child = child_of(rec);
  if (eval >= beta) {
    NullMoveUndo null_undo;
    make_null_child<M, Us>(rec, null_undo);
    const int value = -qsearch<M, Them>(-beta, 1 - beta, 0, child);
    unmake_null_child(null_undo);
    if (value >= beta) {
      store_lower_no_move<M>(depth, value, k, lower_provisional(flags));
      node_best_move = MOVE_NONE;
      return value;
    }
  }

  // Step 8. Far below beta only the moves that change the material, and
  // checks, are tried (futility mode), and best starts from the margin.
  MovePicker picker;
  int best = NO_SCORE;
  PickerStage stage = STAGE_HASH_MOVE;
  if (eval + SHALLOW_FUTILITY_MARGIN < beta) {
    best = eval + SHALLOW_FUTILITY_MARGIN;
    stage = STAGE_FUTILITY_HASH_MOVE;
  }
  start_picker(picker, stage, probe.hash_move, beta - eval);
  const int late_move_margin = SHALLOW_LATE_MOVE_MARGINS[depth / 2];
  const Move own_previous = own_previous_move(rec);
  int moves_handled = 0;

  // Step 9.
  UndoRecord undo;
  while (const Move m = next_move<M, Us>(picker, rec)) {
    // Step 9.1. A back-move cannot reach a positive beta: taking it back
    // is worth the draw at most.
    if (beta > 0 && is_back_move(m, own_previous)) {
      if (best < DRAW_SCORE) best = DRAW_SCORE;
      ++moves_handled;
      continue;
    }
    // Step 9.2.
    rec.current_move = m;
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    int value;
    if (state == CHILD_IN_CHECK) {
      // Step 9.3.
      value = -search_zw_shallow_in_check<M, Them>(1 - beta, check_child_depth<M>(depth), child, child_flags(flags));
    } else {
      // Step 9.4. Late quiet moves whose static value stays below beta (by
      // the depth's margin) are not worth a search.
      if (moves_handled > SHALLOW_LATE_MOVE_COUNT && picker.stage == STAGE_QUIET &&
          late_move_margin - child.static_eval < beta) {
        unmake_move<M, Us>(m, undo);
        continue;
      }
      // Step 9.5.
      value = depth <= SHALLOW_STATIC_DEPTH
                  ? -qsearch<M, Them>(-beta, 1 - beta, 0, child)
                  : -search_zw_shallow<M, Them>(1 - beta, depth - ONE_PLY, child, child_flags(flags));
    }
    // Step 9.6.
    unmake_move<M, Us>(m, undo);
    ++moves_handled;
    // Step 9.7.
    if (value > best) {
      best = value;
      if (value >= beta) return zw_fail_high<M>(m, value, depth, k, flags, rec);
    }
    // Step 9.8.
    flags = after_searched_move(flags);
  }

  // Step 10. No move searched in normal mode is a stalemate.
  return zw_fail_low<M>(best, depth, k, flags);
}

#define INSTANTIATE(M)                                                           \
  template int search_zw_shallow<M, WHITE>(int, int, PlyRecord&, std::uint32_t); \
  template int search_zw_shallow<M, BLACK>(int, int, PlyRecord&, std::uint32_t);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
