// The engine itself through two pipes, as a GUI drives it: the uci reply
// and the option replies, end of input and quit, long and broken lines, the
// protocol states around a search, bad input, the start-up and Hash
// allocation failures, and the reply times.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "position/legal_moves.h"
#include "position/move_text.h"
#include "position/position_command.h"
#include "uci_option_cases.h"
#include "uci_pipe.h"

namespace {

using test::SLOW;
using test::UciPipe;

std::string engine_path() { return VANTOR_ENGINE; }

// The move texts of the legal moves of the position a position line sets up.
std::vector<std::string> legal_moves_after(const std::string& position_line) {
  set_position_from_command(position_line);
  Move moves[LEGAL_MOVES_MAX];
  generate_legal_moves(moves);
  std::vector<std::string> texts;
  for (const Move* m = moves; *m != MOVE_NONE; ++m) {
    char text[8];
    move_to_text(*m, text);
    texts.emplace_back(text);
  }
  return texts;
}

// The move of a "bestmove" line.
std::string best_move_of(const std::string& line) {
  std::istringstream words(line);
  std::string keyword, move;
  words >> keyword >> move;
  return keyword == "bestmove" ? move : "";
}

bool is_legal(const std::string& move, const std::string& position_line) {
  const auto moves = legal_moves_after(position_line);
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

// "isready" answered, with whatever lines the engine had to send first.
void expect_ready(UciPipe& engine, int timeout_ms = 3000) {
  engine.write_line("isready");
  ASSERT_TRUE(engine.read_until("readyok", timeout_ms * SLOW).has_value());
}

// Sends the lines, then waits for the search's best move; returns it.
std::string search(UciPipe& engine, const std::vector<std::string>& lines, int timeout_ms = 10000) {
  for (const auto& l : lines) engine.write_line(l);
  const auto reply = engine.read_until("bestmove", timeout_ms * SLOW);
  return reply ? best_move_of(reply->back()) : "";
}

// A search of depth 2 that ends in a legal move of the position line.
void expect_sound_search(UciPipe& engine, const std::string& position_line) {
  const std::string move = search(engine, {"go depth 2"});
  EXPECT_TRUE(is_legal(move, position_line)) << "bestmove " << move << " after " << position_line;
}

TEST(UciEngine, UciReplyIsTheTwentyNineLines) {
  UciPipe engine(engine_path());
  engine.write_line("uci");
  const auto lines = engine.read_until("uciok");
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), std::size(test::UCI_REPLY));
  for (std::size_t i = 0; i < lines->size(); ++i) EXPECT_EQ((*lines)[i] + "\n", test::UCI_REPLY[i]);
  engine.write_line("quit");
  EXPECT_EQ(engine.wait_exit(), 0);
}

// Each option line's reply, byte for byte; a line without one lets the
// next "readyok" come first.
TEST(UciEngine, SetoptionReplies) {
  UciPipe engine(engine_path());
  for (const test::OptionCase& c : test::option_cases()) {
    engine.write_line(c.line);
    engine.write_line("isready");
    const auto lines = engine.read_until("readyok");
    ASSERT_TRUE(lines.has_value()) << c.line;
    std::string reply;
    for (std::size_t i = 0; i + 1 < lines->size(); ++i) reply += (*lines)[i] + "\n";
    EXPECT_EQ(reply, c.reply) << c.line.substr(0, 80);
  }
}

int nice_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command name's closing parenthesis; nice is the
  // 19th field of the line, the 17th after it.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 17; ++i) rest >> field;
  return std::stoi(field);
}

// Low is nice 10; going back needs the privilege to raise the priority, and
// a refusal is said in one "info string" after the reply.
TEST(UciEngine, EnginePriority) {
  UciPipe engine(engine_path());
  const int start_nice = nice_of(engine.pid());
  if (start_nice > 0) GTEST_SKIP() << "the engine starts below the normal priority";
  const bool privileged = geteuid() == 0;
  int nice = 0;
  for (const test::PriorityCase& c : test::PRIORITY_CASES) {
    SCOPED_TRACE(c.line);
    engine.write_line(c.line);
    engine.write_line("isready");
    const auto lines = engine.read_until("readyok");
    ASSERT_TRUE(lines.has_value());
    const bool refused = c.nice < nice && !privileged;
    if (!refused) nice = c.nice;
    ASSERT_EQ(lines->size(), refused ? 3u : 2u);
    EXPECT_EQ((*lines)[0] + "\n", c.reply);
    if (refused) {
      EXPECT_TRUE((*lines)[1].starts_with("info string ")) << (*lines)[1];
    }
    EXPECT_EQ(nice_of(engine.pid()), nice);
  }
}

