#include "search/root_search.h"

#include <cstring>

#include "core/engine_records.h"
#include "core/protocol_output.h"
#include "eval/evaluate.h"
#include "position/exchange.h"
#include "position/history.h"
#include "position/make_move.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "position/position_command.h"
#include "search/interior_search.h"
#include "search/node_steps.h"
#include "search/protocol_text.h"
#include "search/root_lines.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "search/tuning.h"

namespace {

// A pawn of the side to move arriving on its seventh rank (by a push or a
// capture): searched a ply deeper when it does not lose material.
template <MaterialClass M, Colour Us>
bool extends_root_move(Move m) {
  const int to_rank = rank_of(move_to(m));
  return (g_position.board[move_from(m)] & 0xE) == WHITE_PAWN && (to_rank == 1 || to_rank == 6) &&
         see_not_losing<M, Us>(m);
}

// The scout search of a later root move against alpha, with the Outlook's
// extra depth: whether the move may beat the bound.
template <MaterialClass M, Colour Them>
int scout_root_move(int alpha, int depth, bool in_check, PlyRecord& child) {
  if (in_check)
    return depth > 5 ? search_zw_in_check<M, Them>(-alpha, depth, child, PV_CHILD_FLAGS)
                     : search_zw_shallow_in_check<M, Them>(-alpha, depth, child, PV_CHILD_FLAGS);
  return depth > 5 ? search_zw<M, Them>(-alpha, depth, child, PV_CHILD_FLAGS)
                   : search_zw_shallow<M, Them>(-alpha, depth, child, PV_CHILD_FLAGS);
}

// The output gate of the general instance, read after the MultiPV
// insertion: from iteration 10, in a depth-limited search's last
// iteration, for a mate, for a lost line at the bottom of the window, and
// for a forced move at iteration 8 of a timed search.
bool pv_line_due(int k, int f, int alpha, int count) {
  return best_move_iteration >= PROGRESS_MIN_ITERATION ||
         best_move_iteration >= 2 * std::int64_t{search_request.depth_limit} || f >= MATE_THRESHOLD ||
         (f == alpha && alpha <= -MATE_THRESHOLD) || (count == 1 && k / 2 == 4 && !search_request.no_time_stop);
}

// The board as the saved position line describes it, after a search was
// abandoned somewhere down its path. The stored line stays as it is.
void replay_position_line() {
  static char line[INPUT_LINE_SIZE];
  std::memcpy(line, protocol_state.position_line, sizeof line);
  line[sizeof line - 1] = '\0';
  set_position_from_command(line);
}

}  // namespace

template <MaterialClass M, Colour Us>
int search_root_moves(int k) {
  constexpr Colour Them = opposite(Us);
  constexpr int INF = SCORE_INFINITY<M>;
  constexpr bool MULTIPV = RULES<M>.multipv;
  PlyRecord& root = search_stack[1];
  PlyRecord& child = search_stack[2];

  // Start of the pass.
  const int bonus = outlook_bonus(settings.outlook);
  int count = 0;
  for (; root_moves[count] != MOVE_NONE; ++count) root_move_keys[count] = 0;
  if constexpr (MULTIPV) multipv_count = 0;
  int alpha = -INF;
  int result = NO_SCORE;
  LineText walk;

  for (int i = 0; i < count; ++i) {
    const Move m = root_moves[i];
    // Step 1-2. The move, and its number once the search runs deep.
    root.current_move = m;
    if (best_move_iteration >= CURRMOVE_MIN_ITERATION && settings.display_current_move)
      send_line("info currmove %s currmovenumber %d\n", move_to_text_currmove(m), i + 1);

    // Step 3-6. A pawn to the seventh or a check keeps the depth.
    const bool extended = extends_root_move<M, Us>(m);
    UndoRecord undo;
    make_move<M, Us>(m, undo);
    evaluate_node<M>(Them, child);
    if constexpr (Them == BLACK) child.static_eval = -child.static_eval;
    const bool in_check = king_attacked<Them>(child);
    const int depth = extended || in_check ? k : k - ONE_PLY;

    // Step 7. The open window for the first move, at depth 0, and for the
    // first MultiPV moves; a scout search against alpha for the rest, and
    // the open window again for a move that beats it.
    int f;
    const bool open =
        result == NO_SCORE || depth / 2 <= 0 || (MULTIPV && static_cast<std::uint32_t>(i) < settings.multi_pv);
    if (open) {
      f = -search_pv<M, Them>(-INF, -alpha, depth, in_check, child);
    } else {
      f = -scout_root_move<M, Them>(alpha, depth + bonus, in_check, child);
      if (f > alpha) {
        best_changed = true;
        easy_move = false;
        stop_after_iteration = false;
        f = -search_pv<M, Them>(-INF, -alpha, depth, in_check, child);
      }
    }

    // Step 8.
    unmake_move<M, Us>(m, undo);
    root_move_keys[i] = root_sort_key<M>(f, alpha);

    if constexpr (MULTIPV) {
      // Step 9. What refuted a move that failed low.
      if (k >= REFUTATION_MIN_ITERATION && f <= alpha && settings.show_refutations) {
        walk_line<M, Us>(m, REFUTATION_WALK_RULES, walk);
        send_line("info refutation %s\n", walk.text);
      }
      // Step 10. The best move, the MultiPV table, the lines.
      if (f > result) {
        if (result == NO_SCORE || f > alpha) {
          best_move = m;
          best_score = f;
          best_move_iteration = k;
          if (f < last_iteration_score - SCORE_DROP_MARGIN) {
            score_dropped = true;
            easy_move = false;
            stop_after_iteration = false;
          } else {
            score_dropped = false;
          }
        }
        result = f;
      }
      const int slot = offer_multipv_line(m, f, alpha);
      if (slot >= 0 && pv_line_due(k, f, alpha, count)) {
        walk_line<M, Us>(m, pv_walk_rules<M>(multipv_table[slot].score), walk);
        format_multipv_line(multipv_table[slot], k, walk.text);
        send_multipv_lines();
      }
    } else {
      // Step 10. The best move and its line at once; a mate ends the pass.
      if (f > result) {
        const bool raises = f > alpha;
        if (result == NO_SCORE || raises) {
          best_move = m;
          best_score = f;
          best_move_iteration = k;
          if (k >= PROGRESS_MIN_ITERATION) {
            walk_line<M, Us>(m, pv_walk_rules<M>(best_score), walk);
            send_instance_pv_line(walk.text);
          }
          if (k >= 4) {
            if (best_score <= last_iteration_score - SCORE_DROP_MARGIN) {
              score_dropped = true;
              easy_move = false;
              stop_after_iteration = false;
            } else {
              score_dropped = false;
            }
          }
        }
        if (raises) alpha = f;
        result = f;
        if (raises && f >= MATE_THRESHOLD) break;
      }
    }
  }

  // End of the pass: the next iteration starts with this one's best.
  sort_root_moves(count);
  if (k >= PROGRESS_MIN_ITERATION) send_iteration_end_line(k);
  return result;
}

