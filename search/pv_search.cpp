// The principal-variation node: the only interior node with an open window.
// Its first legal move is searched with the full window, every later one
// first with a zero-window test and again in full when it beats alpha.
#include "position/evasions.h"
#include "position/make_move.h"
#include "position/position.h"
#include "search/interior_search.h"
#include "search/move_picker.h"
#include "search/node_steps.h"
#include "search/qsearch.h"
#include "search/tuning.h"

namespace {

// Whether m is worth its full depth on the principal variation: a forced
// reply; a recapture after the opponent's last move cost the side to move
// more than the margin; a pawn stepping onto its seventh rank. At the root
// there is no last move to recapture.
template <MaterialClass M, Colour Us>
bool extends(Move m, const PlyRecord& rec, bool single_reply) {
  if (single_reply) return true;
  const PlyRecord& previous = (&rec)[-1];
  if (previous.current_move != MOVE_NONE && move_to(previous.current_move) == move_to(m) &&
      rec.static_eval + RECAPTURE_MARGIN < -previous.static_eval - TEMPO_BONUS)
    return true;
  const int to_rank = rank_of(move_to(m));
  return type_of(g_position.board[move_from(m)]) == PAWN && (to_rank == 1 || to_rank == 6);
}

}  // namespace

template <MaterialClass M, Colour Us>
int search_pv(int alpha, int beta, int depth, bool in_check, PlyRecord& rec) {
  constexpr Colour Them = opposite(Us);

  // Step 1. The horizon: quiescence with the same window, in check its own
  // kind (quiescence proper assumes a side not in check).
  if (depth <= 1) return in_check ? qsearch_in_check<M, Us>(alpha, beta, 1, rec) : qsearch<M, Us>(alpha, beta, 1, rec);

  // Step 2. The fifty-move rule; in check at exactly 100 only once a legal
  // evasion is known, so that a mate given on the hundredth reversible
  // half-move stands.
  MovePicker picker;
  PlyRecord& child = child_of(rec);
  if (in_check) {
    if constexpr (RULES<M>.fifty_move_rule) {
      if (g_position.rule50 > 100) return DRAW_SCORE;
      // The last record has no child record to try an evasion on.
      if (g_position.rule50 == 100 && !on_last_record(rec) && any_legal_evasion<M, Us>(rec, child)) return DRAW_SCORE;
    }
  } else if (fifty_move_draw<M>()) {
    return DRAW_SCORE;
  }

  // Step 3. Repetition.
  if (is_repetition()) return DRAW_SCORE;
  if (on_last_record(rec)) return rec.static_eval;
  const int ply = ply_of(rec);
  const int k = pv_base(ply);

  // Step 4. Mate-distance bounds narrow the window.
  int result;
  if (mate_bounds_close_window<M>(in_check ? mated_now(ply) : mated_later(ply), mating_next(ply), alpha, beta, result))
    return result;

  // Step 5. The table: the hash move, and with "Preserve Analysis" deep
  // bounds that narrow the window further.
  int best = NO_SCORE;
  int score_cap = MATE_SCORE;
  Move hash_move;
  if (pv_probe<M>(depth, k, alpha, beta, best, score_cap, hash_move, result)) return result;

  // Step 6. The tablebase.
  if (tablebase_answers<M, Us>(depth, alpha >= MATE_THRESHOLD || beta <= -MATE_THRESHOLD, k, result)) return result;

  // Step 7. Internal iterative deepening: a PV node without a move to try
  // first finds one by a shallower search of itself.
  if (depth >= PV_IID_MIN_DEPTH && hash_move == MOVE_NONE) {
    search_pv<M, Us>(alpha, beta, depth - PV_IID_REDUCTION, in_check, rec);
    hash_move = node_best_move;
  }

  // Step 8. The move source: the staged picker, or in check the ordered
  // evasions.
  bool single_reply = false;
  if (in_check) {
    const int count = generate_evasions<M, Us>(picker.evasions, ~attacks_by<Them>(rec), ~Bitboard{0});
    single_reply = count <= 1;
    if (count > 1) score_move_list<M>(picker.evasions, count, rec, hash_move);
    start_picker(picker, STAGE_EVASIONS, hash_move);
  } else {
    start_picker(picker, STAGE_HASH_MOVE, hash_move);
  }

  // Step 9.
  const Move own_previous = own_previous_move(rec);
  Move best_move = MOVE_NONE;
  UndoRecord undo;
  while (const Move m = next_move<M, Us>(picker, rec)) {
    // Step 9a. Once the node holds a positive score, taking back the own
    // last move cannot improve it.
    if (best > 0 && is_back_move(m, own_previous)) continue;
    // Step 9b.
    const bool extend = extends<M, Us>(m, rec, single_reply);
    // Step 9c.
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    const bool gives_check = state == CHILD_IN_CHECK;
    // Step 9d.
    const int new_depth = (extend || gives_check) && checks_keep_depth<M>() ? depth : depth - ONE_PLY;
    rec.current_move = m;
    // Step 9e. The first legal move with the full window; later ones by a
    // zero-window test first.
    int score;
    if (best == NO_SCORE) {
      score = -search_pv<M, Them>(-beta, -alpha, new_depth, gives_check, child);
    } else {
      score = gives_check ? -search_zw_child_in_check<M, Them>(-alpha, new_depth, child, PV_CHILD_FLAGS)
                          : -search_zw_child<M, Them>(-alpha, new_depth, child, PV_CHILD_FLAGS, 1);
      if (score > alpha) score = -search_pv<M, Them>(-beta, -alpha, new_depth, gives_check, child);
    }
    // Step 9f.
    unmake_move<M, Us>(m, undo);
    // Step 9g and 10.
    if (score > best) {
      best = score;
      if (score > alpha) {
        alpha = score;
        best_move = m;
        if (score >= beta) {
          node_best_move = m;
          if (is_quiet_move(m)) update_killers_history<M>(m, rec, depth);
          store_lower<M>(m, depth, score, k, 0);
          return score < score_cap ? score : score_cap;
        }
      }
    }
  }

  // Step 11.
  node_best_move = best_move;
  if (best == NO_SCORE) return in_check ? mated_score<M>(ply) : DRAW_SCORE;
  if (best_move != MOVE_NONE) {
    if (is_quiet_move(best_move)) update_killers_history<M>(best_move, rec, depth);
    store_exact<M>(best_move, depth, best, k);
  } else {
    store_upper<M>(depth, best, k, 0);
  }
  return best < score_cap ? best : score_cap;
}

#define INSTANTIATE(M)                                               \
  template int search_pv<M, WHITE>(int, int, int, bool, PlyRecord&); \
  template int search_pv<M, BLACK>(int, int, int, bool, PlyRecord&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