TEST(UciEngine, EndOfInputAndQuit) {
  {
    UciPipe engine(engine_path());
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(), 0);
  }
  {
    // An unterminated last line still runs.
    UciPipe engine(engine_path());
    engine.write_raw("isready");
    EXPECT_TRUE(engine.silent_for(100));
    engine.close_input();
    EXPECT_EQ(engine.read_line(), "readyok");
    EXPECT_EQ(engine.wait_exit(), 0);
  }
  {
    UciPipe engine(engine_path());
    engine.write_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(engine.read_line(), std::nullopt);
  }
}

// A line longer than the loop's buffer arrives in pieces, each run as a
// line: the tail of an over-long line is not lost.
TEST(UciEngine, LongLinesArriveInPieces) {
  UciPipe engine(engine_path());
  engine.write_line(std::string(8191, 'x') + "isready");
  EXPECT_EQ(engine.read_line(), "readyok");
  engine.write_line(std::string(8191 * 2, ' ') + "isready");
  EXPECT_EQ(engine.read_line(), "readyok");
  EXPECT_TRUE(engine.silent_for(100));
  engine.write_line("isready");
  EXPECT_EQ(engine.read_line(), "readyok");
}

// Input a GUI should never send, each followed by a working engine: it
// still answers "isready" and a search ends in a legal move.
TEST(UciEngine, BadInputLeavesAWorkingEngine) {
  std::mt19937 random(20240611);
  std::string noise;
  for (int i = 0; i < 3000; ++i) {
    char c = static_cast<char>(random() & 0xFF);
    noise += c == '\n' ? ' ' : c;
  }
  struct Case {
    std::vector<std::string> lines;
    bool stop;  // the line starts a search to end
  };
  const Case cases[] = {
      {{"go wtime -5"}, true},
      {{"go wtime 99999999999"}, true},
      {{"go depth"}, true},
      {{"go depth 2147483647"}, true},
      {{"go mate -2147483648"}, true},
      {{"go nodes 99999999999999999999999"}, true},
      {{"go movestogo -1 wtime 2000 winc -99999999999 btime"}, true},
      {{"go infinite searchmoves e2e4 zz99 e7e8b a"}, true},
      {{"setoption name Hash value abc"}, false},
      {{"setoption name Hash value"}, false},
      {{"setoption name Hash value -5"}, false},
      {{"setoption name NalimovCache value 4096"}, false},
      {{"setoption name MultiPV value 2147483648"}, false},
      {{"position startpos moves e2e5"}, false},
      {{"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 z"}, false},
      {{"position fen 8/8/8/8/8/8/8/8 w KQkq e3 moves e2e4"}, false},
      {{std::string(10000, 'q')}, false},
      {{noise}, false},
      {{"position startpos moves d2d4\r", "isready\r"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0].substr(0, 60));
    UciPipe engine(engine_path());
    for (const auto& l : c.lines) engine.write_line(l);
    if (c.stop) {
      engine.write_line("stop");
      ASSERT_TRUE(engine.read_until("bestmove", 10000 * SLOW).has_value());
    }
    expect_ready(engine);
    // The search runs on the last position line the engine took whole (the
    // start position for every other case).
    std::string position = "position startpos";
    if (c.lines[0].starts_with("position startpos moves e2e4")) position = c.lines[0];
    if (c.lines[0].starts_with("position startpos moves d2d4")) position = "position startpos moves d2d4";
    if (c.lines[0].starts_with("position fen")) {
      EXPECT_EQ(search(engine, {"go depth 2"}), "a1a1");
      continue;
    }
    // The legal moves of the line's prefix; the GUI then plays on.
    expect_sound_search(engine, position);
  }
}

