// The zero-window nodes in check: search_zw_in_check below the deep nodes,
// search_zw_shallow_in_check near the leaves. They share one body: no null
// move and no stand pat, every evasion generated at once and ordered, and
// each legal one searched until one reaches beta. Near the leaves the node
// may try only the evasions that capture; with depth left the later
// evasions are reduced.
#include "position/evasions.h"
#include "position/make_move.h"
#include "position/position.h"
#include "search/interior_search.h"
#include "search/move_picker.h"
#include "search/node_steps.h"
#include "search/tuning.h"

namespace {

template <MaterialClass M, Colour Us, bool Shallow>
int zw_in_check(int beta, int depth, PlyRecord& rec, std::uint32_t flags) {
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;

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

  // Step 4. Near the leaves and far below beta only the evasions that
  // capture are worth trying, and the evaluation is the floor.
  int best = mated_score<M>(ply);
  Bitboard targets = ~Bitboard{0};
  if constexpr (Shallow) {
    if (depth <= SHALLOW_STATIC_DEPTH && rec.static_eval < beta - SHALLOW_EVASION_MARGIN) {
      targets = pos.pieces[Them];
      best = rec.static_eval + TEMPO_BONUS;
    }
  }

  // Step 5. The evasions, the hash move first.
  ScoredMove evasions[EVASION_LIST_MAX];
  const int count = generate_evasions<M, Us>(evasions, ~attacks_by<Them>(rec), targets);
  if (count > 1) score_move_list<M>(evasions, count, rec, probe.hash_move);
  PlyRecord& child = child_of(rec);

  // Step 6.
  if (fifty_move_draw_in_check<M, Us>(evasions, count, targets, rec, child)) return DRAW_SCORE;

  // Step 7. A forced reply and a checking evasion cost half a ply, the
  // others a ply; with depth left, those after the first two of the ordered
  // list cost two (and are searched again at one when they fail high).
  const Move own_previous = own_previous_move(rec);
  UndoRecord undo;
  for (int i = 0; i < count; ++i) {
    const Move m = evasions[i].move;
    // Step 7a. A back-move cannot reach a positive beta.
    if (beta > 0 && is_back_move(m, own_previous)) {
      if (best < DRAW_SCORE) best = DRAW_SCORE;
      continue;
    }
    // Step 7b.
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    rec.current_move = m;
    // Step 7c-7d.
    int value;
    if (state == CHILD_IN_CHECK) {
      const int d = check_child_depth<M>(depth);
      value = Shallow ? -search_zw_shallow_in_check<M, Them>(1 - beta, d, child, child_flags(flags))
                      : -search_zw_in_check<M, Them>(1 - beta, d, child, child_flags(flags));
    } else if (count == 1) {
      value = -search_zw_child<M, Them>(1 - beta, check_child_depth<M>(depth), child, child_flags(flags));
    } else if (Shallow || i < EVASION_FULL_COUNT) {
      value = -search_zw_child<M, Them>(1 - beta, depth - ONE_PLY, child, child_flags(flags));
    } else {
      value = -search_zw_child<M, Them>(1 - beta, depth - LATE_EVASION_REDUCTION, child, child_flags(flags));
      if (value >= beta) value = -search_zw_child<M, Them>(1 - beta, depth - ONE_PLY, child, research_flags(flags));
    }
    // Step 7e.
    unmake_move<M, Us>(m, undo);
    // Step 7f. A fail high feeds neither the killers nor the history.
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

  // Step 8. Mated, or (restricted) the evaluation's floor, or the best
  // evasion's score.
  store_upper<M>(store_depth, best, k, upper_provisional(flags));
  return best;
}

}  // namespace

template <MaterialClass M, Colour Us>
int search_zw_in_check(int beta, int depth, PlyRecord& rec, std::uint32_t flags) {
  return zw_in_check<M, Us, false>(beta, depth, rec, flags);
}

template <MaterialClass M, Colour Us>
int search_zw_shallow_in_check(int beta, int depth, PlyRecord& rec, std::uint32_t flags) {
  return zw_in_check<M, Us, true>(beta, depth, rec, flags);
}

#define INSTANTIATE(M)                                                                    \
  template int search_zw_in_check<M, WHITE>(int, int, PlyRecord&, std::uint32_t);         \
  template int search_zw_in_check<M, BLACK>(int, int, PlyRecord&, std::uint32_t);         \
  template int search_zw_shallow_in_check<M, WHITE>(int, int, PlyRecord&, std::uint32_t); \
  template int search_zw_shallow_in_check<M, BLACK>(int, int, PlyRecord&, std::uint32_t);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
