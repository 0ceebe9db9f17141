// Random UCI sessions against one engine:
//   fuzz_uci --engine "PROGRAM ARGS" [--seconds S] [--seed N] [--sessions N]
//            [--option NAME=VALUE]... [--openings FILE] [--busy] [--invalid]
//            [--no-move TEXT] [--isready-ms MS] [--stop-ms MS] [--exit-ms MS]
//            [--verbose]
// Each session starts the engine afresh and sends it valid commands in
// random order, malformed setoption lines and go tokens, long lines, random
// bytes and CR LF endings, with "stop", "ponderhit" and "isready" at random
// moments; then "quit" or the end of input. It checks that every "isready"
// is answered within a bound, that every search ends within a bound of its
// "stop", that every best move is legal in the position of its search
// (TEXT, "a1a1" by default, only where that position has no legal move or
// was not valid), and that the engine neither crashes nor hangs and exits
// with status 0.
//
// --busy also sends "position", "go", "ucinewgame" and "setoption" during
// held searches, expecting the first three to be ignored there; --invalid
// also sends positions that are not valid and numbers that cannot be read.
// Session k runs with seed N + k, so "--seed N+k --sessions 1" replays it;
// a failure prints that seed, the reason and the tail of the transcript.
// The count of failed sessions is the last line (0 or 1: the run stops at
// the first failure, exit status 1).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "referee.h"
#include "tests/child_process.h"

namespace {

using proc::ChildProcess;
using Clock = ChildProcess::Clock;
using referee::Board;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Config {
  std::vector<std::string> command;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> openings;
  double seconds = 60;
  std::uint64_t seed = 0;
  long sessions = -1;  // no limit but the time
  bool busy = false;
  bool invalid = false;
  bool verbose = false;  // the transcript on stderr as it happens
  std::string no_move = "a1a1";
  int isready_ms = 1000;
  int stop_ms = 2000;
  int exit_ms = 3000;
};

struct Totals {
  long sessions = 0, lines = 0, searches = 0, bestmoves = 0, isready = 0, stops = 0;
  double isready_max_ms = 0, stop_max_ms = 0;
};

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
  }

 private:
  std::uint64_t state_;
};

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
Clock::time_point after_ms(double ms) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000));
}

// A declared option of the engine's "uci" reply.
struct OptionDecl {
  std::string name, type;
  long long min = 0, max = 0;
  std::vector<std::string> vars;
};

std::optional<OptionDecl> read_option(const std::string& line) {
  if (!line.starts_with("option name ")) return std::nullopt;
  const auto type_at = line.find(" type ");
  if (type_at == std::string::npos) return std::nullopt;
  OptionDecl d;
  d.name = line.substr(12, type_at - 12);
  std::istringstream in(line.substr(type_at + 6));
  in >> d.type;
  const std::string rest = line.substr(type_at + 6 + d.type.size());
  auto number_after = [&](const char* key, long long& v) {
    const auto p = rest.find(key);
    if (p != std::string::npos) v = std::atoll(rest.c_str() + p + std::strlen(key));
  };
  number_after(" min ", d.min);
  number_after(" max ", d.max);
  for (std::size_t p = rest.find(" var "); p != std::string::npos;) {
    const auto q = rest.find(" var ", p + 5);
    d.vars.push_back(rest.substr(p + 5, q == std::string::npos ? std::string::npos : q - p - 5));
    p = q;
  }
  return d;
}

// What a best move must answer: the position of a search (required), or a
// "stop"/"ponderhit" that some engines answer with a best move (optional).
struct Expectation {
  bool required;
  Board board;
  bool valid;
  bool no_move_allowed;  // also when the position has moves: search moves none of which is legal
};

std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s.substr(0, 300)) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  if (s.size() > 300) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

class Session {
 public:
  Session(const Config& c, std::uint64_t seed, Totals& totals) : c_(c), rng_(seed), totals_(totals) {}
  // Runs the session until its commands are spent or the deadline; returns
  // the failure, empty when none.
  std::string run(Clock::time_point deadline);
  void print_tail(FILE* out) const;
  ~Session() {
    child_.kill_child();
    if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
  }

