// The go line: its tokens, the time budget, the instance choice and the
// state kept around a search.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/engine_records.h"
#include "frontend/go_command.h"
#include "frontend/instance_choice.h"
#include "frontend/time_budget.h"
#include "position/fen.h"
#include "position/position.h"
#include "position/position_command.h"

namespace {

// Every record go reads or writes, back to its start-up value.
void reset_engine_records() {
  settings = Settings{};
  search_request = SearchRequest{};
  clock_memory = ClockMemory{};
  root_score_history = RootScoreHistory{};
  protocol_state = ProtocolState{};
}

class GoCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_records();
    set_position_fen(START_POSITION_FEN);
  }
  void TearDown() override {
    reset_engine_records();
    set_position_fen(START_POSITION_FEN);
  }
};

TEST_F(GoCommand, DecimalsSaturate) {
  struct Case {
    const char* text;
    std::int32_t i32;
    std::uint64_t u64;
  };
  constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
  constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 0, 0},
      {"42", 42, 42},
      {"  +42x", 42, 42},
      {"-5", -5, 0},
      {"2147483647", I32_MAX, 2147483647},
      {"2147483648", I32_MAX, 2147483648ULL},
      {"99999999999", I32_MAX, 99999999999ULL},
      {"-2147483648", I32_MIN, 0},
      {"-99999999999", I32_MIN, 0},
      {"18446744073709551615", I32_MAX, U64_MAX},
      {"999999999999999999999999", I32_MAX, U64_MAX},
      {"-", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_decimal_i32(c.text), c.i32) << c.text;
    EXPECT_EQ(read_decimal_u64(c.text), c.u64) << c.text;
  }
}

TEST_F(GoCommand, ClockTokens) {
  const GoParameters go = read_go_line("go wtime 61000 btime 59000 winc 1000 binc 2000 movestogo 20");
  EXPECT_EQ(go.wtime, 61000);
  EXPECT_EQ(go.btime, 59000);
  EXPECT_EQ(go.winc, 1000);
  EXPECT_EQ(go.binc, 2000);
  EXPECT_EQ(go.movestogo, 20);
  EXPECT_EQ(go.movetime, 0);
  EXPECT_FALSE(go.infinite || go.ponder || go.searchmoves_seen || go.tt_age_given);
  EXPECT_EQ(search_request.depth_limit, DEPTH_LIMIT_NONE);
  EXPECT_EQ(search_request.node_limit, NODE_LIMIT_NONE);
  EXPECT_EQ(search_request.mate_limit, 0);
}

