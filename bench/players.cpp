/*
 * Runs one chess program as a child process and speaks UCI or the xboard protocol with it over its
 * pipes. new_game starts the program when needed, which includes the handshake, and waits until it
 * confirms that it is ready; request_move then sends the moves and clocks, and wait_for picks the
 * reply out of the output while draining the opponent's. Between moves a UCI program may ponder:
 * pondering_, ponder_move_ and early_bestmove_ carry that search to the next request_move, which
 * ends it with a ponderhit or a stop. After kill, the next new_game starts a fresh process.
 */
#include "players.h"

#include <poll.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "referee.h"

namespace match {

namespace {

using Clock = proc::ChildProcess::Clock;

constexpr int START_TIMEOUT_MS = 10000;  // "uci" to "uciok", xboard's features
constexpr int READY_TIMEOUT_MS = 30000;  // "isready": a large hash table may be cleared first
constexpr int QUIT_TIMEOUT_MS = 2000;
constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Works in microseconds so that fractions of a millisecond survive: 0.5 becomes 500 microseconds.
Clock::time_point after_ms(double ms) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000));
}

// Signed: the result is negative when b lies before a, which request_move meets when a best move
// came before its ponderhit.
double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::vector<std::string> words_of(const std::string& line) { return proc::split_command(line); }

// Polyglot reads its settings file with its own quoting and passes the
// engine command through shell-like word expansion; a word is written in
// single quotes, and characters either reader would take as syntax are
// refused rather than escaped.
bool settings_text_is_plain(const std::string& s) { return s.find_first_of(";#[]=\\'\n\r") == std::string::npos; }

}  // namespace

// Each call sets one field of spec. A repeated word overwrites the earlier value, except that
// option words are appended and so keep their order.
bool parse_player_word(const std::string& word, PlayerSpec& spec, std::string& error) {
  auto value_of = [&](const char* key) -> std::optional<std::string> {
    // The '=' is part of the comparison, so a bare "name" is not taken for a setting, while
    // "name=" gives an empty value.
    const std::string k = std::string(key) + "=";
    if (word.starts_with(k)) return word.substr(k.size());
    return std::nullopt;
  };
  if (auto v = value_of("name")) {
    spec.name = *v;
  } else if (auto v = value_of("cmd")) {
    spec.command = proc::split_command(*v);
  } else if (auto v = value_of("adapter")) {
    spec.adapter = *v;
  } else if (auto v = value_of("protocol")) {
    if (*v == "uci")
      spec.protocol = Protocol::UCI;
    else if (*v == "xboard")
      spec.protocol = Protocol::XBOARD;
    else if (*v == "polyglot")
      spec.protocol = Protocol::POLYGLOT;
    else
      return error = "unknown protocol " + *v, false;
  } else if (word == "ponder") {
    spec.ponder = true;
  } else if (word.starts_with("option.") && word.find('=') != std::string::npos) {
    // Only the first '=' divides: "option.Hash=64" has it at 11, so the name is the 4 characters
    // from 7, "Hash", and the value is "64". A later '=' stays in the value.
    const auto eq = word.find('=');
    spec.options.emplace_back(word.substr(7, eq - 7), word.substr(eq + 1));
  } else {
    // The comma operator stores the message and then returns false; the same form is used for
    // failures throughout.
    return error = "unknown engine setting \"" + word + "\"", false;
  }
  return true;
}

std::FILE* Player::log_file = nullptr;

namespace {
// One lock for all players, since they share the static log_file; it keeps lines written from
// different threads whole.
std::mutex log_lock;
}

// The time comes from the clock used for the deadlines, so differences between log lines can be
// compared with the measured move times.
void Player::log_line(const char* direction, const std::string& line) const {
  if (!log_file) return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
  std::lock_guard lock(log_lock);
  std::fprintf(log_file, "%.1f %s %d %s %s\n", ms, name().c_str(), static_cast<int>(child_.pid()), direction,
               line.c_str());
}

// The one place where lines are taken from the child, so whatever drain, wait_for or the
// handshakes read is also logged.
bool Player::take_line(std::string& line) {
  if (!child_.take_line(line)) return false;
  log_line("<", line);
  return true;
}