TEST(UciEngine, InvalidPositionGivesA1A1) {
  UciPipe engine(engine_path());
  EXPECT_EQ(search(engine, {"position fen garbage", "go"}, 2000), "a1a1");
  EXPECT_EQ(search(engine, {"go infinite"}, 2000), "a1a1");  // nothing is held
  expect_ready(engine);
  EXPECT_TRUE(engine.silent_for(200));
}

// Every line read until "readyok", which the engine sends once it has
// served what came before it.
std::vector<std::string> lines_until_ready(UciPipe& engine, int timeout_ms = 3000) {
  engine.write_line("isready");
  auto lines = engine.read_until("readyok", timeout_ms * SLOW);
  return lines ? *lines : std::vector<std::string>{};
}

int best_moves_in(const std::vector<std::string>& lines) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("bestmove"); }));
}

// A move list the engine cannot play to its end is cut where it stops, and
// one line says so; a promotion letter on a piece's move is no reason to
// stop, so the side to move stays the controller's.
TEST(UciEngine, PositionLineCutWhereItsMovesStop) {
  UciPipe engine(engine_path());
  engine.write_line("position startpos moves e2e4 e7e5 b1c3q");
  EXPECT_EQ(lines_until_ready(engine), std::vector<std::string>{"readyok"});
  const std::string move = search(engine, {"go depth 3"});
  EXPECT_TRUE(is_legal(move, "position startpos moves e2e4 e7e5 b1c3")) << "bestmove " << move;

  engine.write_line("position startpos moves e2e4 e7e5 g1f3 b8c6 e1g1 g8f6");
  EXPECT_EQ(lines_until_ready(engine),
            (std::vector<std::string>{"info string position: move e1g1 cannot be played; the moves before it stand",
                                      "readyok"}));
  const std::string cut = search(engine, {"go depth 3"});
  EXPECT_TRUE(is_legal(cut, "position startpos moves e2e4 e7e5 g1f3 b8c6")) << "bestmove " << cut;
}

// A side in check whose search moves name none of its legal moves is not
// mated: the search has nothing to do, scores 0 and answers a1a1. A side
// with no legal move at all still shows as mated.
TEST(UciEngine, NoMoveToSearchInCheckIsNoMateUnlessMated) {
  struct Case {
    const char* position;
    const char* go;
    const char* score;  // what every score line shows
  };
  const Case cases[] = {
      {"position fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "go depth 3 searchmoves a2a3", " score cp 0 "},
      {"position fen 6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "go depth 3", " score mate 0 "},
  };
  UciPipe engine(engine_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    engine.write_line(c.position);
    engine.write_line(c.go);
    const auto reply = engine.read_until("bestmove", 10000 * SLOW);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->back(), "bestmove a1a1");
    int scores = 0;
    for (const std::string& l : *reply) {
      if (l.find(" score ") == std::string::npos) continue;
      ++scores;
      EXPECT_NE(l.find(c.score), std::string::npos) << l;
    }
    EXPECT_GT(scores, 0);
  }
}

// A search held for "stop" or "ponderhit" reports once, when told.
TEST(UciEngine, HeldSearchesReportOnce) {
  struct Case {
    const char* go;
    const char* release;
  };
  for (const Case c : {Case{"go infinite", "stop"}, Case{"go ponder", "stop"}, Case{"go ponder", "ponderhit"},
                       Case{"go ponder wtime 2000 btime 2000", "ponderhit"}}) {
    SCOPED_TRACE(std::string(c.go) + " + " + c.release);
    UciPipe engine(engine_path());
    const std::string position = "position startpos moves e2e4";
    engine.write_line(position);
    engine.write_line(c.go);
    EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 0);
    usleep(200 * 1000);
    engine.write_line(c.release);
    const auto reply = engine.read_until("bestmove", 10000 * SLOW);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(is_legal(best_move_of(reply->back()), position)) << reply->back();
    // Nothing more: neither the same move again nor a second search.
    const auto rest = lines_until_ready(engine);
    EXPECT_EQ(best_moves_in(rest), 0);
    engine.write_line("stop");
    engine.write_line("ponderhit");
    EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 1) << "the idle ponderhit repeats the move, stop does not";
  }
}