// Each value after its keyword's clamp; a keyword at the end of the line
// reads 0 before the clamp.
TEST_F(GoCommand, ValueClamps) {
  struct Case {
    const char* line;
    std::int32_t wtime, winc, movestogo, movetime, depth_limit, mate_limit;
    std::uint64_t node_limit;
  };
  constexpr std::int32_t D = DEPTH_LIMIT_NONE;
  constexpr std::uint64_t N = NODE_LIMIT_NONE;
  const Case cases[] = {
      {"go", 0, 0, 25, 0, D, 0, N},
      {"go wtime -5", 300, 0, 25, 0, D, 0, N},
      {"go wtime 99999999999", 2147483647, 0, 25, 0, D, 0, N},
      {"go wtime", 300, 0, 25, 0, D, 0, N},
      {"go winc -5000", 0, 0, 25, 0, D, 0, N},
      {"go winc 300", 0, 300, 25, 0, D, 0, N},
      {"go movestogo 0", 0, 0, 1, 0, D, 0, N},
      {"go movestogo 45", 0, 0, 30, 0, D, 0, N},
      {"go movestogo -7", 0, 0, 1, 0, D, 0, N},
      {"go movestogo", 0, 0, 1, 0, D, 0, N},
      {"go movetime 100", 0, 0, 25, 300, D, 0, N},
      {"go movetime", 0, 0, 25, 300, D, 0, N},
      {"go depth 0", 0, 0, 25, 0, 3, 0, N},
      {"go depth -10", 0, 0, 25, 0, -2, 0, N},
      {"go depth 12", 0, 0, 25, 0, 15, 0, N},
      {"go depth 2147483647", 0, 0, 25, 0, D, 0, N},
      {"go depth -2147483648", 0, 0, 25, 0, -2, 0, N},
      {"go depth", 0, 0, 25, 0, 3, 0, N},
      {"go depth 5 depth 7", 0, 0, 25, 0, 10, 0, N},
      {"go mate -3", 0, 0, 25, 0, D, 3, N},
      {"go mate -2147483648", 0, 0, 25, 0, D, 0x3FFFFFFF, N},
      {"go mate 2147483647", 0, 0, 25, 0, D, 0x3FFFFFFF, N},
      {"go mate", 0, 0, 25, 0, D, 0, N},
      {"go nodes 123456789012", 0, 0, 25, 0, D, 0, 123456789012ULL},
      {"go nodes -5", 0, 0, 25, 0, D, 0, 0},
      {"go nodes", 0, 0, 25, 0, D, 0, 0},
      {"go  wtime   1000  ", 1000, 0, 25, 0, D, 0, N},  // runs of blanks
      {"go wtime\t1000", 0, 0, 25, 0, D, 0, N},         // a tab separates nothing
      {"go wtime depth 5", 300, 0, 25, 0, D, 0, N},     // the value token is taken whatever it is
  };
  for (const Case& c : cases) {
    search_request.mate_limit = 99;  // the line starts from a reset request
    const GoParameters go = read_go_line(c.line);
    EXPECT_EQ(go.wtime, c.wtime) << c.line;
    EXPECT_EQ(go.winc, c.winc) << c.line;
    EXPECT_EQ(go.movestogo, c.movestogo) << c.line;
    EXPECT_EQ(go.movetime, c.movetime) << c.line;
    EXPECT_EQ(search_request.depth_limit, c.depth_limit) << c.line;
    EXPECT_EQ(search_request.mate_limit, c.mate_limit) << c.line;
    EXPECT_EQ(search_request.node_limit, c.node_limit) << c.line;
  }
}

// "infinite" takes the next token as the table's generation only when it
// is a number, so a "searchmoves" after it keeps its moves.
TEST_F(GoCommand, InfiniteTakesOnlyANumber) {
  GoParameters go = read_go_line("go infinite 7");
  EXPECT_TRUE(go.infinite);
  EXPECT_TRUE(go.tt_age_given);
  EXPECT_EQ(go.tt_age, 7);

  go = read_go_line("go infinite searchmoves e2e4");
  EXPECT_TRUE(go.infinite);
  EXPECT_FALSE(go.tt_age_given);
  EXPECT_TRUE(go.searchmoves_seen);
  EXPECT_EQ(search_request.search_moves[0], parse_move_text("e2e4"));
  EXPECT_EQ(search_request.search_moves[1], 0u);

  go = read_go_line("go infinite");
  EXPECT_TRUE(go.infinite);
  EXPECT_FALSE(go.tt_age_given);

  go = read_go_line("go infinite 7x ponder");
  EXPECT_FALSE(go.tt_age_given);
  EXPECT_TRUE(go.ponder);
}

TEST_F(GoCommand, SearchMoves) {
  read_go_line("go e2e4 searchmoves d2d4 g1f3 wtime 5000 e7e8q");
  EXPECT_EQ(search_request.search_moves[0], parse_move_text("d2d4"));
  EXPECT_EQ(search_request.search_moves[1], parse_move_text("g1f3"));
  EXPECT_EQ(search_request.search_moves[2], parse_move_text("e7e8q"));
  EXPECT_EQ(search_request.search_moves[3], 0u);

  // Room for 255 and the terminator: the rest are dropped.
  std::string line = "go searchmoves";
  for (int i = 0; i < 300; ++i) line += " g1f3";
  read_go_line(line);
  EXPECT_EQ(search_request.search_moves[254], parse_move_text("g1f3"));
  EXPECT_EQ(search_request.search_moves[255], 0u);

  // The next line starts from an empty list.
  read_go_line("go depth 3");
  EXPECT_EQ(search_request.search_moves[0], 0u);
}

