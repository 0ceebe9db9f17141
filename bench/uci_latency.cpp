// uci_latency [--engine "PROGRAM ARGS"] [--tries N] [--seed N]
//
// The engine's reply times through a pipe, N tries each (200 by default):
//   - "isready" sent during an infinite search, to "readyok";
//   - "stop" sent during an infinite search, to "bestmove";
//   - "go movetime 1000" from the start position, to "bestmove";
//   - "go wtime W btime B [winc I binc I] [movestogo G]" with random clocks,
//     to "bestmove", against the time_maximum the engine's own budget gives
//     that line (computed here with the engine's code, after "ucinewgame");
//   - "go wtime 500 btime 500", to "bestmove";
// and the time of one node block (32,768 counted moves), from the speed of
// the movetime searches. Each figure: median and maximum (the movetime one
// also its minimum), with its bound. The last line is the number of tries
// outside their bounds.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_records.h"
#include "eval/engine_tables.h"
#include "frontend/go_command.h"
#include "frontend/time_budget.h"
#include "match_stats.h"
#include "position/node_hook.h"
#include "position/position_command.h"
#include "tests/child_process.h"

namespace {

using proc::ChildProcess;
using Clock = ChildProcess::Clock;

constexpr double REPLY_BOUND_MS = 200;
constexpr double MOVETIME_LOW_MS = 200, MOVETIME_HIGH_MS = 1200;
constexpr int DISPLAY_DIVISOR = 7;  // displayed nodes are counted moves / 7

const char* const POSITIONS[] = {
    "position startpos",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1",
};

int refuse(const char* what) {
  std::fprintf(stderr, "uci_latency: %s\n", what);
  std::fprintf(stderr, "usage: uci_latency [--engine \"PROGRAM ARGS\"] [--tries N] [--seed N]\n");
  return 2;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figure {
  std::vector<double> values;
  double median() {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
  double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
  double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
};

class Engine {
 public:
  explicit Engine(const std::vector<std::string>& command) {
    std::string error;
    const std::vector<std::string> args(command.begin() + 1, command.end());
    if (!child_.start(command[0], args, error)) {
      std::fprintf(stderr, "uci_latency: cannot start %s: %s\n", command[0].c_str(), error.c_str());
      std::exit(2);
    }
  }
  void send(const std::string& line) {
    std::string error;
    if (!child_.write_line(line, error)) fail("cannot write: " + error);
  }
  // Reads until a line starting with prefix; returns the time from the
  // last write to that line. Keeps the last "info time" line seen.
  double wait_for(const char* prefix, int timeout_ms = 30000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (;;) {
      switch (child_.read_line(line, deadline)) {
        case ChildProcess::Read::LINE: break;
        case ChildProcess::Read::TIMEOUT: fail(std::string("no \"") + prefix + "\" in time");
        case ChildProcess::Read::END: fail(std::string("output ended before \"") + prefix + "\"");
      }
      if (line.starts_with("info time ")) last_time_line_ = line;
      if (line.starts_with(prefix)) return ms_between(child_.last_write(), child_.last_read());
    }
  }
  const std::string& last_time_line() const { return last_time_line_; }
  void quit() {
    send("quit");
    child_.wait_exit(5000);
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "uci_latency: %s\n", what.c_str());
    child_.kill_child();
    std::exit(1);
  }
  ChildProcess child_;
  std::string last_time_line_;
};

// The time_maximum the engine's budget gives a go line right after
// "ucinewgame" (no lost time), for the side to move of the position line.
std::uint32_t time_maximum_for(const std::string& position, const std::string& go) {
  settings = Settings{};
  clock_memory = ClockMemory{};
  set_position_from_command(position);
  compute_time_budget(read_go_line(go));
  return search_request.time_maximum;
}

// Milliseconds of one node block, from an "info time T nodes N ..." line.
double node_block_ms(const std::string& line) {
  std::uint64_t time = 0, nodes = 0;
  if (std::sscanf(line.c_str(), "info time %" SCNu64 " nodes %" SCNu64, &time, &nodes) != 2 || nodes == 0) return 0;
  return static_cast<double>(NODE_BLOCK) * static_cast<double>(time) / (static_cast<double>(nodes) * DISPLAY_DIVISOR);
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = "build/vantor";
  int tries = 200;
  std::uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return refuse("an option without its value");
    if (arg == "--engine") {
      command = argv[++i];
    } else if (arg == "--tries") {
      tries = std::atoi(argv[++i]);
      if (tries < 1) return refuse("--tries wants a whole number above 0");
    } else if (arg == "--seed") {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return refuse("unknown option");
    }
  }
  init_engine_tables();
  std::mt19937_64 random(seed);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

  Engine engine(proc::split_command(command));
  engine.send("uci");
  engine.wait_for("uciok");

  int broken = 0;
  Figure isready, stop, movetime, over_maximum, small_clock, block;
  int capped = 0;
  for (int t = 0; t < tries; ++t) {
    const std::string position = POSITIONS[t % std::size(POSITIONS)];
    engine.send("ucinewgame");
    engine.send(position);

    // An infinite search: isready at a random moment, then stop.
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(20, 300)));
    engine.send("isready");
    isready.values.push_back(engine.wait_for("readyok"));
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(20, 300)));
    engine.send("stop");
    stop.values.push_back(engine.wait_for("bestmove"));

    // A fixed move time, from the start position.
    engine.send("position startpos");
    engine.send("go movetime 1000");
    movetime.values.push_back(engine.wait_for("bestmove"));
    block.values.push_back(node_block_ms(engine.last_time_line()));

    // A clock: the reply within the budget's maximum and some slack, and
    // the maximum within a quarter of the clock above one second.
    engine.send("ucinewgame");
    engine.send(position);
    const int own = pick(500, 30000);
    std::ostringstream go;
    go << "go wtime " << own << " btime " << own;
    if (pick(0, 1)) go << " winc " << pick(0, 1000) << " binc " << pick(0, 1000);
    if (pick(0, 3) == 0) go << " movestogo " << pick(1, 40);
    const std::uint32_t maximum = time_maximum_for(position, go.str());
    if (maximum <= match::budget_cap_ms(own)) ++capped;
    engine.send(go.str());
    const double reply = engine.wait_for("bestmove", static_cast<int>(maximum) + 30000);
    over_maximum.values.push_back(reply - maximum);
    if (reply > maximum + REPLY_BOUND_MS) {
      ++broken;
      std::fprintf(stderr, "slow: %s took %.1f ms, maximum %u\n", go.str().c_str(), reply, maximum);
    }

    engine.send("go wtime 500 btime 500");
    small_clock.values.push_back(engine.wait_for("bestmove"));
  }
  engine.quit();

  const auto over = [&](const Figure& f, double bound) {
    return static_cast<int>(std::count_if(f.values.begin(), f.values.end(), [&](double v) { return v > bound; }));
  };
  broken += over(isready, REPLY_BOUND_MS) + over(stop, REPLY_BOUND_MS) + over(small_clock, REPLY_BOUND_MS);
  broken += static_cast<int>(std::count_if(movetime.values.begin(), movetime.values.end(),
                                           [](double v) { return v < MOVETIME_LOW_MS || v > MOVETIME_HIGH_MS; }));
  broken += tries - capped;

  std::printf("%d tries each, ms\n", tries);
  std::printf("isready during a search: median %.1f, max %.1f (bound %.0f)\n", isready.median(), isready.max(),
              REPLY_BOUND_MS);
  std::printf("stop to bestmove: median %.1f, max %.1f (bound %.0f)\n", stop.median(), stop.max(), REPLY_BOUND_MS);
  std::printf("go movetime 1000: median %.1f, min %.1f, max %.1f (bounds %.0f..%.0f)\n", movetime.median(),
              movetime.min(), movetime.max(), MOVETIME_LOW_MS, MOVETIME_HIGH_MS);
  std::printf("clock, bestmove minus time_maximum: median %.1f, max %.1f (bound %.0f); maximum within the cap: %d/%d\n",
              over_maximum.median(), over_maximum.max(), REPLY_BOUND_MS, capped, tries);
  std::printf("go wtime 500 btime 500: median %.1f, max %.1f (bound %.0f)\n", small_clock.median(), small_clock.max(),
              REPLY_BOUND_MS);
  std::printf("node block (%d counted moves): median %.2f, max %.2f\n", NODE_BLOCK, block.median(), block.max());
  std::printf("%d\n", broken);
  return broken == 0 ? 0 : 1;
}