// A held search that ends by itself keeps its move until it is released.
TEST(UciEngine, HeldSearchThatEndsWaitsForTheRelease) {
  struct Case {
    const char* fen;
    const char* go;
    const char* release;
    const char* move;
  };
  const Case cases[] = {
      // Stalemate: the deepening runs through its iterations over no move.
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", "go infinite", "stop", "a1a1"},
      // A ponder search ends at a mate it has found.
      {"7k/8/6K1/8/8/8/8/R7 w - -", "go ponder", "ponderhit", "a1a8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    UciPipe engine(engine_path());
    engine.write_line(std::string("position fen ") + c.fen);
    engine.write_line(c.go);
    usleep(1000 * 1000);
    EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 0);
    engine.write_line(c.release);
    const auto reply = engine.read_until("bestmove", 3000 * SLOW);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(best_move_of(reply->back()), c.move);
  }
}

// While a search runs, position, go and ucinewgame change nothing; isready,
// setoption (Hash and Clear Hash included) act at once and the search goes
// on with the new table.
TEST(UciEngine, SearchIgnoresPositionGoAndNewGame) {
  UciPipe engine(engine_path());
  engine.write_line("position startpos moves e2e4 e7e5");
  engine.write_line("go infinite");
  usleep(100 * 1000);
  engine.write_line("position startpos moves d2d4");
  engine.write_line("go depth 1");
  engine.write_line("ucinewgame");
  engine.write_line("setoption name Hash value 16");
  engine.write_line("setoption name Clear Hash");
  engine.write_line("setoption name Hash value 64");
  engine.write_line("setoption name MultiPV value 1");
  const auto during = lines_until_ready(engine);
  EXPECT_EQ(best_moves_in(during), 0);
  EXPECT_EQ(during.size() >= 2 ? during[during.size() - 2] : "", "info displaying 1 variations");
  usleep(200 * 1000);
  engine.write_line("stop");
  const std::string position = "position startpos moves e2e4 e7e5";
  const auto reply = engine.read_until("bestmove", 3000 * SLOW);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(is_legal(best_move_of(reply->back()), position)) << reply->back();
  EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 0);
  expect_sound_search(engine, position);
}

// The table resized and cleared again and again while the search runs,
// each change served at another node block: the search goes on with the
// new table every time (the sanitizer build checks every access).
TEST(UciEngine, HashChangesDuringASearch) {
  UciPipe engine(engine_path());
  const std::string position = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  engine.write_line(position);
  engine.write_line("go infinite");
  for (int i = 0; i < 12; ++i) {
    usleep(30 * 1000);
    engine.write_line("setoption name Hash value " + std::to_string(2 + i % 4 * 5));
    usleep(30 * 1000);
    engine.write_line("setoption name Clear Hash");
    EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 0);
  }
  engine.write_line("stop");
  const auto reply = engine.read_until("bestmove", 3000 * SLOW);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(is_legal(best_move_of(reply->back()), position)) << reply->back();
}

// "stop" right after "position": a ponder search of its own, ended at its
// first poll, reports the move for that position.
TEST(UciEngine, StopRightAfterPosition) {
  UciPipe engine(engine_path());
  const std::string position = "position startpos moves e2e4";
  const std::string move = search(engine, {position, "stop"}, 3000);
  EXPECT_TRUE(is_legal(move, position)) << move;
  EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 0);
}

TEST(UciEngine, QuitOrEndOfInputDuringASearch) {
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "quit" : "end of input");
    UciPipe engine(engine_path());
    engine.write_line("go infinite");
    usleep(100 * 1000);
    if (quit) {
      engine.write_line("quit");
    } else {
      engine.close_input();
    }
    EXPECT_EQ(engine.wait_exit(2000 * SLOW), 0);
    std::vector<std::string> rest;
    while (auto line = engine.read_line(100)) rest.push_back(*line);
    EXPECT_EQ(best_moves_in(rest), 0);
    EXPECT_EQ(best_moves_in(engine.transcript()), 0);
  }
}

