// Refereed match between two programs:
//   match [options] --engine WORDS... --engine WORDS...
// Engine words: name=NAME cmd="PROGRAM ARGS" option.NAME=VALUE ponder
//   protocol=uci|xboard|polyglot adapter=PATH
// Options: --games N (2) --concurrency C (1) --tc BASE+INC (seconds, 10+0.1)
//   --movetime MS --openings FILE --pgn FILE --max-plies N (0: none)
//   --margin MS (1000) --event TEXT --log FILE (every line to and from the
//   programs, timed)
// Each opening is played twice, colours swapped; every move is checked
// against the referee's legal moves before it is played. The summary ends
// with the first engine's score in percent and its 95% error bar, alone on
// the last line. Exit status 0 when no program made an illegal move,
// crashed, hung or lost on time; 1 when one did; 2 on a usage error.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "match_stats.h"
#include "players.h"
#include "referee.h"

namespace {

using match::GameClock;
using match::MoveReply;
using match::Player;
using match::PlayerSpec;
using referee::Board;
using referee::GameEnd;

// The values index EngineTotals::faults, so FAULT_KINDS has to stay last. A resignation is
// recorded as NO_FAULT: it loses the game but leaves the exit status alone.
enum Fault { NO_FAULT, ILLEGAL, CRASH, HANG, TIME_LOSS, FAULT_KINDS };

// Filled in by main before the worker threads start and only read after that, which is why the
// workers can share one copy without a lock.
struct Settings {
  PlayerSpec engines[2];
  int games = 2;
  int concurrency = 1;
  match::TimeControl tc;
  std::vector<std::string> openings;
  std::string pgn_path;
  int max_plies = 0;
  // Used twice: added to the clock to decide when a silent program counts as hung, and given to
  // stop_pondering when a leftover ponder search is ended.
  double margin_ms = 1000;
  std::string event = "Vantor match";
};

// One move as the statistics see it.
struct MoveRecord {
  int engine;  // 0 or 1: which of the two programs moved
  double elapsed_ms;
  double clock_ms;  // the mover's clock when its search started
  bool ponderhit;
  int ply;
};

// Arrays of two here are indexed by engine, not by colour, because the engines swap colours from
// game to game. moves holds only moves the board accepted, while records also takes a move that
// came too late or was illegal, so records can be one longer than moves.
struct GameRecord {
  int index = 0;
  int opening = 0;
  int white = 0;  // engine index playing White
  std::string start_fen;
  std::vector<std::string> moves;
  std::string result;  // "1-0", "0-1", "1/2-1/2"
  std::string reason;
  Fault fault = NO_FAULT;
  // An index into the engines only when fault is set; print_summary tests fault before using it.
  int fault_engine = -1;
  double overshoot_ms = 0;
  std::vector<MoveRecord> records;
  int ponder_searches[2] = {0, 0};
  int bad_ponder_moves[2] = {0, 0};
  int ponder_hangs[2] = {0, 0};
};

// The mover's loss, for a fault or a resignation.
void lose(GameRecord& g, Colour side, int engine, Fault fault, const std::string& reason) {
  g.result = side == WHITE ? "0-1" : "1-0";
  g.reason = reason;
  g.fault = fault;
  g.fault_engine = fault == NO_FAULT ? -1 : engine;
}

// Plays one game to its end. The loop asks the mover for a move, charges its clock, has the board
// accept the move and may then set the mover pondering. Each way out of the loop first sets result
// and reason, which the PGN and the summary rely on.
GameRecord play_game(const Settings& s, Player* players[2], int index, int opening) {
  GameRecord g;
  g.index = index;
  g.opening = opening;
  // Together with main's choice of opening this gives the colour swap: games 4 and 5 both use
  // opening 2 (given at least three openings), with engine 0 as White in game 4 and engine 1 in
  // game 5. by_side then maps a colour to its player.
  g.white = index % 2;
  g.start_fen = s.openings.empty() ? "" : s.openings[static_cast<std::size_t>(opening)];
  Player* by_side[2] = {players[g.white], players[1 - g.white]};
  auto engine_of = [&](Colour side) { return side == WHITE ? g.white : 1 - g.white; };

  Board board;
  if (!g.start_fen.empty()) board.set_fen(g.start_fen);
  // Read back from the board, so the record holds a full FEN even when no openings file was given,
  // and in the form write_pgn compares with the normal start.
  g.start_fen = board.fen();
  for (Colour side : {WHITE, BLACK}) {
    std::string error;
    // A program that cannot start loses as a crash before any move. White is tried first, so if
    // both would fail only White is blamed.
    if (!by_side[side]->new_game(g.start_fen, s.tc, error)) {
      lose(g, side, engine_of(side), CRASH, "failed to start: " + error);
      return g;
    }
  }
  GameClock clock(s.tc);
  for (int ply = 0;; ++ply) {
    // Tested before the ply limit, so that with a limit of 100 a mate given by the 100th ply still
    // counts as a win and not as an adjudicated draw.
    const GameEnd end = board.game_end();
    if (end != GameEnd::NONE) {
      // In a checkmate the side to move is the one mated, so the other side gets the point; the
      // other endings are draws.
      g.result = end == GameEnd::CHECKMATE ? (board.side_to_move() == WHITE ? "0-1" : "1-0") : "1/2-1/2";
      g.reason = referee::game_end_text(end);
      break;
    }
    if (s.max_plies > 0 && ply >= s.max_plies) {
      g.result = "1/2-1/2";
      g.reason = "adjudicated: move limit";
      break;
    }
    const Colour side = board.side_to_move();
    Player& mover = *by_side[side];
    Player& waiting = *by_side[opposite(side)];
    // The margin separates a slow move from no move. With 3000 ms left and a margin of 1000, a
    // move after 3400 ms is a time loss with an overshoot of 400 ms, while silence beyond 4000 ms
    // is a hang.
    const double limit = clock.hang_limit_ms(side, s.margin_ms);
    const MoveReply reply = mover.request_move(g.moves, clock, side, limit, s.margin_ms, &waiting);
    if (reply.kind == MoveReply::HANG || reply.kind == MoveReply::CRASH) {
      // The worker passes this same Player to its next game, so a program that stopped answering
      // must not be left running.
      mover.kill();
      lose(g, side, engine_of(side), reply.kind == MoveReply::HANG ? HANG : CRASH,
           std::string(reply.kind == MoveReply::HANG ? "hang: " : "crash: ") + reply.detail);
      break;
    }
    if (reply.kind == MoveReply::RESIGN) {
      lose(g, side, engine_of(side), NO_FAULT, "resigns");
      break;
    }
    // The clock is charged before the move is tried on the board, so a move that is both late and
    // illegal counts as a time loss.
    const match::MoveCharge charge = clock.charge(side, reply.elapsed_ms);
    // Recorded ahead of the flag and legality checks so that the timing figures include the move
    // that lost the game, often the slowest one.
    g.records.push_back({engine_of(side), reply.elapsed_ms, charge.before_ms, reply.ponderhit, ply});
    if (charge.flag_fell) {
      char text[96];
      std::snprintf(text, sizeof text, "time loss: %.1f ms over the clock", charge.overshoot_ms);
      lose(g, side, engine_of(side), TIME_LOSS, text);
      g.overshoot_ms = charge.overshoot_ms;
      break;
    }
    if (!board.play(reply.move)) {
      lose(g, side, engine_of(side), ILLEGAL, "illegal move \"" + reply.move + "\" in " + board.fen());
      break;
    }
    g.moves.push_back(reply.move);
    // Pondering as a GUI does it: the expected reply is appended to the
    // game and searched on the opponent's time, when it is legal.
    if (mover.spec().ponder && !reply.ponder.empty() && board.game_end() == GameEnd::NONE) {
      // The guess is tried on a copy because the real board must stay at the position actually
      // reached. If the mover plays e2e4 and expects e7e5, the program searches the line e2e4 e7e5
      // while g.moves still ends with e2e4. An unplayable guess is only counted and costs nothing
      // in the game.
      Board after = board;
      if (after.play(reply.ponder)) {
        std::vector<std::string> line = g.moves;
        line.push_back(reply.ponder);
        if (mover.start_pondering(line, clock)) ++g.ponder_searches[engine_of(side)];
      } else {
        ++g.bad_ponder_moves[engine_of(side)];
      }
    }
  }
  // Either program may still be searching on a guess when the game ends, and it has to be stopped
  // before the worker starts another game with it. Failing to stop leaves the result as it is, but
  // is counted as a hang in the summary and makes the exit status 1.
  for (int e : {0, 1})
    if (players[e]->pondering() && !players[e]->stop_pondering(s.margin_ms, nullptr)) ++g.ponder_hangs[e];
  return g;
}

// Games and openings are numbered from 0 inside and from 1 in what is printed. names is indexed by
// engine, hence the lookup through g.white.
std::string record_line(const GameRecord& g, const std::string names[2]) {
  std::ostringstream out;
  out << "game " << g.index + 1 << " (opening " << g.opening + 1 << "): " << names[g.white] << " - "
      << names[1 - g.white] << " " << g.result << " " << g.reason << ", " << g.moves.size() << " plies";
  return out.str();
}

// Replays the game on a fresh board, since both the move numbers and the SAN text depend on the
// position before each move.
void write_pgn(std::ostream& out, const GameRecord& g, const std::string names[2], const Settings& s,
               const std::string& date) {
  out << "[Event \"" << s.event << "\"]\n[Site \"local\"]\n[Date \"" << date << "\"]\n[Round \"" << g.index + 1
      << "\"]\n[White \"" << names[g.white] << "\"]\n[Black \"" << names[1 - g.white] << "\"]\n[Result \"" << g.result
      << "\"]\n";
  Board board;
  board.set_fen(g.start_fen);
  // The start position is given only when it differs from the normal one, which readers of PGN
  // assume when the FEN tag is absent.
  if (board.fen() != Board().fen()) out << "[SetUp \"1\"]\n[FEN \"" << g.start_fen << "\"]\n";
  out << "[TimeControl \"" << match::time_control_text(s.tc) << "\"]\n[PlyCount \"" << g.moves.size()
      << "\"]\n[Termination \"" << g.reason << "\"]\n\n";
  std::string text;
  std::size_t column = 0;
  // Wraps the move text at 79 columns; the extra 1 is the space before the word. At column 74 a
  // word of 4 still fits (74 + 4 + 1 = 79), while one of 5 starts a new line. Words are never
  // split, so a long reason, emitted as one word, may run past the limit.
  auto emit = [&](const std::string& word) {
    if (column + word.size() + 1 > 79) text += '\n', column = 0;
    if (column) text += ' ', ++column;
    text += word;
    column += word.size();
  };
  for (std::size_t i = 0; i < g.moves.size(); ++i) {
    // A number goes before White's moves, and before the first move even if Black makes it: a game
    // starting with Black at move 12 opens with "12...".
    if (board.side_to_move() == WHITE || i == 0)
      emit(std::to_string(board.fullmove_number()) + (board.side_to_move() == WHITE ? "." : "..."));
    // The SAN has to be made before the move is played, as it describes the move from the position
    // it leaves.
    emit(board.san(g.moves[i]));
    board.play(g.moves[i]);
  }
  // Checkmates and draws get no comment in the move text; their reason stands only in the
  // Termination tag.
  if (g.fault != NO_FAULT || g.reason == "resigns") emit("{" + g.reason + "}");
  emit(g.result);
  out << text << "\n\n";
}

struct EngineTotals {
  int wins = 0, draws = 0, losses = 0;
  int faults[FAULT_KINDS] = {};
  double max_overshoot_ms = 0;
  int moves = 0, clock_moves = 0;
  double share_sum = 0, share_max = 0;
  double total_ms = 0;
  // Starts below zero so that even a move timed at 0 ms replaces it. A value still negative at the
  // end means no move was timed, and the slowest move is then not printed.
  double slowest_ms = -1;
  int slowest_game = 0, slowest_ply = 0;
  double slowest_clock_ms = 0;
  int under_one_second = 0;
  int over_cap = 0;  // moves longer than a budget may ever allow, plus 200 ms for the pipe
  int ponder_searches = 0, ponderhits = 0, bad_ponder_moves = 0;
};

// Adds up the games per engine first and prints afterwards. The games come in index order, so the
// figures do not depend on which worker finished first.
void print_summary(const Settings& s, const std::vector<GameRecord>& games, const std::string names[2]) {
  EngineTotals t[2];
  for (const GameRecord& g : games) {
    const int white = g.white, black = 1 - g.white;
    if (g.result == "1-0") ++t[white].wins, ++t[black].losses;
    if (g.result == "0-1") ++t[black].wins, ++t[white].losses;
    if (g.result == "1/2-1/2") ++t[white].draws, ++t[black].draws;
    if (g.fault != NO_FAULT) ++t[g.fault_engine].faults[g.fault];
    if (g.fault == TIME_LOSS)
      t[g.fault_engine].max_overshoot_ms = std::max(t[g.fault_engine].max_overshoot_ms, g.overshoot_ms);
    for (int e : {0, 1}) {
      t[e].ponder_searches += g.ponder_searches[e];
      t[e].bad_ponder_moves += g.bad_ponder_moves[e];
      // Ponder hangs share the counter with hangs that lost a game, so an engine can show more
      // hangs than games lost by hanging.
      t[e].faults[HANG] += g.ponder_hangs[e];
    }
    for (const MoveRecord& m : g.records) {
      EngineTotals& e = t[m.engine];
      ++e.moves;
      e.total_ms += m.elapsed_ms;
      if (m.ponderhit) ++e.ponderhits;
      // The strict comparison keeps the earliest of equally slow moves.
      if (m.elapsed_ms > e.slowest_ms)
        e.slowest_ms = m.elapsed_ms, e.slowest_game = g.index + 1, e.slowest_ply = m.ply + 1,
        e.slowest_clock_ms = m.clock_ms;
      if (!s.tc.fixed_movetime) {
        ++e.clock_moves;
        // The part of the remaining clock one move used: 300 ms out of 10000 is 3%. A move that
        // overran its clock gives more than 100%. An empty clock, possible without an increment,
        // counts as 100% to avoid dividing by zero.
        const double share = m.clock_ms > 0 ? m.elapsed_ms / m.clock_ms : 1;
        e.share_sum += share;
        e.share_max = std::max(e.share_max, share);
        if (m.clock_ms < 1000) ++e.under_one_second;
        // With 5000 ms left the cap is 1000, so a move counts from above 1200 ms. With 1100 ms
        // left a quarter of the excess is only 25, the floor of 50 applies, and the line is at 250
        // ms.
        if (m.elapsed_ms > match::budget_cap_ms(m.clock_ms) + 200) ++e.over_cap;
      }
    }
  }
  std::printf("\n%d games, %s, %d at a time\n", static_cast<int>(games.size()), match::time_control_text(s.tc).c_str(),
              s.concurrency);
  // Only engine 0 is estimated, since each win of one engine is a loss of the other.
  const match::ScoreEstimate est = match::estimate_score(t[0].wins, t[0].draws, t[0].losses);
  for (int e : {0, 1}) {
    const EngineTotals& x = t[e];
    std::printf("%s: +%d =%d -%d, illegal %d, crash %d, hang %d, time loss %d", names[e].c_str(), x.wins, x.draws,
                x.losses, x.faults[ILLEGAL], x.faults[CRASH], x.faults[HANG], x.faults[TIME_LOSS]);
    if (x.faults[TIME_LOSS]) std::printf(" (largest overshoot %.1f ms)", x.max_overshoot_ms);
    std::printf("\n  %d moves, mean %.1f ms", x.moves, x.moves ? x.total_ms / x.moves : 0.0);
    if (x.slowest_ms >= 0) {
      std::printf(", slowest %.1f ms (game %d, ply %d", x.slowest_ms, x.slowest_game, x.slowest_ply);
      if (!s.tc.fixed_movetime) std::printf(", clock %.0f ms", x.slowest_clock_ms);
      std::printf(")");
    }
    std::printf("\n");
    if (x.clock_moves)
      std::printf(
          "  time per move / clock left: mean %.2f%%, max %.2f%%; moves with under 1 s left: %d; "
          "over max((clock - 1 s) / 4, 50 ms) + 200 ms: %d\n",
          100 * x.share_sum / x.clock_moves, 100 * x.share_max, x.under_one_second, x.over_cap);
    if (s.engines[e].ponder)
      std::printf("  ponder searches %d, ponderhits %d, unplayable ponder moves %d\n", x.ponder_searches, x.ponderhits,
                  x.bad_ponder_moves);
  }
  // Infinity is spelled out by hand because the C library may print it as "inf" or "infinity".
  auto elo_text = [](double v) {
    char buf[32];
    if (v == 0) v = 0;  // no "-0"
    if (std::isinf(v))
      std::snprintf(buf, sizeof buf, "%sinf", v < 0 ? "-" : "+");
    else
      std::snprintf(buf, sizeof buf, "%+.0f", v);
    return std::string(buf);
  };
  std::printf("score of %s: %.1f%% +- %.1f%% (95%%, trinomial variance, normal approximation)\n", names[0].c_str(),
              100 * est.score, 100 * est.margin);
  std::printf("Elo difference: %s (95%%: %s .. %s)\n", elo_text(est.elo).c_str(), elo_text(est.elo_low).c_str(),
              elo_text(est.elo_high).c_str());
  // Nothing may be printed to standard output after this, as the bare figures are promised as the
  // last line.
  std::printf("%.1f +- %.1f\n", 100 * est.score, 100 * est.margin);
}

// Each failure sets error and returns false through the comma operator. openings may by then hold
// the positions read so far, so the caller should not go on with them.
bool load_openings(const std::string& path, std::vector<std::string>& openings, std::string& error) {
  std::ifstream in(path);
  if (!in) return error = "cannot read " + path, false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counts skipped lines too, so the number in an error message matches the file.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Board b;
    // A position that is already mate or a draw is refused, because its games would end before the
    // first move.
    if (!b.set_fen(line) || b.game_end() != GameEnd::NONE)
      return error = path + ":" + std::to_string(number) + ": not a playable position", false;
    openings.push_back(b.fen());
  }
  if (openings.empty()) return error = path + " holds no position", false;
  return true;
}

