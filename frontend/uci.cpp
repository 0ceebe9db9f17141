#include "frontend/uci.h"

#include <cstdlib>
#include <cstring>

#include "core/engine_records.h"
#include "core/platform.h"
#include "core/protocol_output.h"
#include "eval/pawns.h"
#include "frontend/go_command.h"
#include "frontend/timing_test.h"
#include "frontend/uci_options.h"
#include "position/node_hook.h"
#include "search/best_move_report.h"
#include "search/tt.h"

CommandQueue command_queue;

namespace {

bool idle() { return !protocol_state.searching && !protocol_state.bestmove_pending; }

// "stop" or "ponderhit" right after a "position" line: the controller
// wants the move for that position, so the engine starts a ponder search of
// its own and hands it the command at its first poll.
void queue_ponder_search(const char* command) {
  std::strcpy(command_queue.slots[0], QUEUED_GO_PONDER);
  std::strcpy(command_queue.slots[1], command);
  command_queue.count = 2;
}

void ponderhit(bool prev_line_was_position) {
  if (prev_line_was_position) {
    queue_ponder_search("ponderhit");
  } else if (protocol_state.searching) {
    // The ponder search goes on as a timed search, its clock counted from
    // its own start.
    search_request.no_time_stop = false;
    protocol_state.hold_bestmove = false;
    clock_memory.ponder_elapsed_ms = static_cast<std::int32_t>(engine_hooks.tick_ms() - search_start_time + 1);
  } else if (protocol_state.bestmove_pending || search_result_on_board) {
    // Idle, only while the board is still the one the best move was found
    // on: after a new position the stored move would name a move of
    // another game.
    report_best_move();
    protocol_state.bestmove_pending = false;
  }
}

void stop(bool prev_line_was_position) {
  if (prev_line_was_position) {
    queue_ponder_search("stop");
  } else if (protocol_state.searching) {
    stop_now = true;
    protocol_state.hold_bestmove = false;
  } else if (protocol_state.bestmove_pending) {
    report_best_move();
    protocol_state.bestmove_pending = false;
  }
}

}  // namespace

void clear_game_state() {
  clock_memory.prev_own_time_ms = 0;
  clock_memory.last_search_ms = 0;
  clock_memory.ponder_elapsed_ms = 0;
  tt_clear();
  clear_pawn_hash_table();
  root_score_history.count = 0;
}

CommandOutcome execute_command(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  const bool prev = protocol_state.prev_line_was_position;
  protocol_state.prev_line_was_position = line.starts_with("position");

  if (line.starts_with("ucinewgame")) {
    if (idle()) clear_game_state();
  } else if (line.starts_with("uci")) {
    send_uci_reply();
  } else if (run_setoption(line)) {
  } else if (line.starts_with("isready")) {
    send_line("readyok\n");
  } else if (line.starts_with("ponderhit")) {
    ponderhit(prev);
  } else if (line.starts_with("position")) {
    if (idle()) accept_position_line(line);
  } else if (line.starts_with("go")) {
    if (idle()) go_command(line);
  } else if (line.starts_with("tt")) {
    // Served by the poll of a running search, or with a best move pending,
    // the test's own searches would replace the position line that the
    // running search restores after an abort: ignored, like "go".
    if (idle()) run_timing_test();
  } else if (line.starts_with("quit")) {
    return CommandOutcome::QUIT;
  } else if (line.starts_with("stop")) {
    stop(prev);
  }
  return CommandOutcome::DONE;
}

void uci_command() {
  // On the stack, not static: a search started by this line runs the loop
  // again from its input poll, and the nested line must not overwrite it.
  char line[INPUT_LINE_SIZE];
  if (command_queue.count >= 1) {
    std::memcpy(line, command_queue.slots[0], sizeof command_queue.slots[0]);
    std::memcpy(command_queue.slots[0], command_queue.slots[1], sizeof command_queue.slots[1]);
    command_queue.slots[1][0] = '\0';
    --command_queue.count;
  } else if (stdin_lines().read_line(line, sizeof line) < 0) {
    std::exit(0);
  }
  if (execute_command(line) == CommandOutcome::QUIT) std::exit(0);
}

void poll_input() {
  for (;;) {
    if (command_queue.count >= 1) {
      uci_command();
      continue;
    }
    if (stop_now) return;
    // Ready also at the end of input, which uci_command turns into the exit.
    if (!stdin_lines().line_ready()) return;
    uci_command();
  }
}
