// The command loop in process: the "uci" reply, every setoption handler,
// the prefix dispatch, the queue and the ponderhit/stop table, with the
// state each leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_records.h"
#include "eval/pawns.h"
#include "frontend/go_command.h"
#include "frontend/tablebase.h"
#include "frontend/uci.h"
#include "output_capture.h"
#include "position/fen.h"
#include "position/node_hook.h"
#include "position/position.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "uci_option_cases.h"

namespace {

using test::OutputCapture;

// The start-up state of everything the command loop reads or writes.
void reset_front_end() {
  set_tb_cache_size(0);  // releases a buffer a test allocated
  settings = Settings{};
  search_request = SearchRequest{};
  clock_memory = ClockMemory{};
  root_score_history = RootScoreHistory{};
  protocol_state = ProtocolState{};
  command_queue = CommandQueue{};
  search_result_on_board = false;
  stop_now = false;
  install_default_engine_hooks();
  if (test::tt_size_mb() != TT_DEFAULT_MB) tt_alloc(TT_DEFAULT_MB);
  tt_clear();
  set_position_fen(START_POSITION_FEN);
}

class UciCommands : public ::testing::Test {
 protected:
  void SetUp() override { reset_front_end(); }
  void TearDown() override { reset_front_end(); }
};

TEST_F(UciCommands, UciReplyIsTheTwentyNineLines) {
  static_assert(std::size(test::UCI_REPLY) == 29);
  for (const char* line : {"uci", "ucix", "uci \r"}) {
    OutputCapture out;
    execute_command(line);
    EXPECT_EQ(out.writes(), std::vector<std::string>(std::begin(test::UCI_REPLY), std::end(test::UCI_REPLY))) << line;
  }
}

// Every field a handler writes, each away from its start-up value, so that
// a line storing the start-up value still has something to change. The
// cache is allocated at its size by the test, like the start-up one.
Settings contrary_settings() {
  Settings s;
  s.tb_cache_bytes = 3u << 20;
  s.tb_probe_depth = TB_USAGE_NEVER;
  s.tb_never = true;
  test::put_text(s.tb_path, "/earlier tables");
  s.tb_max_men = 5;
  s.engine_priority = ENGINE_PRIORITY_LOW;
  s.cpu_usage = 37;
  s.display_current_move = false;
  s.compensate_lost_time = false;
  s.uci_elo = 1750;
  s.multi_pv = 7;
  s.rate_of_play = RATE_OF_PLAY_ULTRAFAST;
  s.time_usage = TIME_USAGE_CONSTANT;
  s.emergency_time_buffer = TIME_BUFFER_LARGE;
  s.outlook = OUTLOOK_VERY_PESSIMISTIC;
  s.display_draw_scores = s.show_refutations = s.win_percentage_to_hash_usage = s.display_pv_tips = true;
  s.limit_strength = s.server_buffer = s.analyse_mode = s.preserve_analysis = true;
  test::put_text(s.opponent, "An Earlier Opponent");
  return s;
}

std::string as_text(bool b) { return b ? "true" : "false"; }
std::string as_text(std::int32_t n) { return std::to_string(n); }
std::string as_text(std::uint32_t n) { return std::to_string(n); }
template <std::size_t N>
std::string as_text(const char (&text)[N]) {
  return '"' + std::string(text, strnlen(text, N)) + '"';
}
std::string as_text(const void* buffer) {
  if (buffer == nullptr) return "no buffer";
  if (buffer == test::ANY_NEW_BUFFER) return "a new buffer";
  char address[32];
  std::snprintf(address, sizeof address, "buffer %p", buffer);
  return address;
}

struct SettingsField {
  const char* name;
  std::string (*text)(const Settings&);
};
// clang-format off
#define SETTINGS_FIELD(f) {#f, [](const Settings& s) { return as_text(s.f); }}
// clang-format on
// Every field of Settings; one left out here goes unchecked.
const SettingsField SETTINGS_FIELDS[] = {
    SETTINGS_FIELD(tb_cache_bytes),
    SETTINGS_FIELD(tb_cache_buffer),
    SETTINGS_FIELD(tb_probe_depth),
    SETTINGS_FIELD(tb_never),
    SETTINGS_FIELD(tb_path),
    SETTINGS_FIELD(tb_max_men),
    SETTINGS_FIELD(engine_priority),
    SETTINGS_FIELD(cpu_usage),
    SETTINGS_FIELD(display_current_move),
    SETTINGS_FIELD(compensate_lost_time),
    SETTINGS_FIELD(uci_elo),
    SETTINGS_FIELD(multi_pv),
    SETTINGS_FIELD(rate_of_play),
    SETTINGS_FIELD(time_usage),
    SETTINGS_FIELD(emergency_time_buffer),
    SETTINGS_FIELD(outlook),
    SETTINGS_FIELD(display_draw_scores),
    SETTINGS_FIELD(show_refutations),
    SETTINGS_FIELD(win_percentage_to_hash_usage),
    SETTINGS_FIELD(display_pv_tips),
    SETTINGS_FIELD(limit_strength),
    SETTINGS_FIELD(server_buffer),
    SETTINGS_FIELD(analyse_mode),
    SETTINGS_FIELD(preserve_analysis),
    SETTINGS_FIELD(opponent),
};
#undef SETTINGS_FIELD

// The first field in which the settings differ from the expected ones, by
// name and both values; empty when they agree.
std::string first_difference(const Settings& actual, Settings expected) {
  if (expected.tb_cache_buffer == test::ANY_NEW_BUFFER && actual.tb_cache_buffer != nullptr)
    expected.tb_cache_buffer = actual.tb_cache_buffer;
  for (const SettingsField& f : SETTINGS_FIELDS) {
    if (f.text(actual) != f.text(expected))
      return std::string(f.name) + " is " + f.text(actual) + ", not " + f.text(expected);
  }
  return "";
}

// Every handler: its reply byte for byte (or none), the field it writes,
// and no other, from the start-up settings and from the contrary ones.
TEST_F(UciCommands, SetoptionHandlers) {
  const Settings contrary = contrary_settings();
  for (const SettingsField& f : SETTINGS_FIELDS) {
    if (std::string_view(f.name) != "tb_cache_buffer") {
      EXPECT_NE(f.text(contrary), f.text(Settings{})) << f.name;
    }
  }
  for (const bool from_contrary : {false, true}) {
    const Settings start = from_contrary ? contrary : Settings{};
    for (const test::OptionCase& c : test::option_cases()) {
      SCOPED_TRACE((from_contrary ? "from the contrary settings: " : "from the start-up settings: ") +
                   c.line.substr(0, 80));
      reset_front_end();
      settings = start;
      ASSERT_TRUE(set_tb_cache_size(static_cast<std::int32_t>(start.tb_cache_bytes >> 20)));
      Settings expected = settings;
      c.effect(expected);
      OutputCapture out;
      execute_command(c.line);
      EXPECT_EQ(out.text(), c.reply);
      EXPECT_LE(out.writes().size(), 1u);
      EXPECT_EQ(first_difference(settings, expected), "");
      EXPECT_EQ(test::tt_size_mb(), c.table_mb);
    }
  }
}

// Runs one Engine Priority line and ends the process: status 0 when the
// line stored its value, starting from another, and gave its reply (and at
// most a refusal of the system after it).
[[noreturn]] void run_priority_line(const test::PriorityCase& c) {
  settings.engine_priority = c.stored % 3 + 1;  // the next of 1, 2, 3
  OutputCapture out;
  execute_command(c.line);
  const std::vector<std::string>& w = out.writes();
  const bool replied =
      !w.empty() && w[0] == c.reply && (w.size() == 1 || (w.size() == 2 && w[1].starts_with("info string ")));
  if (settings.engine_priority != c.stored || !replied)
    std::fprintf(stderr, "stored %d, replied \"%s\"\n", settings.engine_priority, out.text().c_str());
  std::_Exit(settings.engine_priority == c.stored && replied ? 0 : 1);
}

// The handler also sets the process priority, which an unprivileged
// process cannot raise again: each line runs in a child process.
TEST_F(UciCommands, EnginePriorityStoresItsValue) {
  for (const test::PriorityCase& c : test::PRIORITY_CASES) {
    SCOPED_TRACE(c.line);
    EXPECT_EXIT(run_priority_line(c), ::testing::ExitedWithCode(0), "");
  }
}

// The table's entries and the pawn structures go, and with them what go
// keeps between searches; only the idle ucinewgame does this, Clear Hash
// in any state.
TEST_F(UciCommands, NewGameAndClearHash) {
  const auto fill = [] {
    tt_table[5].check = 77;
    pawn_hash_table[9].check = 66;
    clock_memory = {60000, 800, 35, 9000};
    root_score_history.count = 3;
  };
  const auto cleared = [] {
    return tt_table[5].check == 0 && pawn_hash_table[9].check == 0 && clock_memory.prev_own_time_ms == 0 &&
           clock_memory.last_search_ms == 0 && clock_memory.ponder_elapsed_ms == 0 &&
           clock_memory.ponder_own_time_ms == 9000 && root_score_history.count == 0;
  };
  struct Case {
    const char* line;
    bool searching, pending, clears;
  };
  for (const Case c : {Case{"ucinewgame", false, false, true}, Case{"ucinewgame", true, false, false},
                       Case{"ucinewgame", false, true, false}, Case{"setoption name Clear Hash", true, false, true},
                       Case{"setoption name clear hash", false, true, true}}) {
    SCOPED_TRACE(std::string(c.line) + (c.searching ? " searching" : "") + (c.pending ? " pending" : ""));
    fill();
    protocol_state.searching = c.searching;
    protocol_state.bestmove_pending = c.pending;
    OutputCapture out;
    execute_command(c.line);
    EXPECT_TRUE(out.writes().empty());
    EXPECT_EQ(cleared(), c.clears);
  }
  pawn_hash_table[9].check = 0;
}

// Prefixes in their order; nothing may come before a command, anything may
// follow it; the flag of the previous line is set for every line.
TEST_F(UciCommands, DispatchByPrefix) {
  struct Case {
    const char* line;
    const char* reply;
    bool position_flag;
    CommandOutcome outcome = CommandOutcome::DONE;
  };
  const Case cases[] = {
      {"isready", "readyok\n", false},
      {"isreadyxyz", "readyok\n", false},
      {"isready\r", "readyok\n", false},
      {" isready", "", false},
      {"ISREADY", "", false},
      {"", "", false},
      {"hello world", "", false},
      {"positionx", "", true},
      {"position startpos", "", true},
      {"quit", "", false, CommandOutcome::QUIT},
      {"quitting", "", false, CommandOutcome::QUIT},
      {" tt", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    protocol_state.prev_line_was_position = !c.position_flag;
    OutputCapture out;
    EXPECT_EQ(execute_command(c.line), c.outcome);
    EXPECT_EQ(out.text(), c.reply);
    EXPECT_EQ(protocol_state.prev_line_was_position, c.position_flag);
  }
  // A zero byte inside the line cuts it there.
  OutputCapture out;
  EXPECT_EQ(execute_command(std::string_view("isready\0quit", 12)), CommandOutcome::DONE);
  EXPECT_EQ(out.text(), "readyok\n");
}

// "tt" served by a running search's poll, or with a best move pending,
// would nest its searches inside that one: nothing happens, no reply.
TEST_F(UciCommands, TimingTestOnlyWhenIdle) {
  for (const bool searching : {true, false}) {
    protocol_state.searching = searching;
    protocol_state.bestmove_pending = !searching;
    settings.multi_pv = 1;
    OutputCapture out;
    EXPECT_EQ(execute_command("tt"), CommandOutcome::DONE);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(settings.multi_pv, 1u);
  }
  protocol_state.searching = false;
  protocol_state.bestmove_pending = false;
}

// While a search runs or its best move waits, position, go and ucinewgame
// are ignored; the position flag still follows every line.
TEST_F(UciCommands, SearchingAndPendingIgnorePositionAndGo) {
  execute_command("position startpos moves e2e4");
  const std::uint64_t key = g_position.key;
  for (const bool pending : {false, true}) {
    protocol_state.searching = !pending;
    protocol_state.bestmove_pending = pending;
    OutputCapture out;
    execute_command("position startpos moves d2d4");
    EXPECT_TRUE(protocol_state.prev_line_was_position);
    EXPECT_EQ(g_position.key, key);
    EXPECT_STREQ(protocol_state.position_line, "position startpos moves e2e4");
    execute_command("go depth 1");
    EXPECT_FALSE(protocol_state.prev_line_was_position);
    EXPECT_EQ(protocol_state.searching, !pending);
    EXPECT_TRUE(out.writes().empty());
  }
}

// "stop" and "ponderhit" right after a "position" line queue a ponder
// search and the command, in any state.
TEST_F(UciCommands, StopOrPonderhitAfterPositionQueueAPonderSearch) {
  for (const char* command : {"stop", "ponderhit"}) {
    for (const bool searching : {false, true}) {
      SCOPED_TRACE(std::string(command) + (searching ? " searching" : " idle"));
      command_queue = CommandQueue{};
      protocol_state.searching = searching;
      stop_now = false;
      execute_command("position startpos");
      OutputCapture out;
      execute_command(command);
      EXPECT_TRUE(out.writes().empty());
      ASSERT_EQ(command_queue.count, 2);
      EXPECT_STREQ(command_queue.slots[0], "go ponder");
      EXPECT_STREQ(command_queue.slots[1], command);
      EXPECT_FALSE(stop_now);
    }
  }
}

// The queue hands out slot 0 and moves slot 1 up; each queued line sets
// the position flag like any other.
TEST_F(UciCommands, QueueServesItsSlotsInOrder) {
  std::strcpy(command_queue.slots[0], "isready");
  std::strcpy(command_queue.slots[1], "position startpos moves e2e4");
  command_queue.count = 2;
  OutputCapture out;
  uci_command();
  EXPECT_EQ(out.text(), "readyok\n");
  EXPECT_EQ(command_queue.count, 1);
  EXPECT_STREQ(command_queue.slots[0], "position startpos moves e2e4");
  EXPECT_STREQ(command_queue.slots[1], "");
  uci_command();
  EXPECT_EQ(command_queue.count, 0);
  EXPECT_TRUE(protocol_state.prev_line_was_position);
  EXPECT_EQ(side_to_move, BLACK);
}

std::uint32_t fixed_clock() { return 5000; }

// During a search: stop ends it, ponderhit turns a ponder search into a
// timed one; pending: either reports; idle: stop does nothing.
TEST_F(UciCommands, StopAndPonderhitByState) {
  engine_hooks.tick_ms = fixed_clock;
  search_start_time = 4000;

  protocol_state.searching = protocol_state.hold_bestmove = true;
  search_request.no_time_stop = search_request.pondering = true;
  OutputCapture out;
  execute_command("ponderhit");
  EXPECT_FALSE(search_request.no_time_stop);
  EXPECT_TRUE(search_request.pondering);
  EXPECT_FALSE(protocol_state.hold_bestmove);
  EXPECT_EQ(clock_memory.ponder_elapsed_ms, 1001);
  EXPECT_FALSE(stop_now);
  protocol_state.hold_bestmove = true;
  execute_command("stop");
  EXPECT_TRUE(stop_now);
  EXPECT_FALSE(protocol_state.hold_bestmove);
  EXPECT_TRUE(out.writes().empty());

  // Idle, nothing pending, no search on this board: both are ignored.
  protocol_state = ProtocolState{};
  execute_command("stop");
  execute_command("ponderhit");
  EXPECT_TRUE(out.writes().empty());
}

// The poll serves the queue before it looks at the stop flag, and returns
// at the flag without reading input.
TEST_F(UciCommands, PollServesTheQueueThenStopsAtTheFlag) {
  std::strcpy(command_queue.slots[0], "isready");
  std::strcpy(command_queue.slots[1], "stop");
  command_queue.count = 2;
  protocol_state.searching = true;
  OutputCapture out;
  poll_input();  // after the queued "stop" the flag ends the polling
  EXPECT_EQ(out.text(), "readyok\n");
  EXPECT_EQ(command_queue.count, 0);
  EXPECT_TRUE(stop_now);
}

// The first poll of the search brings a "stop".
void stop_at_the_first_poll() { execute_command("stop"); }

std::string best_move_line(const OutputCapture& out) {
  for (const std::string& w : out.writes())
    if (w.starts_with("bestmove")) return w;
  return "";
}

// One go line, one whole search: the table's generation after "infinite N",
// the search moves after "infinite", the root score kept, the protocol
// state before and after, and the board the best move belongs to.
TEST_F(UciCommands, GoRunsOneSearch) {
  engine_hooks.poll_input = stop_at_the_first_poll;
  {
    OutputCapture out;
    execute_command("go infinite 7");
    EXPECT_EQ(tt_age, 8);
    EXPECT_NE(best_move_line(out), "");
    EXPECT_FALSE(protocol_state.searching || protocol_state.bestmove_pending);
    EXPECT_EQ(root_score_history.count, 1);
  }
  {
    OutputCapture out;
    execute_command("go infinite searchmoves e2e4");
    EXPECT_TRUE(best_move_line(out).starts_with("bestmove e2e4")) << best_move_line(out);
    EXPECT_EQ(root_score_history.count, 2);
  }
  install_default_engine_hooks();
  {
    OutputCapture out;
    execute_command("go depth 1");
    EXPECT_NE(best_move_line(out), "");
    EXPECT_TRUE(search_result_on_board);
    execute_command("position startpos moves e2e4");
    EXPECT_FALSE(search_result_on_board);
  }
  {
    // A held search that ends by itself waits for "stop".
    execute_command("position fen 7k/5Q2/6K1/8/8/8/8/8 b - -");
    OutputCapture out;
    execute_command("go infinite");
    EXPECT_EQ(best_move_line(out), "");
    EXPECT_TRUE(protocol_state.bestmove_pending);
    EXPECT_FALSE(protocol_state.searching);
    out.clear();
    execute_command("go depth 1");  // pending: ignored
    EXPECT_TRUE(out.writes().empty());
    execute_command("stop");
    EXPECT_EQ(best_move_line(out), "bestmove a1a1\n");
    EXPECT_FALSE(protocol_state.bestmove_pending);
  }
  {
    OutputCapture out;
    execute_command("position fen garbage");
    execute_command("go depth 1");
    EXPECT_EQ(out.text(), "bestmove a1a1\n");
    EXPECT_EQ(root_score_history.count, 4);  // no search, nothing kept
  }
}

}  // namespace