// False stands for a missed deadline as well as for ended output; the handshakes report both with
// one message.
bool Player::read_line(std::string& line, Clock::time_point deadline) {
  return child_.wait_line(deadline) == proc::ChildProcess::Read::LINE && take_line(line);
}

Player::Player(PlayerSpec spec) : spec_(std::move(spec)) {}

// The program must be gone before its settings directory is removed. The error_code form of
// remove_all reports a failed removal there instead of throwing out of the destructor.
Player::~Player() {
  quit();
  if (!temp_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
  }
}

// The line is logged before it is sent, so one that could not be delivered shows in the log too.
bool Player::write(const std::string& line) {
  std::string error;
  log_line(">", line);
  return child_.write_line(line, error);
}

// Ponder state left by an earlier process is cleared first, because it would be wrong for the new
// one. For polyglot the settings file is written next, and then the child is started and greeted
// in its protocol.
bool Player::start(std::string& error) {
  pondering_ = false;
  early_bestmove_.reset();
  if (spec_.command.empty()) return error = "no command given", false;
  std::vector<std::string> argv = spec_.command;
  if (spec_.protocol == Protocol::POLYGLOT) {
    // The directory is made once per player; a restart reuses it and writes the settings again.
    if (temp_dir_.empty()) {
      // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X characters,
      // which is why it gets the string's own buffer.
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantor-polyglot-XXXXXX";
      if (!mkdtemp(pattern.data())) return error = "cannot make a directory for polyglot's settings", false;
      temp_dir_ = pattern;
    }
    std::string command;
    for (const std::string& w : spec_.command) {
      if (!settings_text_is_plain(w))
        return error = "engine command word not allowed in polyglot settings: " + w, false;
      // The words "engine" and "-x" become 'engine' '-x', each in its own quotes.
      command += (command.empty() ? "'" : " '") + w + "'";
    }
    // The stream closes at the end of this block, before the child starts and needs the file.
    std::ofstream ini(temp_dir_ + "/polyglot.ini");
    ini << "[PolyGlot]\nEngineCommand = " << command << "\nEngineDir = " << temp_dir_
        << "\nBook = false\nLog = false\nResign = false\n[Engine]\n";
    // handshake_xboard sends no engine options, so for polyglot they reach the engine through this
    // section.
    for (const auto& [name, value] : spec_.options) {
      if (!settings_text_is_plain(name) || !settings_text_is_plain(value))
        return error = "engine option not allowed in polyglot settings: " + name, false;
      ini << name << " = " << value << "\n";
    }
    if (!ini) return error = "cannot write polyglot's settings", false;
    // The adapter becomes the program to run; the engine's own command now stands only in the
    // settings file.
    argv = {spec_.adapter, temp_dir_ + "/polyglot.ini"};
  }
  const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
  if (!child_.start(argv[0], arguments, error)) return false;
  return spec_.protocol == Protocol::UCI ? handshake_uci(error) : handshake_xboard(error);
}

// The order is "uci", the program's announcements up to "uciok", the options, then "isready". The
// closing "readyok" shows that the options before it have been processed.
bool Player::handshake_uci(std::string& error) {
  if (!write("uci")) return error = "cannot write to the engine", false;
  // One deadline covers the whole greeting, so a program cannot extend it by printing more lines.
  const auto deadline = after_ms(START_TIMEOUT_MS);
  has_ponder_option_ = false;
  for (std::string line;;) {
    if (!read_line(line, deadline)) return error = "no \"uciok\" from " + spec_.command[0], false;
    if (line.starts_with("id name ")) id_name_ = line.substr(8);
    if (line.starts_with("option name Ponder ")) has_ponder_option_ = true;
    if (line == "uciok" || line.starts_with("uciok ")) break;
  }
  for (const auto& [name, value] : spec_.options) write("setoption name " + name + " value " + value);
  // Sent after the listed options, so spec_.ponder wins over an "option.Ponder" word.
  if (has_ponder_option_) write(std::string("setoption name Ponder value ") + (spec_.ponder ? "true" : "false"));
  write("isready");
  MoveReply::Kind failure;
  if (!wait_for({"readyok"}, after_ms(READY_TIMEOUT_MS), nullptr, failure))
    return error = "no \"readyok\" after the options", false;
  return true;
}

