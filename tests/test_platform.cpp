// The operating-system layer: the input line reader on a real pipe, and the
// process priority.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/platform.h"

namespace {

constexpr std::size_t LONGEST = 8191;

// A pipe whose read end feeds a LineReader.
class ReaderPipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close_writer();
    close(fds_[0]);
  }
  void write_bytes(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  int read_end() const { return fds_[0]; }

  // Every line up to the end of input.
  static std::vector<std::string> drain(LineReader& reader) {
    std::vector<std::string> lines;
    char buf[8192];
    for (long n; (n = reader.read_line(buf, sizeof buf)) >= 0;) lines.emplace_back(buf, static_cast<std::size_t>(n));
    return lines;
  }

 private:
  int fds_[2] = {-1, -1};
};

struct LinesCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

TEST_F(ReaderPipe, SplitsInputIntoLines) {
  const std::string x8191(8191, 'x');
  const std::vector<LinesCase> cases = {
      {"plain", "uci\nisready\n", {"uci", "isready"}},
      {"CR LF loses the CR", "a\r\nb c \r\n", {"a", "b c "}},
      {"only one CR goes", "a\r\r\n", {"a\r"}},
      {"empty lines stay", "\n\nx\n", {"", "", "x"}},
      {"unterminated last line", "uci\nquit", {"uci", "quit"}},
      {"unterminated with CR", "quit\r", {"quit"}},
      {"no input at all", "", {}},
      {"zero byte kept in the line", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"over-long line in pieces", std::string(10000, 'x') + "\nuci\n", {x8191, std::string(1809, 'x'), "uci"}},
      {"longest whole line", x8191 + "\r\nuci\n", {x8191, "uci"}},
      {"one over the longest", x8191 + "y\n", {x8191, "y"}},
      {"two full pieces, no empty third", x8191 + x8191 + "\n", {x8191, x8191}},
      {"over-long unterminated", x8191 + "tail", {x8191, "tail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    close(fds[1]);
    LineReader reader(fds[0], LONGEST);
    EXPECT_EQ(drain(reader), c.lines);
    close(fds[0]);
  }
}

// A search polls with line_ready: a partial line must not make it wait, and
// must not be handed out before its line feed.
TEST_F(ReaderPipe, PartialLineNeverBlocksThePoll) {
  LineReader reader(read_end(), LONGEST);
  EXPECT_FALSE(reader.line_ready());
  write_bytes("sto");
  EXPECT_FALSE(reader.line_ready());
  EXPECT_FALSE(reader.line_ready());
  write_bytes("p\nisready\n");
  EXPECT_TRUE(reader.line_ready());
  char buf[8192];
  EXPECT_EQ(reader.read_line(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "stop");
  EXPECT_TRUE(reader.line_ready());  // the second line is already buffered
  EXPECT_EQ(reader.read_line(buf, sizeof buf), 7);
  EXPECT_FALSE(reader.line_ready());
  EXPECT_FALSE(reader.ended());
}

// A closed input counts as ready, so that the poll hands control to the
// command loop, which then runs the unterminated rest and sees the end.
TEST_F(ReaderPipe, EndOfInputIsReportedToThePoll) {
  LineReader reader(read_end(), LONGEST);
  write_bytes("go depth 2");
  EXPECT_FALSE(reader.line_ready());
  close_writer();
  EXPECT_TRUE(reader.line_ready());
  char buf[8192];
  EXPECT_EQ(reader.read_line(buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "go depth 2");
  EXPECT_TRUE(reader.line_ready());
  EXPECT_EQ(reader.read_line(buf, sizeof buf), -1);
  EXPECT_EQ(reader.read_line(buf, sizeof buf), -1);
}

TEST_F(ReaderPipe, ReadLineWaitsForTheLineFeed) {
  LineReader reader(read_end(), LONGEST);
  std::thread writer([this] {
    write_bytes("posi");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    write_bytes("tion startpos\n");
  });
  char buf[8192];
  EXPECT_EQ(reader.read_line(buf, sizeof buf), 17);
  EXPECT_STREQ(buf, "position startpos");
  writer.join();
}

TEST_F(ReaderPipe, SmallerBufferTakesShorterPieces) {
  LineReader reader(read_end(), LONGEST);
  write_bytes("abcdefghi\nxy\n");
  close_writer();
  char buf[5];
  std::vector<std::string> pieces;
  for (long n; (n = reader.read_line(buf, sizeof buf)) >= 0;) pieces.emplace_back(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "efgh", "i", "xy"}));
}

// Run in a child process: an unprivileged process can lower its priority
// but not raise it again, and the test process must keep its own.
TEST(ProcessPriority, LowIsNiceTenAndARefusalIsReported) {
  errno = 0;
  if (getpriority(PRIO_PROCESS, 0) > 10) GTEST_SKIP() << "the tests already run below nice 10";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    if (!set_process_priority(ProcessPriority::BELOW_NORMAL)) code |= 1;
    errno = 0;
    if (getpriority(PRIO_PROCESS, 0) != 10) code |= 2;
    // Back to 0 only succeeds with the privilege to raise priority; the
    // result must say which happened.
    const bool raised = set_process_priority(ProcessPriority::NORMAL);
    if (raised != (getpriority(PRIO_PROCESS, 0) == 0)) code |= 4;
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 1: refused; 2: not nice 10; 4: result disagrees with the outcome";
}

}  // namespace

// Large tables start on a large page, take any size (rounded up inside),
// and an impossible size is refused, also near the end of the size range.
TEST(LargeAllocation, AlignedUsableAndRefusedWhenImpossible) {
  constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
  for (std::size_t bytes : {std::size_t{1}, LARGE_PAGE + 48, 3 * LARGE_PAGE}) {
    auto* memory = static_cast<unsigned char*>(platform_alloc_large(bytes));
    ASSERT_NE(memory, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % LARGE_PAGE, 0u);
    memory[0] = 1;
    memory[bytes - 1] = 2;
    platform_free_large(memory);
  }
  EXPECT_EQ(platform_alloc_large(SIZE_MAX), nullptr);
  EXPECT_EQ(platform_alloc_large(SIZE_MAX / 2), nullptr);
  platform_free_large(nullptr);
}