 private:
  // Output handling.
  void service(Clock::time_point until);
  void handle(const std::string& line);
  void handle_bestmove(const std::string& line);
  bool legal_answer(const Expectation& e, const std::string& move, const std::string& ponder, std::string& why) const;
  bool required_pending() const;
  void note(const char* direction, std::string_view line) {
    transcript_.push_back(std::to_string(static_cast<long>(ms_since(started_))) + direction + printable(line));
    if (c_.verbose) std::fprintf(stderr, "%s\n", transcript_.back().c_str());
    if (transcript_.size() > 80) transcript_.pop_front();
  }
  void fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
  }

  // Input.
  // Writes a line (raw: the bytes as they are, no line end). permit: a
  // "stop" or "ponderhit" may be answered with a best move (see send).
  void send(const std::string& line, bool raw = false, bool permit = true);
  void step_idle();
  void step_searching();
  void make_idle();
  void start_search(const std::string& line, bool natural, bool no_move_allowed = false);

  // Random content.
  std::string random_position_line(Board& board, bool& valid);
  std::string random_go(bool& natural, bool& held, bool& no_move_allowed);
  std::string random_setoption();
  std::string random_bad_setoption();
  std::string random_junk();

  const Config& c_;
  Rng rng_;
  Totals& totals_;
  ChildProcess child_;
  std::string stderr_path_;
  Clock::time_point started_ = Clock::now();
  std::deque<std::string> transcript_;
  std::string failure_;
  bool quitting_ = false;

  // The model of the engine's state.
  Board position_;
  bool position_valid_ = true;
  // Whether the last search could answer "no move": a repeat of its answer
  // may too.
  bool last_no_move_allowed_ = false;
  std::vector<OptionDecl> declared_;
  std::deque<Expectation> expected_;
  std::deque<Clock::time_point> isready_sent_;
  bool prev_was_position_ = false;
  struct Search {
    bool active = false;   // a required best move is outstanding
    bool natural = false;  // ends by itself (a depth, node or time limit)
    bool held = false;     // infinite or ponder: waits for "stop" or "ponderhit"
    bool stop_sent = false, ponderhit_sent = false;
    Clock::time_point stop_at, stop_sent_time;
  } search_;
};

void Session::send(const std::string& line, bool raw, bool permit) {
  std::string bytes = line;
  if (!raw) bytes += rng_.chance(0.1) ? "\r\n" : "\n";
  note(" > ", line);
  ++totals_.lines;
  std::string error;
  if (!child_.write_raw(bytes, error)) {
    fail("cannot write to the engine: " + error);
    return;
  }
  if (raw) {
    prev_was_position_ = false;
    return;
  }
  const bool stop_like = line == "stop" || line == "ponderhit";
  // Some engines answer a stop or ponderhit with a best move even when no
  // search of theirs is outstanding: right after a position line, or to
  // repeat the last search's move. Such an answer is allowed, not required,
  // and must be legal too.
  if (permit && stop_like && (prev_was_position_ || !required_pending()))
    expected_.push_back({false, position_, position_valid_, last_no_move_allowed_});
  if (line == "isready") isready_sent_.push_back(child_.last_write()), ++totals_.isready;
  if (line == "stop" && search_.active && !search_.stop_sent)
    search_.stop_sent = true, search_.stop_sent_time = child_.last_write(), ++totals_.stops;
  if (line == "ponderhit" && search_.active) search_.ponderhit_sent = true;
  prev_was_position_ = line.starts_with("position");
}

bool Session::required_pending() const {
  return std::any_of(expected_.begin(), expected_.end(), [](const Expectation& e) { return e.required; });
}

void Session::service(Clock::time_point until) {
  for (;;) {
    for (std::string line; child_.take_line(line);) {
      note(" < ", line);
      handle(line);
    }
    if (!failure_.empty()) return;
    const auto now = Clock::now();
    if (!isready_sent_.empty() && now - isready_sent_.front() > std::chrono::milliseconds(c_.isready_ms))
      return fail("\"isready\" not answered within " + std::to_string(c_.isready_ms) + " ms");
    if (search_.active && search_.stop_sent && now - search_.stop_sent_time > std::chrono::milliseconds(c_.stop_ms))
      return fail("no bestmove within " + std::to_string(c_.stop_ms) + " ms of \"stop\"");
    if (child_.output_ended()) {
      if (quitting_) return;
      const auto status = child_.wait_exit(1000);
      return fail("the engine's output ended (" +
                  (status ? (*status > 128 ? "killed by signal " + std::to_string(*status - 128)
                                           : "exit status " + std::to_string(*status))
                          : std::string("still running")) +
                  ")");
    }
    if (now >= until) return;
    // Wake for the next bound that could run out.
    auto wake = until;
    if (!isready_sent_.empty())
      wake = std::min(wake, isready_sent_.front() + std::chrono::milliseconds(c_.isready_ms + 1));
    if (search_.active && search_.stop_sent)
      wake = std::min(wake, search_.stop_sent_time + std::chrono::milliseconds(c_.stop_ms + 1));
    child_.wait_line(wake);
  }
}

