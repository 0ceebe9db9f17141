// The engine's process: start-up in a fixed order, then the command loop
// for ever. The process ends inside the loop, on "quit" or at the end of
// standard input, or here when a table cannot be had.
#include <cstdio>
#include <cstdlib>

#include "core/engine_records.h"
#include "core/platform.h"
#include "eval/engine_tables.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "frontend/tablebase.h"
#include "frontend/uci.h"
#include "position/fen.h"
#include "position/node_hook.h"
#include "search/root_search.h"
#include "search/search_state.h"
#include "search/tablebase_hook.h"
#include "search/tt.h"

namespace {

// Without one of its tables the engine cannot play: it says so where a
// controller's log finds it, and stops before it speaks the protocol.
[[noreturn]] void start_up_failed(const char* what) {
  std::fprintf(stderr, "vantor: cannot allocate %s\n", what);
  std::exit(1);
}

}  // namespace

int main() {
  // The tables computed at run time, before anything evaluates a position.
  init_engine_tables();

  // Step 1: the process priority (a refusal leaves the one the engine was
  // started with; nobody has asked for anything yet).
  set_process_priority(settings.engine_priority == ENGINE_PRIORITY_LOW ? ProcessPriority::BELOW_NORMAL
                                                                       : ProcessPriority::NORMAL);

  // Step 2: nothing carried from an earlier search.
  best_score = 0;
  clock_memory.prev_own_time_ms = 0;
  clock_memory.last_search_ms = 0;
  clock_memory.ponder_elapsed_ms = 0;
  command_queue = CommandQueue{};
  protocol_state.prev_line_was_position = false;

  // Step 3: the transposition table, cleared.
  if (!tt_alloc(TT_DEFAULT_MB)) start_up_failed("the transposition table");

  // Step 4.
  setup_console_io();

  // Step 5.
  tt_reset_age();

  // Step 6: the tablebase block cache; no tablebase path yet.
  if (!init_tb_cache()) start_up_failed("the tablebase cache");

  // Step 7: the pawn hash table lives in static storage; it starts empty.
  clear_pawn_hash_table();

  // Step 8.
  lazy_eval_low = -LAZY_WINDOW_INITIAL;
  lazy_eval_high = LAZY_WINDOW_INITIAL;
  protocol_state.bestmove_pending = false;
  protocol_state.hold_bestmove = false;
  protocol_state.searching = false;

  // Step 9: before any "position" line, "go" searches the start position.
  set_position_fen(START_POSITION_FEN);

  // The search reaches the command loop and the tablebases only through
  // its hooks.
  install_default_engine_hooks();
  engine_hooks.poll_input = poll_input;
  tablebase_probe_hook = probe_tablebase;

  // Step 10.
  for (;;) uci_command();
}
