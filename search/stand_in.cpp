// STAND-IN until the root search lands: waits, polling, and plays the
// first legal move.
#include <cstring>

#include "core/engine_records.h"
#include "core/protocol_output.h"
#include "position/legal_moves.h"
#include "position/move_text.h"
#include "position/node_hook.h"
#include "position/position_command.h"
#include "search/best_move_report.h"
#include "search/root_search.h"
#include "search/search_state.h"

namespace {
void stand_in_search() {
  Move moves[LEGAL_MOVES_MAX];
  generate_legal_moves(moves);
  best_move = moves[0];
  search_start_time = engine_hooks.tick_ms();
  for (;;) {
    engine_hooks.poll_input();
    // The unsigned 32-bit difference stays right when the tick count wraps.
    const std::uint32_t e = engine_hooks.tick_ms() - search_start_time;
    // Tested straight after the poll, so a stop raised there ends the wait without another sleep.
    if (stop_now) break;
    // With no_time_stop set, neither the time nor a depth limit ends the loop; stop_now must.
    // Otherwise a depth-limited search ends once e reaches 21 ms, or at time_maximum if sooner.
    if (!search_request.no_time_stop && (e >= search_request.time_maximum || (search_request.depth_limit < DEPTH_LIMIT_NONE && e > 20))) break;
    engine_hooks.sleep_ms(1);
  }
  // The added 1 keeps the recorded time above zero when the wait ends within the same tick.
  clock_memory.last_search_ms = static_cast<std::int32_t>(engine_hooks.tick_ms() - search_start_time + 1);
  char line[INPUT_LINE_SIZE];
  std::memcpy(line, protocol_state.position_line, sizeof line);
  set_position_from_command(line);
}
}  // namespace

RootSearchEntry root_search_entry(MaterialClass, Colour) { return stand_in_search; }
void reset_search_state_for_go() { stop_now = false; best_move = 0; last_iteration_score = 0; node_countdown = NODE_COUNTDOWN_START; node_blocks = 1; }
void report_best_move() {
  char text[8];
  move_to_text(best_move, text);
  send_line("bestmove %s\n", text);
}