// Serves plain xboard programs and polyglot alike. The feature list may span several lines, and
// one deadline covers them all.
bool Player::handshake_xboard(std::string& error) {
  if (!write("xboard") || !write("protover 2")) return error = "cannot write to the program", false;
  const auto deadline = after_ms(START_TIMEOUT_MS);
  for (std::string line;;) {
    if (!read_line(line, deadline)) return error = "no \"feature ... done=1\" from the xboard program", false;
    if (!line.starts_with("feature ")) continue;
    // Accept every feature offered; the names stand before each '='.
    for (const std::string& w : words_of(line.substr(8))) {
      const auto eq = w.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = w.substr(0, eq);
      if (key == "myname") {
        // The name is cut from the whole line, not from w, because a quoted value may hold spaces.
        // The 8 is the length of myname=" with its quote, so myname="Some Engine" gives Some
        // Engine.
        const auto q = line.find("myname=\"");
        if (q != std::string::npos) id_name_ = line.substr(q + 8, line.find('"', q + 8) - q - 8);
      }
      if (key != "done") write("accepted " + key);
    }
    if (line.find("done=1") != std::string::npos) break;
  }
  return true;
}

// A program still running from the last game is kept. A failed start or a missing answer kills it,
// so the next call begins with a new process.
bool Player::new_game(const std::string& fen, const TimeControl& tc, std::string& error) {
  if (!running() && !start(error)) {
    kill();
    return false;
  }
  // A search left from the last game still owes a best move, which would otherwise be read as the
  // answer to this game's first request.
  if (pondering_) stop_pondering(READY_TIMEOUT_MS, nullptr);
  drain();
  start_fen_ = fen.empty() ? START_FEN : fen;
  MoveReply::Kind failure;
  if (spec_.protocol == Protocol::UCI) {
    write("ucinewgame");
    write("isready");
    if (!wait_for({"readyok"}, after_ms(READY_TIMEOUT_MS), nullptr, failure)) {
      kill();
      return error = "no \"readyok\" after \"ucinewgame\"", false;
    }
    return true;
  }
  write("new");
  // "force" keeps the program from moving by itself while moves are fed to it, and "easy" turns
  // its pondering off.
  write("force");
  write("easy");
  char level[96];
  // "st" gets whole seconds, rounded up: 1500 ms gives "st 2".
  if (tc.fixed_movetime) {
    std::snprintf(level, sizeof level, "st %d", static_cast<int>(std::ceil(tc.movetime_ms / 1000)));
  } else {
    // The base is cut to whole seconds and the increment keeps its fraction: 90000 ms with 500 ms
    // gives "level 0 1:30 0.5", where 0 means no move quota.
    const int seconds = static_cast<int>(tc.base_ms / 1000);
    std::snprintf(level, sizeof level, "level 0 %d:%02d %g", seconds / 60, seconds % 60, tc.increment_ms / 1000);
  }
  write(level);
  // "new" has already set up the normal start position.
  if (start_fen_ != START_FEN) write("setboard " + start_fen_);
  xboard_synced_ = 0;
  // The counter runs on across games and restarts, so each ping carries a new number.
  const std::string ping = std::to_string(++ping_);
  write("ping " + ping);
  if (!wait_for({"pong " + ping}, after_ms(READY_TIMEOUT_MS), nullptr, failure)) {
    kill();
    return error = "no \"pong\" at the start of a game", false;
  }
  return true;
}