void Session::handle(const std::string& line) {
  std::istringstream in(line);
  std::string first;
  in >> first;
  if (first == "readyok") {
    if (isready_sent_.empty()) return fail("\"readyok\" without an \"isready\"");
    const double ms = std::chrono::duration<double, std::milli>(child_.last_read() - isready_sent_.front()).count();
    totals_.isready_max_ms = std::max(totals_.isready_max_ms, ms);
    isready_sent_.pop_front();
  } else if (first == "bestmove") {
    handle_bestmove(line);
  }
}

bool Session::legal_answer(const Expectation& e, const std::string& move, const std::string& ponder,
                           std::string& why) const {
  const bool no_moves = !e.valid || e.board.legal_moves().empty();
  if (move == c_.no_move) {
    if (no_moves || e.no_move_allowed) return true;
    why = "\"" + move + "\" in a position with legal moves";
    return false;
  }
  if (!e.valid) return why = "a move in a position that is not valid", false;
  if (!e.board.find(move)) return why = "\"" + move + "\" is not a legal move", false;
  if (!ponder.empty()) {
    Board after = e.board;
    after.play(move);
    if (!after.find(ponder)) return why = "ponder move \"" + ponder + "\" is not legal after " + move, false;
  }
  return true;
}

void Session::handle_bestmove(const std::string& line) {
  ++totals_.bestmoves;
  std::istringstream in(line);
  std::string word, move, ponder_word, ponder;
  in >> word >> move >> ponder_word >> ponder;
  if (ponder_word != "ponder") ponder.clear();
  while (!expected_.empty()) {
    const Expectation e = expected_.front();
    expected_.pop_front();
    std::string why;
    if (legal_answer(e, move, ponder, why)) {
      if (e.required) {
        if (search_.stop_sent) totals_.stop_max_ms = std::max(totals_.stop_max_ms, ms_since(search_.stop_sent_time));
        search_ = {};
      }
      return;
    }
    if (e.required)
      return fail("bestmove not legal: " + why + " (search position " + (e.valid ? e.board.fen() : "not valid") + ")");
  }
  fail("\"" + line + "\" answers no search");
}

void Session::start_search(const std::string& line, bool natural, bool no_move_allowed) {
  expected_.push_back({true, position_, position_valid_, no_move_allowed});
  last_no_move_allowed_ = no_move_allowed;
  search_ = {};
  search_.active = true;
  search_.natural = natural;
  // A go on a position that is not valid is answered at once, infinite or
  // not, so the lines after it are not ignored.
  search_.held = position_valid_ && !natural &&
                 (line.find("infinite") != std::string::npos || line.find("ponder") != std::string::npos);
  // A search that ends by itself is waited for half the time; anything
  // else is stopped after a while.
  search_.stop_at = natural && rng_.chance(0.5) ? after_ms(5000) : after_ms(rng_.below(natural ? 400 : 1500));
  ++totals_.searches;
  send(line);
}

void Session::make_idle() {
  if (search_.active) {
    if (!search_.stop_sent) {
      service(search_.stop_at);
      if (search_.active && failure_.empty()) send("stop");
    }
    while (search_.active && failure_.empty()) service(after_ms(50));
  }
  if (!expected_.empty() && failure_.empty()) {
    // Answers that may come: a short wait, then a "stop" for a search the
    // engine may have started on its own, then the stop bound; what has
    // not come by then is dropped.
    auto wait_until = [&](Clock::time_point until) {
      while (!expected_.empty() && failure_.empty() && Clock::now() < until) service(std::min(until, after_ms(50)));
    };
    wait_until(after_ms(200));
    if (!expected_.empty() && failure_.empty()) {
      send("stop", false, false);
      wait_until(after_ms(c_.stop_ms));
    }
    expected_.clear();
  }
}

