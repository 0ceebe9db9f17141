// A tiny scripted UCI program for the match and fuzz tools' tests: it plays
// the first legal move of the position it was given (and names the first
// legal reply as its ponder move), holds the answer of "go infinite" and
// "go ponder" until "stop" or "ponderhit", and can be told to misbehave at
// its Nth "go" of a game (counted from the start or the last "ucinewgame"):
//   fake_uci [--fault illegal|crash|hang|slow --at N] [--slow-ms MS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/referee.h"

namespace {

struct Position {
  referee::Board board;
  bool valid = true;
};

// "position startpos|fen FEN [moves ...]": the moves are played up to the
// first that is not legal.
Position read_position(const std::string& line) {
  Position p;
  std::istringstream in(line);
  std::string word;
  in >> word >> word;
  if (word == "fen") {
    std::string fen;
    while (in >> word && word != "moves") fen += (fen.empty() ? "" : " ") + word;
    p.valid = p.board.set_fen(fen);
  } else if (word != "startpos") {
    p.valid = false;
  } else {
    in >> word;
  }
  if (p.valid && word == "moves")
    while (in >> word && p.board.play(word)) {
    }
  return p;
}

std::string answer(const Position& p) {
  if (!p.valid || p.board.legal_moves().empty()) return "bestmove a1a1";
  const std::string move = p.board.legal_moves().front().text;
  referee::Board after = p.board;
  after.play(move);
  if (after.legal_moves().empty()) return "bestmove " + move;
  return "bestmove " + move + " ponder " + after.legal_moves().front().text;
}

void say(const std::string& line) { std::cout << line << std::endl; }

}  // namespace

int main(int argc, char** argv) {
  std::string fault;
  int fault_at = 0, slow_ms = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--fault") fault = argv[i + 1];
    if (a == "--at") fault_at = std::atoi(argv[i + 1]);
    if (a == "--slow-ms") slow_ms = std::atoi(argv[i + 1]);
  }
  Position position;
  Position held;
  bool holding = false;
  int searches = 0;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "uci") {
      say("id name fake-first-move");
      say("id author the test suite");
      say("option name Ponder type check default false");
      say("option name Hash type spin default 1 min 1 max 16");
      say("uciok");
    } else if (line == "isready") {
      say("readyok");
    } else if (line == "ucinewgame") {
      searches = 0;
    } else if (line == "quit") {
      return 0;
    } else if (line.starts_with("position ") && !holding) {
      position = read_position(line);
    } else if (line.starts_with("go") && !holding) {
      ++searches;
      const bool faulty = searches == fault_at;
      if (faulty && fault == "crash") std::abort();
      if (faulty && fault == "hang") {
        for (std::string ignored; std::getline(std::cin, ignored);) {
        }
        return 0;
      }
      if (faulty && fault == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(slow_ms));
      if (faulty && fault == "illegal") {
        say("bestmove a1b4");  // no man ever moves so
        continue;
      }
      if (line.find("infinite") != std::string::npos || line.find("ponder") != std::string::npos) {
        held = position;
        holding = true;
        continue;
      }
      say(answer(position));
    } else if ((line == "stop" || line == "ponderhit") && holding) {
      holding = false;
      say(answer(held));
    }
  }
  return 0;
}
