// Protocol output and the small texts of the info lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <string>

#include "core/protocol_output.h"
#include "output_capture.h"
#include "position/node_hook.h"
#include "position/position.h"
#include "search/protocol_text.h"

namespace {

using test::OutputCapture;

TEST(SendLine, FormatsOneLinePerWrite) {
  OutputCapture out;
  send_line("info depth %d\n", 7);
  send_line("info time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " %s\n", std::uint64_t{1}, std::uint64_t{1} << 40,
            std::uint64_t{18446744073709551615ULL}, "");
  send_line("uciok\n");
  ASSERT_EQ(out.writes().size(), 3u);
  EXPECT_EQ(out.writes()[0], "info depth 7\n");
  EXPECT_EQ(out.writes()[1], "info time 1 nodes 1099511627776 nps 18446744073709551615 \n");
  EXPECT_EQ(out.writes()[2], "uciok\n");
}

// A line that does not fit the buffer is cut, never overrun, and still ends
// in a line feed; one that just fits is left alone.
TEST(SendLine, LongLinesAreCutAndStillEndTheLine) {
  struct Case {
    std::size_t text_length;  // characters before the "\n"
    std::size_t sent_length;  // bytes written, "\n" included
  };
  for (const Case c : {Case{1022, 1023}, Case{1023, 1023}, Case{1024, 1023}, Case{50000, 1023}, Case{10, 11}}) {
    SCOPED_TRACE(c.text_length);
    OutputCapture out;
    const std::string pv(c.text_length, 'm');
    send_line("%s\n", pv.c_str());
    ASSERT_EQ(out.writes().size(), 1u);
    const std::string& line = out.writes()[0];
    EXPECT_EQ(line.size(), c.sent_length);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.substr(0, line.size() - 1), pv.substr(0, line.size() - 1));
  }
}

// The default sink writes straight to descriptor 1: the line is readable
// while the writer still runs, so nothing sits in a buffer.
TEST(SendLine, DefaultSinkWritesStandardOutputAtOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    send_line("readyok\n");
    sleep(5);  // killed long before
    _exit(0);
  }
  close(fds[1]);
  char buf[64] = {};
  std::size_t got = 0;
  while (got < 8) {
    const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  EXPECT_STREQ(buf, "readyok\n");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(fds[0]);
}

TEST(ProtocolText, CurrentMoveText) {
  EXPECT_STREQ(move_to_text_currmove(MOVE_NULL), "null");
  EXPECT_STREQ(move_to_text_currmove(make_move_word(E7, E8, MOVE_PROMOTE_QUEEN)), "e7e8q");
  EXPECT_STREQ(move_to_text_currmove(make_move_word(E7, E8, MOVE_PROMOTE_KNIGHT)), "e7e8n");
  EXPECT_STREQ(move_to_text_currmove(make_move_word(E7, E8, MOVE_PROMOTE_ROOK)), "e7e8r");
  EXPECT_STREQ(move_to_text_currmove(make_move_word(E2, E4)), "e2e4");
  EXPECT_STREQ(move_to_text_currmove(MOVE_WHITE_CASTLE_SHORT), "e1g1");
  EXPECT_STREQ(move_to_text_currmove(MOVE_NONE), "a1a1");
}

class WinPerMille : public ::testing::Test {
 protected:
  void TearDown() override { side_to_move = WHITE; }
};

TEST_F(WinPerMille, KnownValues) {
  struct Case {
    Colour side;
    std::int32_t cp;
    std::int32_t per_mille;
  };
  const Case cases[] = {
      {WHITE, 0, 500},    {WHITE, 50, 615},     {WHITE, 80, 685},   {WHITE, 81, 690},   {WHITE, 100, 789},
      {WHITE, 110, 850},  {WHITE, 123, 900},    {WHITE, 139, 950},  {WHITE, 200, 968},  {WHITE, 274, 999},
      {WHITE, 275, 1000}, {WHITE, 30999, 1000}, {WHITE, -100, 211}, {WHITE, -30999, 0}, {BLACK, 100, 211},
      {BLACK, -100, 789}, {BLACK, 0, 500},
  };
  for (const Case& c : cases) {
    side_to_move = c.side;
    EXPECT_EQ(win_per_mille(c.cp), c.per_mille) << "side " << c.side << " cp " << c.cp;
  }
}

// Only |cp| and which side is better count: the better side's figure is r
// for White and 1000 - r for Black, whoever is to move.
TEST_F(WinPerMille, DependsOnlyOnSizeAndBetterSide) {
  for (std::int32_t cp = 0; cp < 31000; cp += 7) {
    side_to_move = WHITE;
    const std::int32_t r = win_per_mille(cp);
    ASSERT_GE(r, 500);
    ASSERT_LE(r, 1000);
    EXPECT_EQ(win_per_mille(-cp), 1000 - r) << cp;
    side_to_move = BLACK;
    EXPECT_EQ(win_per_mille(-cp), r) << cp;
    EXPECT_EQ(win_per_mille(cp), 1000 - r) << cp;
  }
}

TEST(ReportedNodeCount, CountedMovesOverSeven) {
  struct Case {
    std::uint64_t blocks;
    std::int32_t countdown;
    std::uint64_t shown;
  };
  // A fresh go: 60 counted moves. A negative countdown is sign-extended.
  for (const Case c : {Case{1, NODE_COUNTDOWN_START, 8}, Case{1, NODE_BLOCK, 0}, Case{2, 0, 9362}, Case{1, -2, 4681},
                       Case{1000001, 32768, 4681142857}}) {
    node_blocks = c.blocks;
    node_countdown = c.countdown;
    EXPECT_EQ(reported_node_count(), c.shown) << c.blocks << " " << c.countdown;
  }
  node_blocks = 1;
  node_countdown = NODE_COUNTDOWN_START;
}

}  // namespace