TEST_F(GoCommand, StrengthLimit) {
  settings.limit_strength = true;
  struct Case {
    std::int32_t elo, depth_limit;
  };
  for (const Case c : {Case{2400, 7}, Case{2200, 7}, Case{2199, 6}, Case{2000, 6}, Case{1999, 5}, Case{1800, 5},
                       Case{1600, 4}, Case{1599, 3}, Case{1400, 3}, Case{1399, 2}, Case{0, 2}}) {
    settings.uci_elo = c.elo;
    apply_strength_limit(read_go_line("go depth 20"));
    EXPECT_EQ(search_request.depth_limit, c.depth_limit) << c.elo;
  }
  apply_strength_limit(read_go_line("go infinite depth 20"));
  EXPECT_EQ(search_request.depth_limit, 23);
  settings.limit_strength = false;
  apply_strength_limit(read_go_line("go depth 20"));
  EXPECT_EQ(search_request.depth_limit, 23);
}

struct BudgetCase {
  const char* name;
  const char* line;
  std::uint32_t target, maximum;
  Colour side = WHITE;
  std::int32_t rate = RATE_OF_PLAY_NORMAL;
  std::int32_t buffer = TIME_BUFFER_MEDIUM;
  std::int32_t usage = TIME_USAGE_VARIED;
  bool server_buffer = false;
  ClockMemory clock = {};
  // With the Server Buffer on: the clock left after its margin (what a
  // later ponder search without a clock falls back on). A clock brought
  // down to about one second leaves no reserve and a budget of 0, so only
  // this shows the margin there.
  std::int32_t buffered_clock = 0;
};