std::string Session::random_position_line(Board& board, bool& valid) {
  valid = true;
  static const std::vector<std::string> no_move_positions = {
      "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                 // stalemated
      "k7/1R6/1K6/8/8/8/8/8 b - - 0 1",                                 // stalemated
  };
  static const std::vector<std::string> invalid_fens = {
      "garbage",
      "8/8/8/8/8/8/8/8 w - -",
      "4k3/8/8/8/8/8/8/4K2K w - -",
      "4k3/8/8/8/8/8/4q3/4K3 b - -",
      "4k3/8/8/8/8/8/8/P3K3 w - -",
      "4k3/8/8/8/8/8/8/4K3 w K -",
      // (A side-to-move letter other than "b" reads as White: not on this list.)
      "4k3/8/8/8/8/8/8/4K3 w k -",
      "",
  };
  if (c_.invalid && rng_.chance(0.12)) {
    valid = false;
    return "position fen " + rng_.pick(invalid_fens);
  }
  if (rng_.chance(0.06)) {
    board.set_fen(rng_.pick(no_move_positions));
    return "position fen " + board.fen();
  }
  std::string start = c_.openings.empty() || rng_.chance(0.3) ? START_FEN : rng_.pick(c_.openings);
  board.set_fen(start);
  // A random walk; the line may begin from a position along the way.
  const int plies = rng_.below(rng_.chance(0.2) ? 150 : 40);
  std::vector<std::string> moves;
  for (int i = 0; i < plies && board.game_end() == referee::GameEnd::NONE; ++i) {
    const std::string m = rng_.pick(board.legal_moves()).text;
    board.play(m);
    moves.push_back(m);
    if (rng_.chance(0.03)) start = board.fen(), moves.clear();
  }
  std::string line = start == START_FEN && rng_.chance(0.7) ? "position startpos" : "position fen " + start;
  if (!moves.empty() || rng_.chance(0.1)) line += " moves";
  for (const auto& m : moves) line += " " + m;
  if (rng_.chance(0.05)) {
    // A move that cannot be played ends the list there; what follows counts for nothing.
    line += rng_.chance(0.5) ? " a1b4" : " i9a1";
    if (!board.legal_moves().empty()) line += " " + board.legal_moves().front().text;
  }
  return line;
}

std::string Session::random_go(bool& natural, bool& held, bool& no_move_allowed) {
  natural = true;
  held = false;
  no_move_allowed = false;
  auto clock_words = [&]() {
    std::string w =
        "wtime " + std::to_string(rng_.between(50, 5000)) + " btime " + std::to_string(rng_.between(50, 5000));
    if (rng_.chance(0.5)) w += " winc " + std::to_string(rng_.below(200)) + " binc " + std::to_string(rng_.below(200));
    if (rng_.chance(0.2)) w += " movestogo " + std::to_string(rng_.between(1, 40));
    return w;
  };
  switch (rng_.below(12)) {
    case 0: return "go depth " + std::to_string(rng_.between(1, 5));
    case 1: return "go nodes " + std::to_string(rng_.between(1, 200000));
    case 2: return "go movetime " + std::to_string(rng_.between(1, 300));
    case 3:
    case 4: return "go " + clock_words();
    case 5: {
      // Search moves: some legal, some not; none legal allows "no move".
      std::string w = "go depth " + std::to_string(rng_.between(1, 4)) + " searchmoves";
      bool any = false;
      for (int i = rng_.between(1, 3); i > 0; --i) {
        if (!position_.legal_moves().empty() && rng_.chance(0.7)) {
          const std::string move = rng_.pick(position_.legal_moves()).text;
          w += " " + move;
          // The engine searches no bishop promotion, and a rook or knight
          // promotion only in some of its instances: a list of promotions
          // other than to a queen may leave it nothing to search.
          any = any || move.size() == 4 || move[4] == 'q';
        } else {
          w += " a1b4";
        }
      }
      no_move_allowed = !any;
      return w;
    }
    case 6: natural = false, held = true; return "go infinite";
    case 7: natural = false, held = true; return "go ponder " + clock_words();
    case 8:
      natural = false, held = true;
      return rng_.chance(0.5) ? "go ponder"
                              : "go infinite searchmoves " + (position_.legal_moves().empty()
                                                                  ? std::string("e2e4")
                                                                  : rng_.pick(position_.legal_moves()).text);
    case 9: natural = false; return "go mate " + std::to_string(rng_.between(1, 3));
    default: break;
  }
  // Odd tokens: the search they give may run long, so it is stopped.
  natural = false;
  static const std::vector<std::string> odd = {"go wtime -5",
                                               "go wtime 99999999999",
                                               "go depth 2147483647",
                                               "go mate -2147483648",
                                               "go infinite 7",
                                               "go movestogo 0 wtime 1000 btime 1000",
                                               "go wtime 60000 winc -5000 btime 60000",
                                               "go",
                                               "go foo bar",
                                               "go wtime 500 btime 500",
                                               "go depth 3 depth 4",
                                               "go   movetime   50",
                                               "go nodes 0",
                                               "go searchmoves"};
  static const std::vector<std::string> unreadable = {
      "go depth", "go movetime abc", "go wtime", "go depth -10", "go nodes -1", "go mate", "go wtime 1e9 btime x"};
  if (c_.invalid && rng_.chance(0.4)) return rng_.pick(unreadable);
  return rng_.pick(odd);
}