std::string uci_position_line(const std::string& start_fen, const std::vector<std::string>& moves,
                              std::size_t max_length) {
  std::string line = start_fen == START_FEN ? "position startpos" : "position fen " + start_fen;
  std::string list;
  for (const auto& m : moves) list += " " + m;
  // The 6 is the length of " moves", counted even when the list is empty.
  if (line.size() + list.size() + 6 <= max_length) return moves.empty() ? line : line + " moves" + list;
  // Replay the game and start from the last irreversible move: the engine
  // loses nothing it needs for repetitions or the fifty-move count.
  referee::Board board;
  board.set_fen(start_fen);
  std::string base = board.fen();
  // base is the position after the first from moves, so the moves from that index on complete the
  // game.
  std::size_t from = 0;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    // find comes before play because play rebuilds the move list that m points into; for the same
    // reason the flag is copied first.
    const referee::LegalMove* m = board.find(moves[i]);
    const bool irreversible = m && m->irreversible;
    board.play(moves[i]);
    // With 40 moves and the last irreversible one at index 29, from ends at 30 and ten moves are
    // listed.
    if (irreversible) base = board.fen(), from = i + 1;
  }
  line = "position fen " + base;
  if (from < moves.size()) line += " moves";
  for (std::size_t i = from; i < moves.size(); ++i) line += " " + moves[i];
  return line;
}

std::string Player::position_line(const std::vector<std::string>& moves) const {
  return uci_position_line(start_fen_, moves, POSITION_LINE_MAX);
}

// wait_for calls this on the opponent, which is how a ponder search's best move can be read before
// its ponderhit. Outside pondering, a best move is dropped with the rest.
void Player::drain() {
  child_.pump();
  for (std::string line; take_line(line);)
    if (pondering_ && line.starts_with("bestmove")) early_bestmove_ = line;
}

// Lines that match no prefix are dropped. Lines already received are examined before the end of
// output and the deadline, so an answer printed just before the program exits still counts.
std::optional<std::string> Player::wait_for(const std::vector<std::string>& prefixes, Clock::time_point deadline,
                                            Player* other, MoveReply::Kind& failure) {
  for (;;) {
    for (std::string line; take_line(line);)
      for (const auto& p : prefixes)
        if (line.starts_with(p)) return line;
    if (child_.output_ended()) {
      failure = MoveReply::CRASH;
      return std::nullopt;
    }
    const int left = proc::remaining_ms(deadline);
    // The clock is asked again so that a remainder rounded to zero does not count as a hang before
    // the deadline has passed.
    if (left == 0 && Clock::now() >= deadline) {
      failure = MoveReply::HANG;
      return std::nullopt;
    }
    // poll ignores an entry whose descriptor is -1, so no opponent needs no separate case.
    pollfd fds[2] = {{child_.output_fd(), POLLIN, 0}, {other ? other->child_.output_fd() : -1, POLLIN, 0}};
    poll(fds, 2, left);
    child_.pump();
    if (other) other->drain();
  }
}

