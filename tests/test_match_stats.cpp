// The match runner's clocks (what each move costs, when a flag falls, what
// the go line says) and its score arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "bench/match_stats.h"
#include "bench/players.h"

namespace {

using match::GameClock;
using match::TimeControl;

TEST(MatchClock, ReadsTimeControls) {
  const auto blitz = match::parse_time_control("10+0.1");
  ASSERT_TRUE(blitz);
  EXPECT_FALSE(blitz->fixed_movetime);
  EXPECT_DOUBLE_EQ(blitz->base_ms, 10000);
  EXPECT_DOUBLE_EQ(blitz->increment_ms, 100);
  const auto plain = match::parse_time_control("60");
  ASSERT_TRUE(plain);
  EXPECT_DOUBLE_EQ(plain->increment_ms, 0);
  const auto fixed = match::parse_time_control("movetime=200");
  ASSERT_TRUE(fixed);
  EXPECT_TRUE(fixed->fixed_movetime);
  EXPECT_DOUBLE_EQ(fixed->movetime_ms, 200);
  for (const char* bad : {"", "abc", "0+1", "-1+0", "10+x", "10+", "movetime=0", "movetime=", "10+0.1x"})
    EXPECT_FALSE(match::parse_time_control(bad)) << bad;
}

// Fischer clocks: the move's time comes off, then the increment goes on,
// unless the flag fell; the other side's clock never moves.
TEST(MatchClock, ChargesMovesAndFlags) {
  GameClock clock(TimeControl{false, 10000, 100, 0});
  EXPECT_EQ(clock.go_arguments(), "wtime 10000 btime 10000 winc 100 binc 100");
  auto c = clock.charge(WHITE, 300.4);
  EXPECT_DOUBLE_EQ(c.before_ms, 10000);
  EXPECT_DOUBLE_EQ(c.after_ms, 9699.6);
  EXPECT_FALSE(c.flag_fell);
  EXPECT_DOUBLE_EQ(clock.remaining_ms(WHITE), 9799.6);
  EXPECT_DOUBLE_EQ(clock.remaining_ms(BLACK), 10000);
  EXPECT_EQ(clock.go_arguments(), "wtime 9799 btime 10000 winc 100 binc 100");  // whole ms, rounded down
  EXPECT_EQ(clock.xboard_time_lines(BLACK), "time 1000\notim 979");
  EXPECT_DOUBLE_EQ(clock.hang_limit_ms(WHITE, 1000), 10799.6);

  // A move that takes exactly what is left still stands.
  c = clock.charge(BLACK, 10000);
  EXPECT_FALSE(c.flag_fell);
  EXPECT_DOUBLE_EQ(clock.remaining_ms(BLACK), 100);
  EXPECT_EQ(clock.go_arguments(), "wtime 9799 btime 100 winc 100 binc 100");
  c = clock.charge(BLACK, 350);
  EXPECT_TRUE(c.flag_fell);
  EXPECT_DOUBLE_EQ(c.overshoot_ms, 250);
  EXPECT_DOUBLE_EQ(clock.remaining_ms(BLACK), 0);
  EXPECT_EQ(clock.go_arguments(), "wtime 9799 btime 1 winc 100 binc 100");  // never 0: "no clock" to some
}

TEST(MatchClock, FixedMoveTimeKeepsNoClock) {
  GameClock clock(TimeControl{true, 0, 0, 200});
  EXPECT_EQ(clock.go_arguments(), "movetime 200");
  const auto c = clock.charge(WHITE, 5000);
  EXPECT_FALSE(c.flag_fell);
  EXPECT_DOUBLE_EQ(clock.hang_limit_ms(WHITE, 1000), 1200);
}

TEST(MatchScore, TrinomialErrorBars) {
  struct Case {
    int w, d, l;
    double score, margin, elo;
  } cases[] = {
      {10, 0, 10, 0.5, 1.96 * 0.5 / std::sqrt(20.0), 0},
      {0, 12, 0, 0.5, 0, 0},
      // Points 1, 1, 1, 1/2: mean 0.875, variance 0.046875 per game.
      {3, 1, 0, 0.875, 1.96 * std::sqrt(0.046875 / 4), -400 * std::log10(1 / 0.875 - 1)},
      {1, 2, 1, 0.5, 1.96 * std::sqrt(0.125 / 4), 0},
  };
  for (const Case& c : cases) {
    const auto e = match::estimate_score(c.w, c.d, c.l);
    EXPECT_EQ(e.games, c.w + c.d + c.l);
    EXPECT_NEAR(e.score, c.score, 1e-12) << c.w << "/" << c.d << "/" << c.l;
    EXPECT_NEAR(e.margin, c.margin, 1e-12) << c.w << "/" << c.d << "/" << c.l;
    EXPECT_NEAR(e.elo, c.elo, 1e-9) << c.w << "/" << c.d << "/" << c.l;
    EXPECT_LE(e.elo_low, e.elo);
    EXPECT_GE(e.elo_high, e.elo);
  }
  EXPECT_NEAR(match::elo_from_score(0.75), 190.848, 1e-3);
  EXPECT_TRUE(std::isinf(match::elo_from_score(0)) && match::elo_from_score(0) < 0);
  // A clean sweep: no spread, an unbounded difference.
  const auto sweep = match::estimate_score(5, 0, 0);
  EXPECT_EQ(sweep.margin, 0);
  EXPECT_TRUE(std::isinf(sweep.elo) && sweep.elo > 0);
  // The lower bound reaches 0 points: no finite lower difference.
  const auto few = match::estimate_score(1, 0, 1);
  EXPECT_TRUE(std::isinf(few.elo_low));
  EXPECT_EQ(match::estimate_score(0, 0, 0).games, 0);
}

}  // namespace

namespace {

// A line past the engine's input size starts from the last capture or pawn
// move, with the counters of that position.
TEST(MatchPositionLine, StartsAfterTheLastIrreversibleMoveWhenTooLong) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f3g1", "c6b8"};
  EXPECT_EQ(match::uci_position_line(start, {}), "position startpos");
  EXPECT_EQ(match::uci_position_line(start, moves), "position startpos moves e2e4 e7e5 g1f3 b8c6 f3g1 c6b8");
  EXPECT_EQ(match::uci_position_line("4k3/8/8/8/8/8/8/4K2R w K - 0 1", {"h1h2"}),
            "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves h1h2");
  EXPECT_EQ(match::uci_position_line(start, moves, 40),
            "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2 moves g1f3 b8c6 f3g1 c6b8");
  const std::vector<std::string> ending = {"e2e4", "e7e5"};
  EXPECT_EQ(match::uci_position_line(start, ending, 20),
            "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
}

}  // namespace
