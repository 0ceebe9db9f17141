// The zero-window nodes with depth left: search_zw (not in check, depth 6
// or more) and search_zw_in_check (in check, any depth, below the deep
// nodes and the PV nodes). Both answer whether the score reaches beta.
#include "position/evasions.h"
#include "position/make_move.h"
#include "position/position.h"
#include "search/interior_search.h"
#include "search/move_picker.h"
#include "search/node_steps.h"
#include "search/qsearch.h"
#include "search/tuning.h"

namespace {

// The futility and pruning margins of a depth up to ZW_MARGIN_MAX_DEPTH.
constexpr int margin_index(int depth) { return (depth - 6) / 2; }

}  // namespace

template <MaterialClass M, Colour Us>
int search_zw(int beta, int depth, PlyRecord& rec, std::uint32_t flags) {
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;
  const int eval = rec.static_eval;

  // Step 1. Draws.
  if (fifty_move_draw<M>() || is_repetition()) return DRAW_SCORE;
  if (on_last_record(rec)) return eval;
  const int ply = ply_of(rec);
  const int k = zw_base(ply);

  // Step 2. Mate-distance bounds of a side not in check.
  int result;
  if (mate_bounds_decide<M>(mated_later(ply), mating_next(ply), beta, result)) return result;

  // Step 3. The table.
  ZwProbe probe;
  if (zw_probe<M, false>(beta, depth, flags, k, probe, result)) return result;
  Move hash_move = probe.hash_move;

  // Step 4. The tablebase.
  if (tablebase_answers<M, Us>(depth, at_mate_score(beta), k, result)) return result;

  // Step 5. Null move, searched 8 half-plies shallower; with too little
  // material for it the side may be in zugzwang.
  PlyRecord& child = child_of(rec);
  if (eval >= beta && null_move_material<M, Us>()) {
    NullMoveUndo null_undo;
    make_null_child<M, Us>(rec, null_undo);
    const int value = -search_zw_child<M, Them>(1 - beta, depth - NULL_MOVE_REDUCTION, child, null_child_flags(flags));
    unmake_null_child(null_undo);
    if (value >= beta) {
      store_lower_no_move<M>(depth, value, k, lower_provisional(flags));
      node_best_move = MOVE_NONE;
      return value;
    }
  }

  // Step 6. Internal iterative deepening, for a node expected to fail high
  // that has no move to try first: a shallower search of the same position
  // on the same record finds one. A lower bound nearly as deep (or one of a
  // mate, whose depth byte passes every test) makes it pointless.
  if (depth >= IID_MIN_DEPTH && hash_move == MOVE_NONE && depth > probe.lower_depth + IID_REDUCTION &&
      (flags & NODE_EXPECTED_CUT) && (eval + TEMPO_BONUS >= beta || depth >= IID_ANY_EVAL_DEPTH)) {
    const int iid_depth = depth - IID_REDUCTION;
    const int value = iid_depth > SHALLOW_DEPTH_MAX ? search_zw<M, Us>(beta, iid_depth, rec, iid_flags(flags))
                                                    : search_zw_shallow<M, Us>(beta, iid_depth, rec, iid_flags(flags));
    if (value >= beta) hash_move = node_best_move;
  }

  // Step 7. Futility mode far below beta: only the moves that change the
  // material, and checks, and best starts from the margin.
  MovePicker picker;
  int best = NO_SCORE;
  PickerStage stage = STAGE_HASH_MOVE;
  int pruning_margin = ZW_PRUNING_MARGIN_DEEP;
  if (depth <= ZW_MARGIN_MAX_DEPTH) {
    const int futility_margin = ZW_FUTILITY_MARGINS[margin_index(depth)];
    pruning_margin = ZW_PRUNING_MARGINS[margin_index(depth)];
    if (eval + futility_margin < beta) {
      best = eval + futility_margin;
      stage = STAGE_FUTILITY_HASH_MOVE;
    }
  }
  start_picker(picker, stage, hash_move, beta - eval);
  const Move own_previous = own_previous_move(rec);
  int handled = 0;

  // Step 8.
  UndoRecord undo;
  while (const Move m = next_move<M, Us>(picker, rec)) {
    // Step 8.1. A back-move cannot reach a positive beta.
    if (beta > 0 && is_back_move(m, own_previous)) {
      ++handled;
      if (best < DRAW_SCORE) best = DRAW_SCORE;
      continue;
    }
    // Step 8.2.
    rec.current_move = m;
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    int value;
    if (state == CHILD_IN_CHECK) {
      // Step 8.3. A check is neither pruned nor reduced, and costs half a ply.
      value = -search_zw_in_check<M, Them>(1 - beta, check_child_depth<M>(depth), child, child_flags(flags));
    } else {
      // Step 8.4. A late quiet move whose static value stays below beta
      // by the margin, and after which the opponent has no piece under
      // threat, is not worth a search.
      const Bitboard threatened = Them == WHITE ? child.threatened_white : child.threatened_black;
      if (handled >= ZW_LATE_MOVE_COUNT && picker.stage == STAGE_QUIET && pruning_margin - child.static_eval < beta &&
          (threatened & ~pos.pieces[make_piece(PAWN, Them)]) == 0) {
        unmake_move<M, Us>(m, undo);
        continue;
      }
      // Step 8.5. Late quiet moves and the last two killers are reduced:
      // on the reduced side of the tree all of them and by a lot, elsewhere
      // from the fourth move on, one half-ply more for a late move that
      // gains nothing statically.
      int reduction = 0;
      if (picker.stage >= STAGE_KILLER_3 && picker.stage <= STAGE_QUIET &&
          ((flags & NODE_REDUCED_SIDE) || handled >= LMR_MIN_HANDLED)) {
        reduction = (flags & NODE_REDUCED_SIDE) ? LMR_REDUCED_SIDE : LMR_OTHER_SIDE;
        if (handled >= LMR_EXTRA_HANDLED && -child.static_eval - eval < LMR_EXTRA_GAIN_LIMIT) ++reduction;
      }
      // Step 8.6. A reduced move that fails high is searched again at the
      // full depth before it is believed.
      value = -search_zw_child<M, Them>(1 - beta, depth - ONE_PLY - reduction, child, child_flags(flags));
      if (reduction > 0 && value >= beta)
        value = -search_zw_child<M, Them>(1 - beta, depth - ONE_PLY, child, research_flags(flags));
    }
    // Step 8.7.
    unmake_move<M, Us>(m, undo);
    ++handled;
    // Step 8.8 and 9. Fail high.
    if (value > best) {
      best = value;
      if (value >= beta) {
        if (is_quiet_move(m)) update_killers_history<M>(m, rec, depth);
        node_best_move = m;
        store_lower<M>(m, depth, value, k, lower_provisional(flags));
        return value;
      }
    }
    // Step 8.9.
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
int search_zw_in_check(int beta, int depth, PlyRecord& rec, std::uint32_t flags) {
  constexpr Colour Them = opposite(Us);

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

  // Step 4.
  ScoredMove evasions[EVASION_LIST_MAX];
  const int count = generate_evasions<M, Us>(evasions, ~attacks_by<Them>(rec), ~Bitboard{0});
  if (count > 1) score_move_list<M>(evasions, count, rec, probe.hash_move);
  PlyRecord& child = child_of(rec);

  // Step 5-6.
  int best = mated_score<M>(ply);
  if (fifty_move_draw_in_check<M, Us>(evasions, count, child)) return DRAW_SCORE;

  // Step 7. A forced reply and a checking evasion cost half a ply, the first
  // two of the ordered list a ply, the later ones two (and one again when
  // they fail high).
  const Move own_previous = own_previous_move(rec);
  UndoRecord undo;
  for (int i = 0; i < count; ++i) {
    const Move m = evasions[i].move;
    // Step 7a.
    if (beta > 0 && is_back_move(m, own_previous)) {
      if (best < DRAW_SCORE) best = DRAW_SCORE;
      continue;
    }
    // Step 7b.
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    // Step 7c-7d.
    rec.current_move = m;
    int value;
    if (state == CHILD_IN_CHECK) {
      value = -search_zw_in_check<M, Them>(1 - beta, check_child_depth<M>(depth), child, child_flags(flags));
    } else if (count == 1) {
      value = -search_zw_child<M, Them>(1 - beta, check_child_depth<M>(depth), child, child_flags(flags));
    } else if (i < EVASION_FULL_COUNT) {
      value = -search_zw_child<M, Them>(1 - beta, depth - ONE_PLY, child, child_flags(flags));
    } else {
      value = -search_zw_child<M, Them>(1 - beta, depth - LATE_EVASION_REDUCTION, child, child_flags(flags));
      if (value >= beta) value = -search_zw_child<M, Them>(1 - beta, depth - ONE_PLY, child, research_flags(flags));
    }
    // Step 7e.
    unmake_move<M, Us>(m, undo);
    // Step 7f.
    if (value > best) {
      best = value;
      if (value >= beta) {
        store_lower<M>(m, store_depth, value, k, lower_provisional(flags));
        return value;
      }
    }
    // Step 7g.
    flags = after_searched_move(flags);
  }

  // Step 8.
  store_upper<M>(store_depth, best, k, upper_provisional(flags));
  return best;
}

#define INSTANTIATE(M)                                                            \
  template int search_zw<M, WHITE>(int, int, PlyRecord&, std::uint32_t);          \
  template int search_zw<M, BLACK>(int, int, PlyRecord&, std::uint32_t);          \
  template int search_zw_in_check<M, WHITE>(int, int, PlyRecord&, std::uint32_t); \
  template int search_zw_in_check<M, BLACK>(int, int, PlyRecord&, std::uint32_t);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