// An idle "ponderhit" repeats the last search's move only while the board
// is still that search's.
TEST(UciEngine, IdlePonderhitOnlyOnTheSearchedBoard) {
  UciPipe engine(engine_path());
  engine.write_line("ponderhit");
  EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 0) << "no search has run";
  const std::string move = search(engine, {"position startpos moves e2e4", "go depth 2"});
  engine.write_line("ponderhit");
  const auto again = lines_until_ready(engine);
  ASSERT_EQ(best_moves_in(again), 1);
  EXPECT_EQ(best_move_of(*std::find_if(again.begin(), again.end(),
                                       [](const std::string& l) { return l.starts_with("bestmove"); })),
            move);
  engine.write_line("position startpos moves e2e4 e7e5");
  expect_ready(engine);
  engine.write_line("ponderhit");
  EXPECT_EQ(best_moves_in(lines_until_ready(engine)), 0) << "the board is no longer the searched one";
}

// Reply times, a few tries each (the figures take 200).
TEST(UciEngine, ReplyTimes) {
  if (SLOW > 1) GTEST_SKIP() << "times are measured on the optimised build";
  UciPipe engine(engine_path());
  for (int i = 0; i < 3; ++i) {
    engine.write_line("go infinite");
    usleep(100 * 1000);
    engine.write_line("isready");
    ASSERT_TRUE(engine.read_until("readyok").has_value());
    EXPECT_LE(engine.last_reply_ms(), 200.0);
    engine.write_line("stop");
    ASSERT_TRUE(engine.read_until("bestmove").has_value());
    EXPECT_LE(engine.last_reply_ms(), 200.0);

    engine.write_line("go movetime 1000");
    ASSERT_TRUE(engine.read_until("bestmove", 3000).has_value());
    EXPECT_GE(engine.last_reply_ms(), 200.0);
    EXPECT_LE(engine.last_reply_ms(), 1200.0);

    engine.write_line("go wtime 500 btime 500");
    ASSERT_TRUE(engine.read_until("bestmove").has_value());
    EXPECT_LE(engine.last_reply_ms(), 200.0);
  }
}

#ifndef VANTOR_SANITIZED
// The engine under a cap on its address space, through the shell.
std::vector<std::string> capped(std::size_t kilobytes) {
  return {"-c", "ulimit -v " + std::to_string(kilobytes) + "; exec \"$0\" 2>&1", engine_path()};
}

std::size_t address_space_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoul(line.substr(7));
  return 0;
}

// The table of start-up cannot be allocated: one line on standard error,
// exit status 1, no protocol line.
TEST(UciEngine, FailedStartUpAllocationEndsWithStatusOne) {
  std::size_t running_kb = 0;
  {
    UciPipe engine(engine_path());
    expect_ready(engine);
    running_kb = address_space_kb(engine.pid());
    ASSERT_GT(running_kb, 32u * 1024);
  }
  // Room for everything but half the 32 MB table.
  UciPipe engine("/bin/sh", capped(running_kb - 16 * 1024));
  const auto line = engine.read_line();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "vantor: cannot allocate the transposition table");
  EXPECT_EQ(engine.read_line(), std::nullopt);
  EXPECT_EQ(engine.wait_exit(), 1);
}

// "Hash" asking for more than the process may have: one info string, and
// the old table goes on serving the searches. Above 4096 MB the handler
// asks for 4096.
TEST(UciEngine, HashBeyondTheMemoryKeepsTheOldTable) {
  UciPipe engine("/bin/sh", capped(1024 * 1024));
  for (const char* value : {"4096", "5000"}) {
    engine.write_line(std::string("setoption name Hash value ") + value);
    engine.write_line("isready");
    const auto lines = engine.read_until("readyok");
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0], "info string Hash: cannot allocate 4096 MB, keeping 32 MB");
  }
  expect_sound_search(engine, "position startpos");
  // A size that fits is still taken.
  engine.write_line("setoption name Hash value 128");
  expect_ready(engine);
  EXPECT_GT(address_space_kb(engine.pid()), 128u * 1024);
}
#endif

}  // namespace
