// timing [--engine "PROGRAM ARGS"] [--positions K]
//
// Runs the engine's "tt" benchmark through a pipe in a fresh temporary
// directory, as a controller would, and reads back what it printed and
// logged. With K below 67 (all by default) it sends "quit" after the K-th
// best move. Prints one line per position, "INDEX MS NODES NPS" (the time
// the engine logged for it, or for a shortened run the time of its final
// line; the nodes and speed of its final "info time" line), then
// "total MS avg S.mmm slowest INDEX MS median_nps N", and last
// "tt K TOTAL" with TOTAL the sum of the final lines' node counts: the
// whole engine's regression signature, the same on every run of a fresh
// process with default options, since no time limit applies. Exit 1 when
// the engine fails (ends early, stays silent for two minutes, or its
// output is not what the benchmark prints).
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/child_process.h"

namespace {

namespace fs = std::filesystem;
using proc::ChildProcess;

constexpr int POSITIONS = 67;
constexpr int SILENCE_LIMIT_MS = 120000;

int refuse(const char* what) {
  std::fprintf(stderr, "timing: %s\n", what);
  return 2;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "timing: %s\n", what.c_str());
  return 1;
}

struct Searched {
  std::uint64_t ms = 0;
  std::uint64_t nodes = 0;
  std::uint64_t nps = 0;
  int final_lines = 0;
};

// The value after the word in an "info" line, if the word is there.
bool value_after(const std::string& line, const char* word, std::uint64_t& value) {
  std::istringstream words(line);
  for (std::string w; words >> w;) {
    if (w == word) return static_cast<bool>(words >> value);
  }
  return false;
}

// The logged times, "S.mmm FEN" per line, up to the blank line.
std::vector<std::uint64_t> logged_times(const fs::path& log) {
  std::vector<std::uint64_t> times;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line) && !line.empty();) {
    unsigned long long seconds = 0;
    unsigned ms = 0;
    if (std::sscanf(line.c_str(), "%llu.%3u", &seconds, &ms) != 2) break;
    times.push_back(seconds * 1000 + ms);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  std::string engine = VANTOR_ENGINE;
  int positions = POSITIONS;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--engine" && i + 1 < argc) {
      engine = argv[++i];
    } else if (arg == "--positions" && i + 1 < argc) {
      char* end = nullptr;
      const long k = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || k < 1 || k > POSITIONS) return refuse("--positions takes a whole number from 1 to 67");
      positions = static_cast<int>(k);
    } else {
      return refuse("usage: timing [--engine \"PROGRAM ARGS\"] [--positions K]");
    }
  }
  std::vector<std::string> words = proc::split_command(engine);
  if (words.empty()) return refuse("--engine names no program");

  // The benchmark writes its two files into the working directory: a
  // fresh one, removed afterwards, keeps runs apart.
  std::string pattern = (fs::temp_directory_path() / "vantor-timing-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return fail("cannot make a temporary directory");
  const fs::path dir = pattern;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{dir};
  const fs::path start_dir = fs::current_path();
  if (words[0].find('/') != std::string::npos) words[0] = fs::absolute(words[0]).string();
  fs::current_path(dir);

  ChildProcess child;
  std::string error;
  const std::string program = words[0];
  if (!child.start(program, words, error)) return fail(error);
  fs::current_path(start_dir);
  if (!child.write_line("tt", error)) return fail(error);

  std::vector<Searched> searched;
  Searched current;
  bool finished = false;
  while (!finished) {
    std::string line;
    const auto got = child.read_line(line, SILENCE_LIMIT_MS);
    if (got == ChildProcess::Read::TIMEOUT) return fail("no output for two minutes");
    if (got == ChildProcess::Read::END) return fail("the engine ended before the benchmark did");
    if (line.starts_with("info time ")) {
      ++current.final_lines;
      if (!value_after(line, "time", current.ms) || !value_after(line, "nodes", current.nodes) ||
          !value_after(line, "nps", current.nps)) {
        return fail("unreadable final line: " + line);
      }
    } else if (line.starts_with("bestmove")) {
      if (current.final_lines != 1) return fail("a search without exactly one final line");
      searched.push_back(current);
      current = Searched();
      if (static_cast<int>(searched.size()) == positions && positions < POSITIONS) {
        child.write_line("quit", error);
        finished = true;
      }
    } else if (line == "timing tests finished") {
      if (static_cast<int>(searched.size()) != POSITIONS) return fail("the benchmark ended early");
      child.write_line("quit", error);
      finished = true;
    }
  }
  const auto status = child.wait_exit(10000);
  if (!status || *status != 0) return fail("the engine did not end with status 0 after quit");

  if (positions == POSITIONS) {
    const auto times = logged_times(dir / "timing_log.txt");
    if (static_cast<int>(times.size()) != POSITIONS) return fail("timing_log.txt does not hold 67 times");
    for (int i = 0; i < POSITIONS; ++i) searched[i].ms = times[i];
  }
  std::uint64_t total_ms = 0, total_nodes = 0;
  int slowest = 0;
  std::vector<std::uint64_t> speeds;
  for (int i = 0; i < positions; ++i) {
    const Searched& s = searched[i];
    std::printf("%d %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", i + 1, s.ms, s.nodes, s.nps);
    total_ms += s.ms;
    total_nodes += s.nodes;
    if (s.ms > searched[slowest].ms) slowest = i;
    speeds.push_back(s.nps);
  }
  std::sort(speeds.begin(), speeds.end());
  const std::uint64_t median =
      speeds.size() % 2 ? speeds[speeds.size() / 2] : (speeds[speeds.size() / 2 - 1] + speeds[speeds.size() / 2]) / 2;
  const std::uint64_t average = total_ms / static_cast<std::uint64_t>(positions);
  std::printf("total %" PRIu64 " avg %" PRIu64 ".%03" PRIu64 " slowest %d %" PRIu64 " median_nps %" PRIu64 "\n",
              total_ms, average / 1000, average % 1000, slowest + 1, searched[slowest].ms, median);
  std::printf("tt %d %" PRIu64 "\n", positions, total_nodes);
  return 0;
}