// Failures come back in kind and detail; only a failed stop of a ponder search kills the program
// here, by way of stop_pondering. The move is returned as printed, without a check that it is
// legal.
MoveReply Player::request_move(const std::vector<std::string>& moves, const GameClock& clock, Colour side,
                               double limit_ms, double margin_ms, Player* other) {
  MoveReply reply;
  Clock::time_point started;
  if (spec_.protocol != Protocol::UCI) {
    // Only moves the program has not heard are sent. After it answers a request with 4 moves the
    // count is 5, so the next request, with 6, sends just moves[5], the opponent's reply.
    for (; xboard_synced_ < moves.size(); ++xboard_synced_) write("usermove " + moves[xboard_synced_]);
    write(clock.xboard_time_lines(side));
    if (!write("go")) return reply.kind = MoveReply::CRASH, reply.detail = "cannot write to the program", reply;
    // The time runs from the writing of "go", so feeding the moves is not charged to the program.
    started = child_.last_write();
    MoveReply::Kind failure = MoveReply::MOVE;
    auto line = wait_for({"move ", "resign", "Illegal move", "Error"},
                         started + std::chrono::microseconds(static_cast<long long>(limit_ms * 1000)), other, failure);
    reply.elapsed_ms = ms_between(started, child_.last_read());
    if (!line)
      return reply.kind = failure, reply.detail = failure == MoveReply::HANG ? "no move in time" : end_of_output(),
             reply;
    if (line->starts_with("resign")) return reply.kind = MoveReply::RESIGN, reply;
    // "Illegal move" and "Error" lines end up here, with the line itself as the detail.
    if (!line->starts_with("move ")) return reply.kind = MoveReply::CRASH, reply.detail = *line, reply;
    const auto w = words_of(*line);
    reply.move = w.size() > 1 ? w[1] : "";
    // Having moved, an xboard program would answer the next "usermove" by itself; "force" makes it
    // wait for "go".
    write("force");
    // The extra one is the program's own move, which it already knows.
    xboard_synced_ = moves.size() + 1;
    return reply;
  }

  // The guess was right, so the running search goes on from the position and clocks that
  // start_pondering sent; a new "position" and "go" are needed only otherwise.
  if (pondering_ && !moves.empty() && moves.back() == ponder_move_) {
    pondering_ = false;
    if (!write("ponderhit")) return reply.kind = MoveReply::CRASH, reply.detail = "cannot write to the engine", reply;
    reply.ponderhit = true;
  } else if (pondering_) {
    if (!stop_pondering(margin_ms, other))
      return reply.kind = MoveReply::HANG, reply.detail = "no bestmove after \"stop\" of a ponder search", reply;
  }
  if (!reply.ponderhit) {
    write(position_line(moves));
    if (!write("go " + clock.go_arguments()))
      return reply.kind = MoveReply::CRASH, reply.detail = "cannot write to the engine", reply;
  }
  started = child_.last_write();
  std::optional<std::string> line;
  MoveReply::Kind failure = MoveReply::MOVE;
  // The search finished before the ponderhit and drain kept its answer; waiting would be for a
  // line already consumed.
  if (reply.ponderhit && early_bestmove_) {
    line = std::move(early_bestmove_);
    early_bestmove_.reset();
  } else {
    line = wait_for({"bestmove"}, started + std::chrono::microseconds(static_cast<long long>(limit_ms * 1000)), other,
                    failure);
  }
  // An early answer was read before "ponderhit" was written: 40 ms earlier gives -40, which is
  // raised to 0.
  reply.elapsed_ms = line ? std::max(0.0, ms_between(started, child_.last_read())) : ms_between(started, Clock::now());
  if (!line) {
    reply.kind = failure;
    reply.detail = failure == MoveReply::HANG ? "no bestmove in time" : end_of_output();
    return reply;
  }
  const auto w = words_of(*line);
  reply.move = w.size() > 1 ? w[1] : "";
  // The full form has four words, as in "bestmove e2e4 ponder e7e5".
  if (w.size() > 3 && w[2] == "ponder") reply.ponder = w[3];
  return reply;
}

// moves must not be empty: its last entry is remembered as the expected reply and compared in
// request_move.
bool Player::start_pondering(const std::vector<std::string>& moves, const GameClock& clock) {
  if (spec_.protocol != Protocol::UCI || !spec_.ponder) return false;
  early_bestmove_.reset();
  write(position_line(moves));
  if (!write("go ponder " + clock.go_arguments())) return false;
  pondering_ = true;
  ponder_move_ = moves.back();
  return true;
}

// If drain has already caught the best move, no second one will follow, so waiting would end in
// the timeout and a needless kill.
bool Player::stop_pondering(double margin_ms, Player* other) {
  if (!pondering_) return true;
  write("stop");
  MoveReply::Kind failure;
  const bool early = early_bestmove_.has_value();
  pondering_ = false;
  early_bestmove_.reset();
  if (early) return true;
  if (wait_for({"bestmove"}, after_ms(margin_ms), other, failure)) return true;
  kill();
  return false;
}

// A status above 128 is read as a signal: 139 gives signal 11. The wait is bounded, since output
// can end while the process lives on.
std::string Player::end_of_output() {
  const auto status = child_.wait_exit(QUIT_TIMEOUT_MS);
  if (!status) return "output ended";
  if (*status > 128) return "output ended, killed by signal " + std::to_string(*status - 128);
  return "output ended, exit status " + std::to_string(*status);
}

void Player::kill() {
  child_.kill_child();
  child_.close_input();
  pondering_ = false;
  early_bestmove_.reset();
}

// Closing the input after "quit" also gives an end of input to a program that ignores the word;
// one still alive after the timeout is killed.
void Player::quit() {
  if (!running()) return;
  write("quit");
  child_.close_input();
  if (!child_.wait_exit(QUIT_TIMEOUT_MS)) child_.kill_child();
}

}  // namespace match