TEST_F(GoCommand, TimeBudget) {
  constexpr std::uint32_t NONE = TIME_LIMIT_NONE;
  // prev_own_time, last_search, ponder_elapsed, ponder_own_time.
  const ClockMemory lost_200{61000, 800, 0, 1000};
  const ClockMemory lost_20000{80000, 0 + 1, 0, 1000};  // 80000 - 60000 - 1 lost
  const BudgetCase cases[] = {
      {"both clocks, White", "go wtime 60000 btime 60000", 1780, 11125},
      {"both clocks, Black", "go wtime 1000 btime 60000", 1780, 11125, BLACK},
      {"constant", "go wtime 60000 btime 60000", 1780, 1780, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM,
       TIME_USAGE_CONSTANT},
      {"lost 200", "go wtime 60000 btime 60000", 1580, 10925, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM,
       TIME_USAGE_VARIED, false, lost_200},
      {"lost more than the budget", "go wtime 60000", 50, 50, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM,
       TIME_USAGE_VARIED, false, lost_20000},
      {"no lost time without a last search", "go wtime 60000", 1780, 11125, WHITE, RATE_OF_PLAY_NORMAL,
       TIME_BUFFER_MEDIUM, TIME_USAGE_VARIED, false, ClockMemory{90000, 0, 0, 1000}},
      {"increment", "go wtime 300000 winc 2000", 12720, 74750},
      {"one second", "go wtime 1000", 0, 0},
      {"five seconds", "go wtime 5000", 6, 40},
      {"ultraslow", "go wtime 60000", 3560, 14750, WHITE, RATE_OF_PLAY_ULTRASLOW},
      {"slow", "go wtime 60000", 2670, 14750, WHITE, RATE_OF_PLAY_SLOW},
      {"fast", "go wtime 60000", 1186, 7416, WHITE, RATE_OF_PLAY_FAST},
      {"ultrafast", "go wtime 60000", 890, 5562, WHITE, RATE_OF_PLAY_ULTRAFAST},
      {"small buffer", "go wtime 60000", 2030, 12687, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_SMALL},
      {"large buffer", "go wtime 60000", 660, 4125, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_LARGE},
      // Lost time counts only above 50: 61000 - 60000 - 950 = 50 is kept,
      // 61000 - 60000 - 949 = 51 comes off both (1780 - 51, 11125 - 51).
      {"lost 50", "go wtime 60000", 1780, 11125, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM, TIME_USAGE_VARIED,
       false, ClockMemory{61000, 950, 0, 1000}},
      {"lost 51", "go wtime 60000", 1729, 11074, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM, TIME_USAGE_VARIED,
       false, ClockMemory{61000, 949, 0, 1000}},
      // The emergency buffer doubles for a clock above 60000 or an
      // increment above 2000. 60001: reserve 59001, buffer 29 * 500 * 2 =
      // 29000, base 30001, target 30001 / 25 = 1200, maximum 15000 / 2 =
      // 7500 (cap 14750).
      {"clock just above a minute", "go wtime 60001", 1200, 7500},
      // Reserve 19000, total 19000 + 24 * 2000 = 67000, buffer 14500, base
      // 52500, target 2100, maximum 13125 capped at 4750.
      {"increment 2000", "go wtime 20000 winc 2000", 2100, 4750},
      // Total 19000 + 24 * 2001 = 67024, buffer 29000, base 38024, target
      // 1520, maximum capped at 4750.
      {"increment just above 2000", "go wtime 20000 winc 2001", 1520, 4750},
      // It doubles again for a clock above 600000 or an increment above
      // 50000. 600000: reserve 599000, buffer 29000, base 570000, target
      // 22800, maximum 285000 / 2 = 142500 (cap 149750).
      {"ten minutes", "go wtime 600000", 22800, 142500},
      // Reserve 599001, buffer 58000, base 541001, target 21640, maximum
      // 270500 / 2 = 135250 (cap 149750).
      {"just above ten minutes", "go wtime 600001", 21640, 135250},
      // Reserve 299000, total 299000 + 24 * 50000 = 1499000, buffer 29000,
      // base 1470000, target 58800 (cap 74750), maximum capped at 74750.
      {"increment 50000", "go wtime 300000 winc 50000", 58800, 74750},
      // Total 1499024, buffer 58000, base 1441024, target 57640, maximum
      // capped at 74750.
      {"increment just above 50000", "go wtime 300000 winc 50001", 57640, 74750},
      // The base is at least 3500. Nine moves to go: buffer 13 * 500 =
      // 6500. Reserve 9999 less the buffer is 3499, raised to 3500: target
      // 3500 / 9 = 388, maximum 1750 / 2 = 875 (cap 2499).
      {"base raised to its floor", "go wtime 10999 movestogo 9", 388, 875},
      // Reserve 10001, base 3501: target 389, maximum 875 (cap 2500).
      {"base just above its floor", "go wtime 11001 movestogo 9", 389, 875},
      // Server Buffer: above 16000 the clock loses 15000 (60000: 45000),
      // else above 2000 it becomes half less 3000, at least 1000.
      {"server buffer", "go wtime 60000", 1180, 7375, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM, TIME_USAGE_VARIED,
       true, ClockMemory{}, 45000},
      // 16000 / 2 - 3000 = 5000: reserve 4000 is below the buffer 14500,
      // base 4000 / 25 = 160, target 6, maximum 80 / 2 = 40 (cap 1000).
      {"server buffer at 16000", "go wtime 16000", 6, 40, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM,
       TIME_USAGE_VARIED, true, ClockMemory{}, 5000},
      // 16001 - 15000 = 1001: reserve 1, cap 0.
      {"server buffer above 16000", "go wtime 16001", 0, 0, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM,
       TIME_USAGE_VARIED, true, ClockMemory{}, 1001},
      // 7000 / 2 - 3000 = 500, raised to 1000: reserve 0.
      {"server buffer floor", "go wtime 7000", 0, 0, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM, TIME_USAGE_VARIED,
       true, ClockMemory{}, 1000},
      // 2000 is left alone: reserve 1000, base 1000 / 25 = 40, target 1,
      // maximum 20 / 2 = 10 (cap 250).
      {"no server buffer at 2000", "go wtime 2000", 1, 10, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM,
       TIME_USAGE_VARIED, true, ClockMemory{}, 2000},
      // 2001 / 2 - 3000 = -2000, raised to 1000: reserve 0.
      {"server buffer from 2001", "go wtime 2001", 0, 0, WHITE, RATE_OF_PLAY_NORMAL, TIME_BUFFER_MEDIUM,
       TIME_USAGE_VARIED, true, ClockMemory{}, 1000},
      {"movetime floor", "go movetime 100", 300, 300},
      {"movetime beats the clock", "go movetime 5000 wtime 1000", 5000, 5000},
      {"no clock", "go", NONE, NONE},
      {"depth only", "go depth 5", NONE, NONE},
      {"other side's clock only", "go btime 60000", NONE, NONE},
      {"increment without a clock", "go winc 5000", 0, 0},
      {"ponder falls back on the last clock", "go ponder", 0, 0},
      // A negative increment counts 0 instead of wrapping the budget to
      // 14750/14750.
      {"negative increment", "go wtime 60000 winc -5000", 1780, 11125},
      // A huge clock is computed without wrapping (not 74095934/213106963).
      {"huge clock", "go wtime 2000000000", 159995280, 499999750, WHITE, RATE_OF_PLAY_ULTRASLOW},
      // Both capped at a quarter of the clock above one second.
      {"huge clock and increment", "go wtime 2147483647 winc 2147483647", 536870661, 536870661},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_engine_records();
    side_to_move = c.side;
    settings.rate_of_play = c.rate;
    settings.emergency_time_buffer = c.buffer;
    settings.time_usage = c.usage;
    settings.server_buffer = c.server_buffer;
    clock_memory = c.clock;
    compute_time_budget(read_go_line(c.line));
    EXPECT_EQ(search_request.time_target, c.target);
    EXPECT_EQ(search_request.time_maximum, c.maximum);
    if (c.server_buffer) {
      EXPECT_EQ(clock_memory.ponder_own_time_ms, c.buffered_clock);
    }
  }
  side_to_move = WHITE;
}

