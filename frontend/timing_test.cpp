#include "frontend/timing_test.h"

#include "core/engine_records.h"
#include "core/protocol_output.h"
#include "frontend/go_command.h"
#include "position/node_hook.h"

void write_timing_line(std::FILE* log, std::uint32_t elapsed_ms, const char* fen) {
  const std::uint32_t seconds = elapsed_ms / 1000;
  std::fprintf(log, "%d.%03d %50s\n", static_cast<int>(seconds), static_cast<int>(elapsed_ms - 1000 * seconds), fen);
  std::fflush(log);
}

void write_timing_summary(std::FILE* file, std::int32_t count, std::int32_t total_ms) {
  const std::int32_t average = total_ms / count;
  const std::int32_t seconds = average / 1000;
  std::fprintf(file, "\nct: %d avg: %d.%03d\n\n", count, seconds, average - 1000 * seconds);
}

std::uint32_t timing_test_position(const char* fen, std::FILE* log, std::int32_t& count) {
  // Step 1: kept as the position line, so that a search aborted by "stop"
  // restores this position.
  char line[INPUT_LINE_SIZE];
  std::snprintf(line, sizeof line, "position fen %s", fen);
  accept_position_line(line);
  // Steps 2 and 3.
  char go[32];
  std::snprintf(go, sizeof go, "go depth %d", TIMING_TEST_DEPTH);
  const std::uint32_t t0 = engine_hooks.tick_ms();
  go_command(go);
  const std::uint32_t elapsed = engine_hooks.tick_ms() - t0;
  // Steps 4 and 5.
  if (log != nullptr) write_timing_line(log, elapsed, fen);
  ++count;
  return elapsed;
}

void run_timing_test() {
  // Step 1. A file that cannot be opened is skipped, and the controller is
  // told before anything is searched: a test that cannot leave its results
  // must not pass for one that did.
  std::FILE* log = std::fopen(TIMING_LOG_FILE, "w");
  std::FILE* summary = std::fopen(TIMING_SUMMARY_FILE, "w");
  if (log == nullptr) send_line("info string cannot write %s\n", TIMING_LOG_FILE);
  if (summary == nullptr) send_line("info string cannot write %s\n", TIMING_SUMMARY_FILE);

  // Step 2: MultiPV above 1 sends every search to the general instance;
  // it stays 2 after the test.
  settings.multi_pv = TIMING_TEST_MULTI_PV;
  send_line("info displaying %d variations\n", static_cast<int>(TIMING_TEST_MULTI_PV));

  // Step 3.
  std::int32_t count = 0;
  std::int32_t total = 0;
  for (const char* fen : TIMING_TEST_POSITIONS)
    total += static_cast<std::int32_t>(timing_test_position(fen, log, count));

  // Steps 4 to 6.
  if (log != nullptr) {
    write_timing_summary(log, count, total);
    std::fclose(log);
  }
  if (summary != nullptr) {
    write_timing_summary(summary, count, total);
    std::fclose(summary);
  }
  send_line("timing tests finished\n");
}
