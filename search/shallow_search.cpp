// The zero-window nodes near the leaves: search_zw_shallow (not in check,
// depth 2 to 5) and search_zw_shallow_in_check (in check, depth 5 or less).
// Few plies are left, so they lean on the static evaluation: razoring into
// quiescence, a static cutoff, a null move answered by quiescence, a
// futility mode and late-move pruning; they probe no tablebase and reduce
// nothing.
#include "position/evasions.h"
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

  // Step 2-3. Draws.
  if (fifty_move_draw<M>() || is_repetition()) return DRAW_SCORE;
  if (on_last_record(rec)) return eval;
  const int ply = ply_of(rec);
  const int k = zw_base(ply);

  // Step 4. Mate-distance bounds of a side not in check.
  int result;
  if (mate_bounds_decide<M>(mated_later(ply), mating_next(ply), beta, result)) return result;

  // Step 5. The table.
  ZwProbe probe;
  if (zw_probe<M, false>(beta, depth, flags, k, probe, result)) return result;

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
      if (value >= beta) {
        if (is_quiet_move(m)) update_killers_history<M>(m, rec, depth);
        node_best_move = m;
        store_lower<M>(m, depth, value, k, lower_provisional(flags));
        return value;
      }
    }
    // Step 9.8.
    flags = after_searched_move(flags);
  }

  // Step 10. No move searched in normal mode: stalemate.
  if (best == NO_SCORE) {
    node_best_move = MOVE_NONE;
    return DRAW_SCORE;
  }
  store_upper<M>(depth, best, k, upper_provisional(flags));
  return best;
}

template <MaterialClass M, Colour Us>
int search_zw_shallow_in_check(int beta, int depth, PlyRecord& rec, std::uint32_t flags) {
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;
  const int eval = rec.static_eval;

  // Step 1. A repetition; the fifty-move rule waits for the evasions.
  if (is_repetition()) return DRAW_SCORE;
  if (on_last_record(rec)) return last_record_in_check<M>(rec);
  const int ply = ply_of(rec);
  const int k = zw_base(ply);

  // Step 2. Mate-distance bounds of a side in check: it may be mated now.
  int result;
  if (mate_bounds_decide<M>(mated_now(ply), mating_next(ply), beta, result)) return result;

  // Step 3. The table, at depth 1 at least: a bound of depth 0 is absent.
  const int store_depth = depth > 1 ? depth : 1;
  ZwProbe probe;
  if (zw_probe<M, true>(beta, store_depth, flags, k, probe, result)) return result;

  // Step 4. Far below beta near the horizon only capturing evasions are
  // worth trying, and the evaluation is the floor.
  int best = mated_score<M>(ply);
  Bitboard targets = ~Bitboard{0};
  if (depth <= SHALLOW_STATIC_DEPTH && eval < beta - SHALLOW_EVASION_MARGIN) {
    targets = pos.pieces[Them];
    best = eval + TEMPO_BONUS;
  }

  // Step 5.
  ScoredMove evasions[EVASION_LIST_MAX];
  const int count = generate_evasions<M, Us>(evasions, ~attacks_by<Them>(rec), targets);
  if (count > 1) score_move_list<M>(evasions, count, rec, probe.hash_move);
  PlyRecord& child = child_of(rec);

  // Step 6.
  if (fifty_move_draw_in_check<M, Us>(evasions, count, child)) return DRAW_SCORE;

  // Step 7. A forced reply and a checking evasion keep (nearly) the depth.
  const Move own_previous = own_previous_move(rec);
  UndoRecord undo;
  for (int i = 0; i < count; ++i) {
    const Move m = evasions[i].move;
    // Step 7.1.
    if (beta > 0 && is_back_move(m, own_previous)) {
      if (best < DRAW_SCORE) best = DRAW_SCORE;
      continue;
    }
    // Step 7.2.
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    rec.current_move = m;
    // Step 7.3-7.4.
    const int child_depth = count == 1 || state == CHILD_IN_CHECK ? check_child_depth<M>(depth) : depth - ONE_PLY;
    int value;
    if (state == CHILD_IN_CHECK)
      value = -search_zw_shallow_in_check<M, Them>(1 - beta, child_depth, child, child_flags(flags));
    else if (child_depth >= 2)
      value = -search_zw_shallow<M, Them>(1 - beta, child_depth, child, child_flags(flags));
    else
      value = -qsearch<M, Them>(-beta, 1 - beta, 0, child);
    // Step 7.5.
    unmake_move<M, Us>(m, undo);
    // Step 7.6.
    if (value > best) {
      best = value;
      if (value >= beta) {
        store_lower<M>(m, store_depth, value, k, lower_provisional(flags));
        return value;
      }
    }
    // Step 7.7.
    flags = after_searched_move(flags);
  }

  // Step 8. Mated, or (restricted) the evaluation's floor.
  store_upper<M>(store_depth, best, k, upper_provisional(flags));
  return best;
}

#define INSTANTIATE(M)                                                                    \
  template int search_zw_shallow<M, WHITE>(int, int, PlyRecord&, std::uint32_t);          \
  template int search_zw_shallow<M, BLACK>(int, int, PlyRecord&, std::uint32_t);          \
  template int search_zw_shallow_in_check<M, WHITE>(int, int, PlyRecord&, std::uint32_t); \
  template int search_zw_shallow_in_check<M, BLACK>(int, int, PlyRecord&, std::uint32_t);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