TEST_F(GoCommand, ClockMemoryCarriesToTheNextGo) {
  settings.server_buffer = true;
  clock_memory = {61000, 800, 35, 1000};
  compute_time_budget(read_go_line("go wtime 60000 btime 70000"));
  EXPECT_EQ(clock_memory.prev_own_time_ms, 60000);    // before the server buffer
  EXPECT_EQ(clock_memory.ponder_own_time_ms, 45000);  // after it
  EXPECT_EQ(clock_memory.last_search_ms, 0);
  EXPECT_EQ(clock_memory.ponder_elapsed_ms, 0);

  // A ponder search without a clock runs on the clock of the last go.
  settings.server_buffer = false;
  compute_time_budget(read_go_line("go ponder"));
  EXPECT_EQ(clock_memory.prev_own_time_ms, 0);
  EXPECT_EQ(clock_memory.ponder_own_time_ms, 45000);
  EXPECT_EQ(search_request.time_target, 1180u);  // as for a clock of 45000
  EXPECT_EQ(search_request.time_maximum, 7375u);
}

TEST_F(GoCommand, FlagsAndTheEndOfASearch) {
  settings.tb_max_men = 5;
  prepare_search("go wtime 60000 btime 60000");
  EXPECT_EQ(search_request.time_target, 1780u);
  EXPECT_EQ(search_request.time_maximum, 11125u);
  EXPECT_FALSE(search_request.no_time_stop);
  EXPECT_FALSE(search_request.pondering);
  EXPECT_EQ(search_request.tb_men_usable, 5);
  EXPECT_TRUE(protocol_state.searching);
  EXPECT_FALSE(protocol_state.hold_bestmove);
  EXPECT_TRUE(finish_search_protocol());
  EXPECT_FALSE(protocol_state.searching);
  EXPECT_FALSE(protocol_state.bestmove_pending);

  // A held search: pending at its end, unless a stop cleared the hold.
  settings.tb_never = true;
  prepare_search("go ponder wtime 60000");
  EXPECT_TRUE(search_request.no_time_stop);
  EXPECT_TRUE(search_request.pondering);
  EXPECT_EQ(search_request.tb_men_usable, 0);  // "Never"
  EXPECT_TRUE(protocol_state.hold_bestmove);
  EXPECT_FALSE(finish_search_protocol());
  EXPECT_TRUE(protocol_state.bestmove_pending);

  prepare_search("go infinite");
  EXPECT_FALSE(protocol_state.bestmove_pending);
  EXPECT_TRUE(search_request.no_time_stop);
  EXPECT_FALSE(search_request.pondering);
  protocol_state.hold_bestmove = false;  // what "stop" does during the search
  EXPECT_TRUE(finish_search_protocol());
  EXPECT_FALSE(protocol_state.bestmove_pending);
}

