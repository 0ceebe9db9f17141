// The pipe driver against a small helper program: lines both ways, reply
// times, the end of input, exit statuses, and the timeouts that kill a hung
// child.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>

#include "uci_pipe.h"

namespace {

using test::UciPipe;

bool process_gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

TEST(UciPipe, LinesGoBothWays) {
  UciPipe helper(VANTOR_PIPE_HELPER);
  ASSERT_TRUE(helper.running());
  helper.write_line("echo hello");
  EXPECT_EQ(helper.read_line(), "hello");
  // A CR LF line reaches the program without its CR.
  helper.write_raw("echo crlf\r\n");
  EXPECT_EQ(helper.read_line(), "crlf");
  helper.write_line("x");
  helper.write_line("echo two");
  const auto lines = helper.read_until("two");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{"got 1", "two"}));
  helper.write_line("exit 3");
  EXPECT_EQ(helper.wait_exit(), 3);
}

TEST(UciPipe, TimesTheReply) {
  UciPipe helper(VANTOR_PIPE_HELPER);
  helper.write_line("sleep 150");
  EXPECT_EQ(helper.read_line(), "slept");
  EXPECT_GE(helper.last_reply_ms(), 150.0);
  EXPECT_LT(helper.last_reply_ms(), 2000.0);
  EXPECT_TRUE(helper.silent_for(50));
}

// The helper reads as the engine will: an over-long line in pieces, and the
// unterminated last line before the end.
TEST(UciPipe, LongLinesAndClosedInput) {
  UciPipe helper(VANTOR_PIPE_HELPER);
  helper.write_line(std::string(10000, 'x'));
  EXPECT_EQ(helper.read_line(), "got 8191");
  EXPECT_EQ(helper.read_line(), "got 1809");
  helper.write_raw("echo tail");
  EXPECT_TRUE(helper.silent_for(100));  // no line feed yet: nothing runs
  helper.close_input();
  EXPECT_EQ(helper.read_line(), "tail");
  EXPECT_EQ(helper.read_line(), "end");
  EXPECT_EQ(helper.wait_exit(), 0);
  EXPECT_EQ(helper.read_line(), std::nullopt);  // output ended, no failure
}

// While the helper is busy it polls its input: a line that arrives in two
// parts is served once whole, and the partial first part stalls nothing.
TEST(UciPipe, BusyProgramServesLinesAsTheyComplete) {
  UciPipe helper(VANTOR_PIPE_HELPER);
  helper.write_line("spin 800");
  helper.write_raw("sto");
  EXPECT_TRUE(helper.silent_for(100));
  helper.write_raw("p\n");
  EXPECT_EQ(helper.read_line(), "during: stop");
  EXPECT_LT(helper.last_reply_ms(), 500.0);
  EXPECT_EQ(helper.read_line(), "spun");
}

TEST(UciPipe, ReadTimeoutFailsAndKillsTheChild) {
  UciPipe helper(VANTOR_PIPE_HELPER);
  const pid_t pid = helper.pid();
  helper.write_line("hang");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(helper.read_line(100), std::nullopt), "no line from");
  EXPECT_FALSE(helper.running());
  EXPECT_TRUE(process_gone(pid));
}

TEST(UciPipe, ExitTimeoutFailsAndKillsTheChild) {
  UciPipe helper(VANTOR_PIPE_HELPER);
  const pid_t pid = helper.pid();
  helper.write_line("hang");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(helper.wait_exit(100), std::nullopt), "did not exit");
  EXPECT_TRUE(process_gone(pid));
}

TEST(UciPipe, WritingToADeadChildFailsTheTest) {
  UciPipe helper(VANTOR_PIPE_HELPER);
  helper.write_line("exit 0");
  EXPECT_EQ(helper.wait_exit(), 0);
  EXPECT_NONFATAL_FAILURE(helper.write_line("echo nobody"), "cannot write");
}

TEST(UciPipe, MissingProgramFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(UciPipe missing("/nonexistent/program"), "cannot start");
}

}  // namespace