// Returns the exit status, so main can report and leave in one statement.
int usage(const std::string& message) {
  std::fprintf(stderr, "match: %s\n", message.c_str());
  std::fprintf(
      stderr,
      "usage: match [--games N] [--concurrency C] [--tc BASE+INC | --movetime MS] [--openings FILE]\n"
      "             [--pgn FILE] [--max-plies N] [--margin MS] [--event TEXT] [--log FILE]\n"
      "             --engine cmd=PROGRAM [name=NAME] [option.NAME=VALUE]... [ponder] [protocol=uci|xboard|polyglot]\n"
      "             --engine ...\n");
  return 2;
}

// Accepts a whole decimal number from low to 1000000 and leaves value untouched otherwise. "12x"
// fails because end stops at the x. A number too big for long is clamped by strtol and then fails
// the upper limit, so the cast to int cannot overflow.
bool read_int(const char* text, int low, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  int engines = 0;
  std::string openings_path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the value, so the loop's own step then goes past it.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--engine") {
      if (engines == 2) return usage("more than two engines");
      PlayerSpec& spec = s.engines[engines++];
      // Takes words up to the next argument that starts with "--", which is how the end of an
      // engine's description is found.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        std::string error;
        if (!match::parse_player_word(argv[++i], spec, error)) return usage(error);
      }
      if (spec.command.empty()) return usage("an engine needs cmd=PROGRAM");
      continue;
    }
    // The remaining options take exactly one value, fetched before the name is looked at. An
    // unknown option at the very end is therefore reported as missing its value.
    const char* v = next();
    if (!v) return usage("missing value after " + a);
    if (a == "--games") {
      if (!read_int(v, 1, s.games)) return usage("bad --games");
    } else if (a == "--concurrency") {
      if (!read_int(v, 1, s.concurrency)) return usage("bad --concurrency");
    } else if (a == "--tc" || a == "--movetime") {
      // Both options go through one parser: --movetime 200 becomes "movetime=200". If both are
      // given, the later one wins.
      auto tc = match::parse_time_control(a == "--tc" ? std::string(v) : "movetime=" + std::string(v));
      if (!tc) return usage("bad time control " + std::string(v));
      s.tc = *tc;
    } else if (a == "--openings") {
      openings_path = v;
    } else if (a == "--pgn") {
      s.pgn_path = v;
    } else if (a == "--max-plies") {
      if (!read_int(v, 0, s.max_plies)) return usage("bad --max-plies");
    } else if (a == "--margin") {
      int m = 0;
      if (!read_int(v, 0, m)) return usage("bad --margin");
      s.margin_ms = m;
    } else if (a == "--log") {
      Player::log_file = std::fopen(v, "w");
      if (!Player::log_file) return usage("cannot write " + std::string(v));
    } else if (a == "--event") {
      s.event = v;
    } else {
      return usage("unknown option " + a);
    }
  }
  if (engines != 2) return usage("two engines are needed");
  if (!openings_path.empty()) {
    std::string error;
    if (!load_openings(openings_path, s.openings, error)) return usage(error);
  }
  // A worker beyond the number of games would have nothing to play.
  s.concurrency = std::min(s.concurrency, s.games);

  // Sized before the threads start, so each worker can store into its own slot and no slot ever
  // moves.
  std::vector<GameRecord> games(static_cast<std::size_t>(s.games));
  std::string names[2] = {s.engines[0].name, s.engines[1].name};
  std::mutex output_lock;
  // Taking and advancing the number is one atomic step, so no game is played twice. It ends above
  // the number of games, as each worker draws one number too many before it stops.
  std::atomic<int> next_game{0};
  // Each worker owns one pair of players and reuses it for all its games, so a program never plays
  // two games at once.
  auto worker = [&]() {
    Player a(s.engines[0]), b(s.engines[1]);
    Player* players[2] = {&a, &b};
    for (int index; (index = next_game++) < s.games;) {
      // Two games in a row share an opening, and the list starts again when used up. With three
      // openings, games 0 and 1 use opening 0, games 2 and 3 opening 1, and games 6 and 7 opening
      // 0 again.
      const int opening = s.openings.empty() ? 0 : (index / 2) % static_cast<int>(s.openings.size());
      GameRecord g = play_game(s, players, index, opening);
      // Taken only after the game, so games run in parallel while the shared names and the output
      // are used by one worker at a time.
      std::lock_guard lock(output_lock);
      for (int e : {0, 1})
        if (names[e].empty()) names[e] = players[e]->name();
      std::printf("%s\n", record_line(g, names).c_str());
      std::fflush(stdout);
      games[static_cast<std::size_t>(index)] = std::move(g);
    }
  };
  std::vector<std::thread> threads;
  for (int c = 0; c < s.concurrency; ++c) threads.emplace_back(worker);
  // Once all have joined, games and names are read without the lock.
  for (auto& t : threads) t.join();
  // Used when neither the command line nor the program gave a name.
  for (int e : {0, 1})
    if (names[e].empty()) names[e] = "engine" + std::to_string(e + 1);

  if (!s.pgn_path.empty()) {
    std::ofstream pgn(s.pgn_path);
    char date[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y.%m.%d", std::localtime(&now));
    for (const GameRecord& g : games) write_pgn(pgn, g, names, s, date);
    // A PGN that cannot be written only gives a warning; the summary still follows and the exit
    // status does not change.
    if (!pgn) std::fprintf(stderr, "match: cannot write %s\n", s.pgn_path.c_str());
  }
  print_summary(s, games, names);
  // Ponder hangs need their own test because they leave fault unset.
  for (const GameRecord& g : games)
    if (g.fault != NO_FAULT || g.ponder_hangs[0] || g.ponder_hangs[1]) return 1;
  return 0;
}