TEST_F(GoCommand, RootScoreHistoryKeepsFiveNewestFirst) {
  for (std::int32_t s : {10, 20, 30}) update_root_score_history(s);
  EXPECT_EQ(root_score_history.count, 3);
  EXPECT_EQ(root_score_history.scores[0], 30);
  EXPECT_EQ(root_score_history.scores[2], 10);
  for (std::int32_t s : {40, 50, 60, 70}) update_root_score_history(s);
  EXPECT_EQ(root_score_history.count, 5);
  const std::int32_t expected[5] = {70, 60, 50, 40, 30};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(root_score_history.scores[i], expected[i]) << i;
}

struct ChoiceCase {
  const char* name;
  const char* fen;
  MaterialClass expected;
  const char* line = "go wtime 60000 btime 60000";
  std::int32_t tb_max_men = 0;
};

TEST_F(GoCommand, InstanceByMaterial) {
  const ChoiceCase cases[] = {
      {"rooks", "4k3/8/8/8/8/8/8/R3K3 w - -", MATERIAL_CLASS_ROOKS},
      {"a castling right left", "4k3/8/8/8/8/8/8/R3K3 w Q -", MATERIAL_CLASS_CASTLING},
      {"start position", START_POSITION_FEN, MATERIAL_CLASS_CASTLING},
      {"rooks and a knight", "4k3/8/8/8/8/8/8/RN2K3 w - -", MATERIAL_CLASS_ROOKS_KNIGHTS},
      {"rooks and a bishop", "4k3/8/8/8/8/8/8/R1B1K3 w - -", MATERIAL_CLASS_ROOKS_BISHOPS},
      {"rook, bishop, knight: five men, no tables", "4k3/8/8/8/8/8/8/RNB1K3 w - -", MATERIAL_CLASS_MIXED},
      {"rook, bishop, knight within the tables' reach", "4k3/8/8/8/8/8/8/RNB1K3 w - -", MATERIAL_CLASS_GENERAL,
       "go wtime 60000", 1},
      {"queens", "3qk3/pp6/8/8/8/8/PP6/3QK3 b - -", MATERIAL_CLASS_QUEENS},
      {"queen and knight: four men", "4k3/8/8/8/8/8/8/QN2K3 w - -", MATERIAL_CLASS_GENERAL},
      {"queen and rook: five men", "4k3/p7/8/8/8/8/8/Q2RK3 w - -", MATERIAL_CLASS_MIXED},
      {"pawns", "4k3/p7/8/8/8/8/P7/4K3 w - -", MATERIAL_CLASS_PAWNS},
      {"bishops", "4k3/8/5b2/8/8/8/8/2B1K3 w - -", MATERIAL_CLASS_BISHOPS},
      {"knights", "4k3/8/5n2/8/8/8/8/1N2K3 w - -", MATERIAL_CLASS_KNIGHTS},
      {"white bishop, black knight", "4kn2/p7/8/8/8/8/P7/2B1K3 w - -", MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS},
      {"white knight, black bishop", "4kb2/8/8/8/8/8/8/1N2K3 w - -", MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS},
      {"white bishop and knight, black knight", "4kn2/8/8/8/8/8/8/1NB1K3 w - -", MATERIAL_CLASS_MIXED},
      {"bishop and knight each", "4kbn1/8/8/8/8/8/8/1NB1K3 w - -", MATERIAL_CLASS_MIXED},
      {"no castling from the start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", MATERIAL_CLASS_MIXED},
      {"32 men with large tables", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", MATERIAL_CLASS_GENERAL,
       "go wtime 60000", 28},
      // Searches only the general instance can run.
      {"node limit", "4k3/8/8/8/8/8/8/R3K3 w - -", MATERIAL_CLASS_GENERAL, "go nodes 1000"},
      {"mate search", "4k3/8/8/8/8/8/8/R3K3 w - -", MATERIAL_CLASS_GENERAL, "go mate 3"},
      {"mate 0 is no mate search", "4k3/8/8/8/8/8/8/R3K3 w - -", MATERIAL_CLASS_ROOKS, "go mate 0"},
      {"analysis", "4k3/8/8/8/8/8/8/R3K3 w - -", MATERIAL_CLASS_GENERAL, "go infinite"},
      {"pondering is no analysis", "4k3/8/8/8/8/8/8/R3K3 w - -", MATERIAL_CLASS_ROOKS, "go infinite ponder"},
      {"depth only", "4k3/8/8/8/8/8/8/R3K3 w - -", MATERIAL_CLASS_ROOKS, "go depth 9"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_engine_records();
    settings.tb_max_men = c.tb_max_men;
    set_position_fen(c.fen);
    EXPECT_EQ(choose_instance(prepare_search(c.line)), c.expected);
  }
}

TEST_F(GoCommand, InstanceBySettingsAndHistory) {
  set_position_fen("4k3/8/8/8/8/8/8/R3K3 w - -");
  const auto choice = [] { return choose_instance(prepare_search("go wtime 60000")); };
  EXPECT_EQ(choice(), MATERIAL_CLASS_ROOKS);
  settings.multi_pv = 2;
  EXPECT_EQ(choice(), MATERIAL_CLASS_GENERAL);
  settings.multi_pv = 1;
  settings.cpu_usage = 99;
  EXPECT_EQ(choice(), MATERIAL_CLASS_GENERAL);
  settings.cpu_usage = 100;
  g_position.rule50 = 64;
  EXPECT_EQ(choice(), MATERIAL_CLASS_ROOKS);
  g_position.rule50 = 65;
  EXPECT_EQ(choice(), MATERIAL_CLASS_GENERAL);
  g_position.rule50 = 0;

  // Three large root scores running force the general instance; one
  // below the limit among the newest three does not.
  for (std::int32_t s : {450, -420}) update_root_score_history(s);
  EXPECT_EQ(choice(), MATERIAL_CLASS_ROOKS);  // only two so far
  update_root_score_history(400);
  EXPECT_EQ(choice(), MATERIAL_CLASS_GENERAL);
  for (int replaced = 0; replaced < 3; ++replaced) {
    const std::int32_t kept = root_score_history.scores[replaced];
    for (std::int32_t near : {399, -399}) {
      root_score_history.scores[replaced] = near;
      EXPECT_EQ(choice(), MATERIAL_CLASS_ROOKS) << replaced << " " << near;
    }
    root_score_history.scores[replaced] = kept;
  }
  root_score_history.scores[3] = 0;  // older entries do not count
  EXPECT_EQ(choice(), MATERIAL_CLASS_GENERAL);
}

// "Never" stops the probes of the search but not the tables' part in the
// choice of the instance.
TEST_F(GoCommand, NeverKeepsTheInstanceBound) {
  set_position_fen("4k3/8/8/8/8/8/8/RNB1K3 w - -");
  settings.tb_max_men = 1;
  settings.tb_never = true;
  EXPECT_EQ(choose_instance(prepare_search("go wtime 60000")), MATERIAL_CLASS_GENERAL);
  EXPECT_EQ(search_request.tb_men_usable, 0);
  settings.tb_never = false;
  EXPECT_EQ(choose_instance(prepare_search("go wtime 60000")), MATERIAL_CLASS_GENERAL);
  EXPECT_EQ(search_request.tb_men_usable, 1);
}

}  // namespace
