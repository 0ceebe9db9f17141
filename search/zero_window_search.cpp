// The zero-window node with depth left, not in check: search_zw (depth 6
// or more). Its kind in check is in in_check_search.cpp.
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

  // Step 1-3. Draws, the last record, the mate-distance bounds of a side
  // not in check, the table.
  const int k = zw_base(ply_of(rec));
  ZwProbe probe;
  int result;
  if (zw_entry_answers<M>(beta, depth, flags, rec, k, probe, result)) return result;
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
      if (value >= beta) return zw_fail_high<M>(m, value, depth, k, flags, rec);
    }
    // Step 8.9.
    flags = after_searched_move(flags);
  }

  // Step 10. No move searched in normal mode is a stalemate.
  return zw_fail_low<M>(best, depth, k, flags);
}

#define INSTANTIATE(M)                                                   \
  template int search_zw<M, WHITE>(int, int, PlyRecord&, std::uint32_t); \
  template int search_zw<M, BLACK>(int, int, PlyRecord&, std::uint32_t);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