std::string Session::random_setoption() {
  if (declared_.empty()) return "setoption name Hash value 16";
  const OptionDecl& d = rng_.pick(declared_);
  std::string line = "setoption name " + d.name;
  if (d.type == "button") return line;
  std::string value;
  if (d.type == "check") {
    value = rng_.chance(0.5) ? "true" : "false";
  } else if (d.type == "spin") {
    // Keep tables and threads small: the point is the command, not the memory.
    long long hi = d.max;
    if (d.name == "Hash" || d.name == "Threads") hi = std::min(hi, d.name == "Hash" ? 64LL : 2LL);
    hi = std::max(hi, d.min);
    value = std::to_string(d.min + static_cast<long long>(rng_.next() % static_cast<std::uint64_t>(hi - d.min + 1)));
  } else if (d.type == "combo" && !d.vars.empty()) {
    value = rng_.pick(d.vars);
  } else if (d.type == "string") {
    // Never a file the engine would write.
    if (d.name.find("Log") != std::string::npos || d.name.find("File") != std::string::npos) return "isready";
    value = rng_.chance(0.5) ? "<empty>" : "word and more words " + std::to_string(rng_.below(1000));
  } else {
    return "isready";
  }
  return line + " value " + value;
}

std::string Session::random_bad_setoption() {
  static const std::vector<std::string> odd = {"setoption name hash value 16",
                                               "setoption name HASH value 8",
                                               "setoption name",
                                               "setoption",
                                               "setoption name Nonexistent value 3",
                                               "setoption name MultiPV value 0",
                                               "setoption name MultiPV value 250",
                                               "setoption name CPU Usage value 150",
                                               "setoption name UCI_Opponent value GM 2800 human Some Name",
                                               "setoption name Ponder value maybe",
                                               "setoption name Clear Hash value x",
                                               "setoption value 5 name Hash",
                                               "setoption name Hash value 0",
                                               "setoption name Hash value 1",
                                               "setoption name Engine Priority value Low",
                                               "setoption name NalimovPath value " + std::string(600, 'p'),
                                               "setoption name UCI_Opponent value " + std::string(300, 'o')};
  static const std::vector<std::string> unreadable = {"setoption name Hash value",
                                                      "setoption name Hash value abc",
                                                      "setoption name Hash value -5",
                                                      "setoption name NalimovCache value -1",
                                                      "setoption name NalimovCache value 4096",
                                                      "setoption name CPU Usage value 0",
                                                      "setoption name MultiPV value x",
                                                      "setoption name UCI_Elo value -9"};
  if (c_.invalid && rng_.chance(0.4)) return rng_.pick(unreadable);
  return rng_.pick(odd);
}

std::string Session::random_junk() {
  switch (rng_.below(4)) {
    case 0: {
      // Long lines around the engine's line size and well past it.
      static const std::vector<int> sizes = {8190, 8191, 8192, 8193, 10000, 20000};
      const int n = rng_.pick(sizes);
      std::string line = rng_.chance(0.5) ? "setoption name UCI_Opponent value " : "x";
      line.resize(static_cast<std::size_t>(n), 'x');
      return line;
    }
    case 1: {
      // Random bytes; the first is no letter, so no command can begin there.
      std::string bytes(1, static_cast<char>(rng_.chance(0.5) ? rng_.between(0, 64) : rng_.between(128, 255)));
      if (bytes[0] == '\n') bytes[0] = '#';
      for (int i = rng_.below(200); i > 0; --i) {
        char b = static_cast<char>(rng_.below(256));
        if (b == '\n') b = ' ';
        bytes += b;
      }
      return bytes;
    }
    case 2:
      return rng_.pick(std::vector<std::string>{"xyzzy", "hello engine", "info string nothing", "  ", "",
                                                "register later", "debug off"});
    default: return "\r";
  }
}

