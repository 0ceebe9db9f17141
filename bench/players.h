// The programs a match plays: a UCI engine on two pipes, or an xboard
// program (Debian's polyglot in front of a UCI engine, with its settings
// written by the tool into a directory of its own).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "match_stats.h"
#include "tests/child_process.h"

namespace match {

enum class Protocol { UCI, XBOARD, POLYGLOT };

struct PlayerSpec {
  std::string name;                                          // shown in records; the program's own name when empty
  std::vector<std::string> command;                          // program and arguments
  std::vector<std::pair<std::string, std::string>> options;  // setoption name/value pairs
  bool ponder = false;
  Protocol protocol = Protocol::UCI;
  std::string adapter = "polyglot";  // the adapter program for Protocol::POLYGLOT
};

// The engine's input line holds 8,191 characters.
inline constexpr std::size_t POSITION_LINE_MAX = 8000;

// The UCI position line of a game: "position startpos|fen FEN moves ...";
// one longer than max_length starts instead from the position after the
// last irreversible move, which keeps all an engine needs for repetitions
// and the fifty-move count.
std::string uci_position_line(const std::string& start_fen, const std::vector<std::string>& moves,
                              std::size_t max_length = POSITION_LINE_MAX);

// Reads one engine's words: name=NAME cmd=COMMAND option.NAME=VALUE ponder
// protocol=uci|xboard|polyglot adapter=PATH. False with a message on error.
bool parse_player_word(const std::string& word, PlayerSpec& spec, std::string& error);

// What became of one request for a move.
struct MoveReply {
  enum Kind { MOVE, HANG, CRASH, RESIGN } kind = MOVE;
  std::string move;    // coordinate text
  std::string ponder;  // the expected reply, when the program names one
  double elapsed_ms = 0;
  bool ponderhit = false;
  std::string detail;  // for a hang or crash: what was seen
};

// One program, started for a series of games. Every wait is bounded; a
// program that misses a bound is killed by its pid and started afresh for
// the next game.
class Player {
 public:
  explicit Player(PlayerSpec spec);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // When set, every line to and from every program goes there, with a
  // timestamp (ms), the program's name and pid.
  static std::FILE* log_file;

  const PlayerSpec& spec() const { return spec_; }
  std::string name() const { return spec_.name.empty() ? id_name_ : spec_.name; }
  bool running() const { return child_.running(); }

  // Starts the program when it does not run and prepares a new game from
  // fen (the start position when empty). False with the reason on failure.
  bool new_game(const std::string& fen, const TimeControl& tc, std::string& error);

  // Asks for a move in the position after moves, with the clocks as they
  // stand; waits at most limit_ms after the search starts. A ponder search
  // that guessed wrong is stopped first, its best move awaited at most
  // margin_ms (on nobody's clock, as a GUI does it). other is the opponent,
  // whose output is drained meanwhile so that it never blocks.
  MoveReply request_move(const std::vector<std::string>& moves, const GameClock& clock, Colour side, double limit_ms,
                         double margin_ms, Player* other);

  // Starts a ponder search on the position after moves (the last one being
  // the expected reply). UCI only; false when the program cannot be told.
  bool start_pondering(const std::vector<std::string>& moves, const GameClock& clock);
  bool pondering() const { return pondering_; }
  const std::string& ponder_move() const { return ponder_move_; }
  // Ends a ponder search that guessed wrong, or the one left at the end of
  // a game: "stop", then its best move is read and dropped. False when no
  // best move came within margin_ms (the program is then killed).
  bool stop_pondering(double margin_ms, Player* other);

  // Reads and drops whatever the program has printed (a best move printed
  // early by a ponder search is kept for its ponderhit).
  void drain();
  // Kills the program (a hang or a fault): the next game starts it anew.
  void kill();
  // Ends the program politely: "quit" (or xboard's), then a kill after a while.
  void quit();

 private:
  bool start(std::string& error);
  bool handshake_uci(std::string& error);
  bool handshake_xboard(std::string& error);
  bool write(const std::string& line);
  void log_line(const char* direction, const std::string& line) const;
  bool take_line(std::string& line);
  bool read_line(std::string& line, proc::ChildProcess::Clock::time_point deadline);
  // Waits for a line that begins with one of the prefixes; drains other.
  // Returns the line, or empty with kind set to HANG or CRASH.
  std::optional<std::string> wait_for(const std::vector<std::string>& prefixes,
                                      proc::ChildProcess::Clock::time_point deadline, Player* other,
                                      MoveReply::Kind& failure);
  // What became of a program whose output has ended.
  std::string end_of_output();
  std::string position_line(const std::vector<std::string>& moves) const;

  PlayerSpec spec_;
  proc::ChildProcess child_;
  std::string id_name_;
  std::string start_fen_;
  bool has_ponder_option_ = false;
  bool pondering_ = false;
  std::string ponder_move_;
  std::optional<std::string> early_bestmove_;
  std::size_t xboard_synced_ = 0;  // moves the xboard program has been told
  std::string temp_dir_;           // polyglot's settings, removed with the player
  int ping_ = 0;
};

}  // namespace match