template <MaterialClass M, Colour Us>
int root_iteration(int k) {
  const int r = search_root_moves<M, Us>(k);
  if (k >= RULES<M>.mate_stop_min_iteration && r >= MATE_THRESHOLD) stop_after_iteration = true;
  if (k >= LAZY_WINDOW_MIN_ITERATION) {
    // The window centres on the score, from White's view, in pawns. (The
    // score's phase blend has weights that sum to 256, so it is the score.)
    const int b = Us == WHITE ? r : -r;
    lazy_eval_low = b < 0 ? b / LAZY_WINDOW_DIVISOR - 4 : -3;
    lazy_eval_high = b > 0 ? b / LAZY_WINDOW_DIVISOR + 4 : 3;
  }
  return r;
}

template <MaterialClass M, Colour Us>
int prepare_root_search() {
  // Step 1-3. A new table generation, the lazy window, a clean stack and
  // history.
  tt_set_age(tt_next_age());
  lazy_eval_low = -LAZY_WINDOW_INITIAL;
  lazy_eval_high = LAZY_WINDOW_INITIAL;
  for (PlyRecord& r : search_stack) r = PlyRecord{};
  reset_history_table<M>();

  // Step 4. The root record, in the side to move's view.
  PlyRecord& root = search_stack[1];
  evaluate_node<M>(Us, root);
  if constexpr (Us == BLACK) root.static_eval = -root.static_eval;
  const bool in_check = king_attacked<Us>(root);

  // Step 5-7.
  int legal_count;
  const int count = list_root_moves<M, Us>(in_check, legal_count);
  // A mated root shows as mated (mate 0), not as an even score; a
  // stalemate stays 0, and so does a root whose search moves match none
  // of its legal moves: the side is not mated for that.
  if (legal_count == 0 && in_check) best_score = -MATE_SCORE;

  // Step 10-13. No move is made here, so no node block can end.
  if constexpr (RULES<M>.multipv) reset_multipv_table();
  root_hash_move = tt_last_matching_move(g_position.key);
  if (count >= 2) order_root_moves(count);
  display_factor = display_factor_for_men(popcount(g_position.occupied));
  return count;
}

template <MaterialClass M, Colour Us>
void root_search() {
  const int count = prepare_root_search<M, Us>();

  // Step 8. From here a node block may abandon the search.
  try {
    // Step 9 and 14.
    search_start_time = engine_hooks.tick_ms();
    best_changed = best_changed_last = false;

    for (int k = 2; k < MAX_ITERATION; k += 2) {
      if (k >= PROGRESS_MIN_ITERATION) send_line("info depth %d\n", shown_depth(k));
      best_changed_last = best_changed;
      best_changed = false;
      score_dropped = false;
      root_iteration<M, Us>(k);
      engine_hooks.poll_input();
      score_dropped_last = score_dropped;
      score_dropped = false;
      if (deepening_ends<M>(k, count)) break;
    }
  } catch (const SearchAborted&) {
    replay_position_line();
    return;
  }

  // The end of a search that ran its course.
  clock_memory.last_search_ms = static_cast<std::int32_t>(engine_hooks.tick_ms() - search_start_time + 1);
  if (!pv_line_printed) send_closing_line();
}

#define ROW(M) {root_search<M, WHITE>, root_search<M, BLACK>},
const RootSearch ROOT_SEARCH[MATERIAL_CLASS_COUNT][2] = {VANTOR_FOR_EACH_MATERIAL_CLASS(ROW)};
#undef ROW

#define INSTANTIATE(M)                           \
  template void root_search<M, WHITE>();         \
  template void root_search<M, BLACK>();         \
  template int prepare_root_search<M, WHITE>();  \
  template int prepare_root_search<M, BLACK>();  \
  template int root_iteration<M, WHITE>(int);    \
  template int root_iteration<M, BLACK>(int);    \
  template int search_root_moves<M, WHITE>(int); \
  template int search_root_moves<M, BLACK>(int);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
