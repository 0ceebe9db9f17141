// The "tt" benchmark: its positions, the two files' formats, and the whole
// command through the pipe in a fresh working directory (each search
// stopped once it has shown both variations, so that all 67 run in
// seconds), with stop, quit, isready and refused files around it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_records.h"
#include "frontend/timing_test.h"
#include "position/position.h"
#include "position/position_check.h"
#include "position/position_command.h"
#include "uci_pipe.h"

namespace {

namespace fs = std::filesystem;
using test::SLOW;
using test::UciPipe;

// The field of a FEN: 0 placement, 1 side to move, 2 castling, 3 en passant.
std::string fen_field(const char* fen, int index) {
  std::istringstream words(fen);
  std::string word;
  for (int i = 0; i <= index; ++i) words >> word;
  return word;
}

TEST(TimingTestPositions, CountValidityAndFields) {
  int black = 0;
  int with_castling = 0;
  for (int i = 0; i < TIMING_TEST_POSITION_COUNT; ++i) {
    const char* fen = TIMING_TEST_POSITIONS[i];
    SCOPED_TRACE(testing::Message() << "position " << i + 1 << ": " << fen);
    std::istringstream words(fen);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    EXPECT_EQ(fields.size(), 4u) << "placement, side, castling and en passant only";
    set_position_from_command(std::string("position fen ") + fen);
    EXPECT_TRUE(position_is_valid());
    if (fen_field(fen, 1) == "b") ++black;
    if (fen_field(fen, 2) != "-") {
      ++with_castling;
      EXPECT_EQ(i + 1, 56);
      EXPECT_EQ(fen_field(fen, 2), "k");
    }
  }
  EXPECT_EQ(black, 32);
  EXPECT_EQ(with_castling, 1);
  // The ends and the shortest entry, as the log's layout cases use them.
  EXPECT_STREQ(TIMING_TEST_POSITIONS[0], "4r3/1b2rp1k/1p1q1bpp/pP1p3P/P1pP4/4PB2/2Q2PP1/2R1RNK1 w - -");
  EXPECT_STREQ(TIMING_TEST_POSITIONS[39], "2b5/8/p7/7P/2P5/1nk5/4B3/4K3 b - -");
  EXPECT_STREQ(TIMING_TEST_POSITIONS[66], "r4r1k/pp4qp/3N1bp1/n2n1p2/8/B1P2NQ1/bP1R1PPP/2KB3R w - -");
}

// What a write into a temporary file left there.
template <typename Write>
std::string written(Write write) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return "";
  write(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

TEST(TimingTestFiles, LogLineLayout) {
  const std::string p1 = TIMING_TEST_POSITIONS[0];    // 59 characters: no padding
  const std::string p40 = TIMING_TEST_POSITIONS[39];  // 34 characters: 16 blanks
  ASSERT_EQ(p1.size(), 59u);
  ASSERT_EQ(p40.size(), 34u);
  const struct {
    std::uint32_t ms;
    const char* fen;
    std::string expected;
  } cases[] = {
      {1234, p1.c_str(), "1.234 " + p1 + "\n"},
      {5, p40.c_str(), "0.005 " + std::string(16, ' ') + p40 + "\n"},
      {0, p40.c_str(), "0.000 " + std::string(16, ' ') + p40 + "\n"},
      {61000, p1.c_str(), "61.000 " + p1 + "\n"},
      {999, "8/8/8/8/8/8/8/K6k w - -", "0.999 " + std::string(27, ' ') + "8/8/8/8/8/8/8/K6k w - -\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(written([&](std::FILE* f) { write_timing_line(f, c.ms, c.fen); }), c.expected);
  }
}

TEST(TimingTestFiles, SummaryAverageTruncates) {
  const struct {
    std::int32_t count;
    std::int32_t total_ms;
    const char* expected;
  } cases[] = {
      {67, 67000, "\nct: 67 avg: 1.000\n\n"}, {67, 67 * 1234, "\nct: 67 avg: 1.234\n\n"},
      {67, 66, "\nct: 67 avg: 0.000\n\n"},    {67, 67 * 5 + 66, "\nct: 67 avg: 0.005\n\n"},
      {1, 12345, "\nct: 1 avg: 12.345\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total_ms);
    EXPECT_EQ(written([&](std::FILE* f) { write_timing_summary(f, c.count, c.total_ms); }), c.expected);
  }
}

// A fresh working directory for the engine, removed afterwards. The test
// process itself moves into it, so that the child starts there.
class WorkingDirectory {
 public:
  WorkingDirectory() : old_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "vantor-tt-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary directory";
      return;
    }
    path_ = pattern;
    fs::current_path(path_);
  }
  ~WorkingDirectory() {
    fs::current_path(old_);
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  std::string read(const char* name) const {
    std::ifstream in(path_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path old_;
  fs::path path_;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One search of the test, as its lines came: whether it showed both
// variations, and its best move.
struct TimedSearch {
  bool multipv1 = false;
  bool multipv2 = false;
  int final_lines = 0;  // "info time ... nodes ..."
};

// Reads the test's searches one after the other, stopping each once it
// has shown both variations, until `searches` best moves have come.
// `on_search` runs after each best move with its index (1-based).
template <typename OnSearch>
std::vector<TimedSearch> run_searches(UciPipe& engine, int searches, OnSearch on_search) {
  std::vector<TimedSearch> done;
  TimedSearch current;
  bool stopped = false;
  while (static_cast<int>(done.size()) < searches) {
    const auto line = engine.read_line(30000 * SLOW);
    if (!line) break;
    if (line->starts_with("info multipv 1 ")) current.multipv1 = true;
    if (line->starts_with("info multipv 2 ")) current.multipv2 = true;
    if (current.multipv1 && current.multipv2 && !stopped) {
      engine.write_line("stop");
      stopped = true;
    }
    if (line->starts_with("info time ")) ++current.final_lines;
    if (line->starts_with("bestmove")) {
      done.push_back(current);
      current = TimedSearch();
      stopped = false;
      on_search(static_cast<int>(done.size()));
    }
  }
  return done;
}

TEST(TimingTestCommand, SixtySevenSearchesAndBothFiles) {
  WorkingDirectory dir;
  UciPipe engine(VANTOR_ENGINE);
  engine.write_line("tt");
  const auto first = engine.read_line(5000 * SLOW);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, "info displaying 2 variations");

  bool ready_answered = false;
  const auto searches = run_searches(engine, TIMING_TEST_POSITION_COUNT, [&](int index) {
    // Asked between searches or inside one: answered either way.
    if (index == 10) engine.write_line("isready");
  });
  ASSERT_EQ(searches.size(), static_cast<std::size_t>(TIMING_TEST_POSITION_COUNT));
  for (std::size_t i = 0; i < searches.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "search " << i + 1);
    EXPECT_TRUE(searches[i].multipv1);
    EXPECT_TRUE(searches[i].multipv2);
    EXPECT_EQ(searches[i].final_lines, 1);
  }
  const auto tail = engine.read_until("timing tests finished", 10000 * SLOW);
  ASSERT_TRUE(tail.has_value());
  for (const auto& line : engine.transcript()) ready_answered = ready_answered || line == "readyok";
  EXPECT_TRUE(ready_answered);

  // MultiPV stays 2 for the searches after the test.
  engine.write_line("position startpos");
  engine.write_line("go depth 3");
  const auto after = engine.read_until("bestmove", 20000 * SLOW);
  ASSERT_TRUE(after.has_value());
  bool second_variation = false;
  for (const auto& line : *after) second_variation = second_variation || line.starts_with("info multipv 2 ");
  EXPECT_TRUE(second_variation);
  engine.write_line("quit");
  EXPECT_EQ(engine.wait_exit(5000 * SLOW), 0);

  const auto log = lines_of(dir.read(TIMING_LOG_FILE));
  ASSERT_EQ(log.size(), static_cast<std::size_t>(TIMING_TEST_POSITION_COUNT + 3));
  const std::regex time_line(R"(([0-9]+)\.([0-9]{3}) (.*))");
  long long total_ms = 0;
  for (int i = 0; i < TIMING_TEST_POSITION_COUNT; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(log[i], m, time_line)) << log[i];
    total_ms += std::stoll(m[1]) * 1000 + std::stoll(m[2]);
    const std::string fen = TIMING_TEST_POSITIONS[i];
    const std::string padding = fen.size() < 50 ? std::string(50 - fen.size(), ' ') : "";
    EXPECT_EQ(m[3].str(), padding + fen) << "line " << i + 1;
  }
  const long long average = total_ms / TIMING_TEST_POSITION_COUNT;
  char summary[64];
  std::snprintf(summary, sizeof summary, "ct: 67 avg: %lld.%03lld", average / 1000, average % 1000);
  EXPECT_EQ(log[67], "");
  EXPECT_EQ(log[68], summary);
  EXPECT_EQ(log[69], "");
  EXPECT_EQ(dir.read(TIMING_SUMMARY_FILE), std::string("\n") + summary + "\n\n");
  const std::string whole_log = dir.read(TIMING_LOG_FILE);
  EXPECT_TRUE(whole_log.ends_with(dir.read(TIMING_SUMMARY_FILE)));
}

TEST(TimingTestCommand, QuitEndsTheTestWithTheFilesIncomplete) {
  WorkingDirectory dir;
  UciPipe engine(VANTOR_ENGINE);
  engine.write_line("tt");
  run_searches(engine, 2, [&](int index) {
    if (index == 2) engine.write_line("quit");
  });
  EXPECT_EQ(engine.wait_exit(5000 * SLOW), 0);
  for (const auto& line : engine.transcript()) EXPECT_NE(line, "timing tests finished");
  // Every finished position is in the log at once; nothing after it.
  const auto log = lines_of(dir.read(TIMING_LOG_FILE));
  EXPECT_GE(log.size(), 2u);
  EXPECT_LE(log.size(), 3u);
  for (const auto& line : log) EXPECT_EQ(line.find("ct:"), std::string::npos);
  EXPECT_EQ(dir.read(TIMING_SUMMARY_FILE), "");
}

TEST(TimingTestCommand, IgnoredDuringASearch) {
  WorkingDirectory dir;
  UciPipe engine(VANTOR_ENGINE);
  engine.write_line("go infinite");
  engine.write_line("tt");
  usleep(200 * 1000);
  engine.write_line("stop");
  const auto reply = engine.read_until("bestmove", 5000 * SLOW);
  ASSERT_TRUE(reply.has_value());
  // A nested test would have printed, and started a second search.
  EXPECT_TRUE(engine.silent_for(500));
  engine.write_line("quit");
  EXPECT_EQ(engine.wait_exit(5000 * SLOW), 0);
  int best_moves = 0;
  for (const auto& line : engine.transcript()) {
    EXPECT_NE(line, "info displaying 2 variations");
    if (line.starts_with("bestmove")) ++best_moves;
  }
  EXPECT_EQ(best_moves, 1);
  EXPECT_FALSE(fs::exists(dir.path() / TIMING_LOG_FILE));
  EXPECT_FALSE(fs::exists(dir.path() / TIMING_SUMMARY_FILE));
}

// Files that cannot be written are named before the first search, and the
// searches run as usual. A directory in a file's place refuses even a
// privileged user; a read-only directory refuses the others.
TEST(TimingTestCommand, UnwritableFilesAreReported) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only directory" : "directories in the files' places");
    if (read_only && geteuid() == 0) continue;  // permissions do not hold for root
    WorkingDirectory dir;
    if (read_only) {
      fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    } else {
      fs::create_directory(dir.path() / TIMING_LOG_FILE);
      fs::create_directory(dir.path() / TIMING_SUMMARY_FILE);
    }
    UciPipe engine(VANTOR_ENGINE);
    engine.write_line("tt");
    const std::vector<std::string> expected = {
        "info string cannot write timing_log.txt",
        "info string cannot write timing_summary.txt",
        "info displaying 2 variations",
    };
    for (const auto& e : expected) {
      const auto line = engine.read_line(5000 * SLOW);
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(*line, e);
    }
    const auto searches = run_searches(engine, 1, [&](int) { engine.write_line("quit"); });
    EXPECT_EQ(searches.size(), 1u);
    EXPECT_EQ(engine.wait_exit(5000 * SLOW), 0);
  }
}

}  // namespace