void Session::step_idle() {
  const int r = rng_.below(100);
  if (r < 20) {
    Board board;
    bool valid;
    const std::string line = random_position_line(board, valid);
    position_ = board;
    position_valid_ = valid;
    last_no_move_allowed_ = false;
    send(line);
  } else if (r < 45) {
    bool natural, held, no_move_allowed;
    const std::string line = random_go(natural, held, no_move_allowed);
    start_search(line, natural, no_move_allowed);
  } else if (r < 55) {
    send("isready");
  } else if (r < 62) {
    send(random_setoption());
  } else if (r < 67) {
    send(random_bad_setoption());
  } else if (r < 70) {
    send("ucinewgame");
  } else if (r < 80) {
    send(random_junk());
  } else if (r < 81) {
    send("uci");
  } else if (r < 83) {
    // A stop or ponderhit with no search of ours running.
    send(rng_.chance(0.5) ? "stop" : "ponderhit");
    make_idle();
  } else {
    service(after_ms(rng_.below(30)));
  }
}

void Session::step_searching() {
  if (!search_.stop_sent && Clock::now() >= search_.stop_at) return send("stop");
  const int r = rng_.below(100);
  const bool busy_ok = c_.busy && search_.held && !search_.stop_sent && !search_.ponderhit_sent;
  if (r < 20) {
    send("isready");
  } else if (r < 28 && !search_.stop_sent) {
    send("stop");
  } else if (r < 33 && search_.held && !search_.ponderhit_sent && !search_.stop_sent) {
    send("ponderhit");
  } else if (r < 40) {
    send(random_junk());
  } else if (r < 46 && busy_ok) {
    // Ignored while a search runs: the model's position stays.
    Board board;
    bool valid;
    send(random_position_line(board, valid));
  } else if (r < 50 && busy_ok) {
    bool natural, held, no_move_allowed;
    send(random_go(natural, held, no_move_allowed));
  } else if (r < 52 && busy_ok) {
    send("ucinewgame");
  } else if (r < 55 && busy_ok) {
    send(rng_.chance(0.5) ? "setoption name Clear Hash"
                          : "setoption name Hash value " + std::to_string(rng_.between(1, 64)));
  } else {
    service(after_ms(rng_.between(1, 150)));
  }
}

std::string Session::run(Clock::time_point deadline) {
  char path[] = "/tmp/fuzz_uci-stderr-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd), stderr_path_ = path;
  std::string error;
  const std::vector<std::string> args(c_.command.begin() + 1, c_.command.end());
  if (!child_.start(c_.command[0], args, error, stderr_path_)) return error;
  send("uci");
  for (std::string line;;) {
    if (child_.read_line(line, 5000) != ChildProcess::Read::LINE) return "no \"uciok\" within 5 s";
    if (auto d = read_option(line)) declared_.push_back(*d);
    if (line == "uciok") break;
  }
  for (const auto& [name, value] : c_.options) send("setoption name " + name + " value " + value);
  send("isready");

  const int steps = rng_.between(20, 400);
  for (int i = 0; i < steps && failure_.empty() && Clock::now() < deadline; ++i) {
    if (search_.active)
      step_searching();
    else
      step_idle();
    service(Clock::now());
    // The next position or search waits until the engine is idle again.
    if (!search_.active && !expected_.empty() && failure_.empty()) make_idle();
  }
  if (failure_.empty()) make_idle();
  if (failure_.empty() && !isready_sent_.empty()) service(after_ms(c_.isready_ms + 10));
  if (!failure_.empty()) return failure_;

  quitting_ = true;
  if (rng_.chance(0.8)) send("quit");
  child_.close_input();
  const auto until = after_ms(c_.exit_ms);
  while (!child_.output_ended() && Clock::now() < until) {
    child_.wait_line(until);
    for (std::string line; child_.take_line(line);) handle(line);
  }
  const auto status = child_.wait_exit(
      std::max(1, static_cast<int>(std::chrono::duration<double, std::milli>(until - Clock::now()).count())));
  if (!status) return "the engine did not exit within " + std::to_string(c_.exit_ms) + " ms of the end of its session";
  if (*status != 0)
    return *status > 128 ? "the engine ended by signal " + std::to_string(*status - 128)
                         : "the engine exited with status " + std::to_string(*status);
  return failure_;
}

