#include "search/best_move_report.h"

#include <cinttypes>
#include <cstdio>

#include "core/protocol_output.h"
#include "eval/evaluate.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/move_validity.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "search/node_steps.h"
#include "search/root_lines.h"
#include "search/root_search.h"
#include "search/search_state.h"

namespace {

// The report works on the position the search left, whichever instance ran
// it, with the general instance's functions: they know every man.
constexpr MaterialClass G = MATERIAL_CLASS_GENERAL;

// Plays move for Us, evaluates the child into child and takes the move
// back: whether it leaves Us's king safe.
template <Colour Us>
bool leaves_king_safe(Move move, PlyRecord& child) {
  keep_node_hook_inert();
  UndoRecord undo;
  make_move<G, Us>(move, undo);
  evaluate_node<G>(opposite(Us), child);
  const bool safe = !king_attacked<Us>(child);
  unmake_move<G, Us>(move, undo);
  return safe;
}

// The first legal move of Us in the position rec describes: an evasion
// when Us is in check, else a capture, and only then a quiet move, each in
// generator order. The root list is free once the search is over and holds
// the candidates. 0 when Us has no legal move.
template <Colour Us>
Move first_legal_move(const PlyRecord& rec, PlyRecord& child) {
  list_candidate_moves<G, Us>(rec, king_attacked<Us>(rec));
  for (const Move* m = root_moves; *m != MOVE_NONE; ++m)
    if (leaves_king_safe<Us>(*m, child)) return *m;
  return MOVE_NONE;
}

// The ponder move after best_move, Us being the side to move at the root.
// The table's move for the position reached is taken only when it is
// playable there and legal: the controller sends it back in a position
// command, which plays it without a test.
template <Colour Us>
Move ponder_move() {
  constexpr Colour Them = opposite(Us);
  PlyRecord& reached = search_stack[1];
  PlyRecord& child = search_stack[2];
  keep_node_hook_inert();
  UndoRecord undo;
  make_move<G, Us>(best_move, undo);
  evaluate_node<G>(Them, reached);
  Move p = tt_last_matching_move(g_position.key);
  if (p != MOVE_NONE && !(move_is_valid<G, Them>(p, reached) && leaves_king_safe<Them>(p, child))) p = MOVE_NONE;
  if (p == MOVE_NONE) p = first_legal_move<Them>(reached, child);
  unmake_move<G, Us>(best_move, undo);
  return p;
}

}  // namespace

const char* score_to_text(std::int32_t score) {
  static char text[24];
  if (score >= -MATE_THRESHOLD && score <= MATE_THRESHOLD)
    std::snprintf(text, sizeof text, "cp %d", display_cp(score));
  else
    std::snprintf(text, sizeof text, "mate %d", mate_in_moves(score));
  return text;
}

void report_best_move() {
  const LineFigures fig = line_figures();
  send_line("info time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " %s\n", fig.elapsed, fig.nodes, fig.nps, "");
  char best[6];
  move_to_text(best_move, best);
  if (!pv_line_printed) {
    pv_line_printed = true;
    send_line("info score %s pv %s\n", score_to_text(best_score), best);
  }
  Move ponder = MOVE_NONE;
  if (best_move != MOVE_NONE) ponder = side_to_move == BLACK ? ponder_move<BLACK>() : ponder_move<WHITE>();
  if (ponder != MOVE_NONE) {
    char text[6];
    move_to_text(ponder, text);
    send_line("bestmove %s ponder %s\n", best, text);
  } else {
    send_line("bestmove %s\n", best);
  }
}