void Session::print_tail(FILE* out) const {
  std::fprintf(out, "transcript tail (ms since start; > sent, < received):\n");
  for (const auto& t : transcript_) std::fprintf(out, "  %s\n", t.c_str());
  std::ifstream err(stderr_path_);
  std::deque<std::string> lines;
  for (std::string l; std::getline(err, l);) {
    lines.push_back(l);
    if (lines.size() > 30) lines.pop_front();
  }
  if (!lines.empty()) std::fprintf(out, "engine stderr tail:\n");
  for (const auto& l : lines) std::fprintf(out, "  %s\n", printable(l).c_str());
}

int usage(const char* message) {
  std::fprintf(stderr, "fuzz_uci: %s\n", message);
  std::fprintf(
      stderr,
      "usage: fuzz_uci --engine \"PROGRAM ARGS\" [--seconds S] [--seed N] [--sessions N] [--option NAME=VALUE]...\n"
      "                [--openings FILE] [--busy] [--invalid] [--no-move TEXT] [--isready-ms MS] [--stop-ms MS]\n"
      "                [--exit-ms MS] [--verbose]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Config c;
  bool seeded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--busy") {
      c.busy = true;
      continue;
    }
    if (a == "--invalid") {
      c.invalid = true;
      continue;
    }
    if (a == "--verbose") {
      c.verbose = true;
      continue;
    }
    if (i + 1 >= argc) return usage(("missing value after " + a).c_str());
    const std::string v = argv[++i];
    if (a == "--engine")
      c.command = proc::split_command(v);
    else if (a == "--seconds")
      c.seconds = std::atof(v.c_str());
    else if (a == "--seed")
      c.seed = std::strtoull(v.c_str(), nullptr, 10), seeded = true;
    else if (a == "--sessions")
      c.sessions = std::atol(v.c_str());
    else if (a == "--no-move")
      c.no_move = v;
    else if (a == "--isready-ms")
      c.isready_ms = std::atoi(v.c_str());
    else if (a == "--stop-ms")
      c.stop_ms = std::atoi(v.c_str());
    else if (a == "--exit-ms")
      c.exit_ms = std::atoi(v.c_str());
    else if (a == "--option" && v.find('=') != std::string::npos)
      c.options.emplace_back(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
    else if (a == "--openings") {
      std::ifstream in(v);
      if (!in) return usage(("cannot read " + v).c_str());
      for (std::string line; std::getline(in, line);) {
        Board b;
        if (!line.empty() && line[0] != '#' && b.set_fen(line)) c.openings.push_back(b.fen());
      }
    } else
      return usage(("unknown option " + a).c_str());
  }
  if (c.command.empty()) return usage("no engine given");
  if (c.isready_ms < 1 || c.stop_ms < 1 || c.exit_ms < 1 || c.seconds <= 0) return usage("bounds must be positive");
  if (!seeded) c.seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) % 1000000007ULL;
  std::printf("seed %llu\n", static_cast<unsigned long long>(c.seed));

  Totals totals;
  const auto deadline = after_ms(c.seconds * 1000);
  int failures = 0;
  for (long k = 0; (c.sessions < 0 || k < c.sessions) && Clock::now() < deadline; ++k) {
    const std::uint64_t seed = c.seed + static_cast<std::uint64_t>(k);
    Session session(c, seed, totals);
    const std::string failure = session.run(deadline);
    ++totals.sessions;
    if (!failure.empty()) {
      std::printf("FAILED: session %ld, seed %llu: %s\n", k, static_cast<unsigned long long>(seed), failure.c_str());
      session.print_tail(stdout);
      std::printf("replay: fuzz_uci ... --seed %llu --sessions 1 (with the same engine and flags)\n",
                  static_cast<unsigned long long>(seed));
      failures = 1;
      break;
    }
  }
  std::printf("%ld sessions, %ld lines sent, %ld searches, %ld best moves checked\n", totals.sessions, totals.lines,
              totals.searches, totals.bestmoves);
  std::printf("isready: %ld answered, slowest %.1f ms; stop: %ld, slowest stop to bestmove %.1f ms\n", totals.isready,
              totals.isready_max_ms, totals.stops, totals.stop_max_ms);
  std::printf("%d\n", failures);
  return failures ? 1 : 0;
}
