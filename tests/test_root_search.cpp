// Whole searches through the entry points: the progress lines and their
// thresholds, the shapes of every line, mates and mated roots, the
// iteration limits, the abort with the board restored, and each of the 24
// entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_records.h"
#include "output_capture.h"
#include "position/instance_men.h"
#include "position/perft.h"
#include "position/position_check.h"
#include "root_support.h"
#include "search/best_move_report.h"
#include "search/protocol_text.h"
#include "search/root_lines.h"
#include "search/root_search.h"
#include "search/search_state.h"

namespace {

using test::FakeEngine;
using test::OutputCapture;

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;

// A line of a search with the iteration it came in (k, half-plies). The
// test's poll marks the end of each iteration: the root search polls after
// every iteration, the make-move at the end of each node block (which has
// just counted a block: FakeEngine tells the two apart).
struct Line {
  int k;
  std::string text;
};

struct SearchRun {
  std::vector<Line> lines;  // the search's lines, then the report's (k 0)
  int iterations = 0;
  std::vector<std::uint64_t> nodes_after;  // shown nodes after each iteration
  std::string bestmove;
  std::string ponder;
};

std::vector<std::uint64_t>* nodes_record = nullptr;
void mark_iteration() {
  if (FakeEngine::node_block_poll) return;
  send_line("#iteration\n");
  if (nodes_record != nullptr) nodes_record->push_back(reported_node_count());
}

// Runs the entry point of instance m for the position line after prepare
// (which may set options and the request) and reports the best move.
template <typename Prepare>
SearchRun run_search(const std::string& position_line, MaterialClass m, Prepare prepare, bool report = true) {
  test::prepare_root_test(position_line);
  EXPECT_TRUE(position_is_valid()) << position_line;
  FakeEngine::on_poll = mark_iteration;
  SearchRun run;
  nodes_record = &run.nodes_after;
  prepare();
  OutputCapture out;
  root_search_entry(m, side_to_move)();
  if (report) report_best_move();
  nodes_record = nullptr;
  int k = 2;
  bool searching = true;
  for (const std::string& w : out.writes()) {
    if (w == "#iteration\n") {
      ++run.iterations;
      k += 2;
      continue;
    }
    if (w.starts_with("info time ")) searching = false;  // the report begins
    run.lines.push_back({searching ? k : 0, w});
    if (w.starts_with("bestmove ")) {
      std::istringstream words(w);
      std::string word;
      words >> word >> run.bestmove >> word >> run.ponder;
    }
  }
  return run;
}

std::vector<Line> lines_starting(const SearchRun& run, const std::string& prefix) {
  std::vector<Line> v;
  for (const Line& l : run.lines)
    if (l.text.starts_with(prefix)) v.push_back(l);
  return v;
}

bool is_pv_line(const std::string& text) {
  return text.starts_with("info multipv ") ||
         (text.starts_with("info depth ") && text.find(" hashfull ") != std::string::npos);
}

// Every line the engine writes in a search, by shape; the figures where a
// line carries them: time at least 1, nps = nodes * 1024 / time.
void expect_line_shapes(const SearchRun& run) {
  const std::string M = "[a-h][1-8][a-h][1-8][qnr]?";
  const std::string MOVES = M + "( " + M + ")*";
  const std::regex shapes[] = {
      std::regex("info depth \\d+\n"),
      std::regex("info currmove " + M + " currmovenumber \\d+\n"),
      std::regex("info refutation " + MOVES + "\n"),
      std::regex(
          "info (multipv \\d+ )?depth \\d+ score (cp|mate) -?\\d+ hashfull \\d+ time \\d+ nodes \\d+ nps \\d+ pv " +
          MOVES + "\n"),
      std::regex("info depth -?\\d+ time \\d+ nodes \\d+ nps \\d+ \n"),
      std::regex("info depth \\d+ score (cp|mate) -?\\d+ nodes \\d+ pv " + M + "\n"),
      std::regex("info hashfull \\d+\n"),
      std::regex("info time \\d+ nodes \\d+ nps \\d+ \n"),
      std::regex("info score (cp|mate) -?\\d+ pv " + M + "\n"),
      std::regex("bestmove " + M + "( ponder " + M + ")?\n"),
  };
  const std::regex figures("time (\\d+) nodes (\\d+) nps (\\d+) ");
  for (const Line& l : run.lines) {
    bool matched = false;
    for (const std::regex& r : shapes) matched = matched || std::regex_match(l.text, r);
    EXPECT_TRUE(matched) << "unexpected line: " << l.text;
    std::smatch f;
    if (std::regex_search(l.text, f, figures)) {
      const std::uint64_t t = std::stoull(f[1]), n = std::stoull(f[2]), p = std::stoull(f[3]);
      EXPECT_GE(t, 1u) << l.text;
      EXPECT_EQ(p, n * 1024 / t) << l.text;
    }
  }
}

// Whether text names a legal move of the position on the board.
bool is_legal_move(const std::string& text) {
  bool found = false;
  perft_divide(GENERAL, 1, [&](Move m, std::uint64_t) { found = found || test::move_text(m) == text; });
  return found;
}

class WholeSearch : public ::testing::Test {
 protected:
  void TearDown() override { test::finish_root_test(); }
};

// The thresholds of the progress lines over a search to depth 12 of the
// start position (last iteration k = 30), refutations on.
TEST_F(WholeSearch, ProgressLinesAppearFromTheirIterations) {
  const SearchRun run = run_search("position startpos", GENERAL, [] {
    search_request.depth_limit = 12 + 3;
    settings.show_refutations = true;
  });
  expect_line_shapes(run);
  EXPECT_EQ(run.iterations, 15);

  // "info depth d" before each iteration from k = 10: d = 2 .. 12.
  std::vector<int> depths;
  for (const Line& l : lines_starting(run, "info depth "))
    if (l.text.find(' ', 11) == std::string::npos) {
      depths.push_back(std::stoi(l.text.substr(11)));
      EXPECT_EQ(std::stoi(l.text.substr(11)), l.k / 2 - 3);
    }
  std::vector<int> expected_depths;
  for (int d = 2; d <= 12; ++d) expected_depths.push_back(d);
  EXPECT_EQ(depths, expected_depths);

  // Principal-variation lines from k = 10, with the iteration's depth; one
  // end-of-iteration line per iteration from k = 10.
  int pv_lines = 0;
  std::vector<int> ends;
  for (const Line& l : run.lines) {
    if (is_pv_line(l.text)) {
      ++pv_lines;
      EXPECT_GE(l.k, 10) << l.text;
      EXPECT_TRUE(l.text.starts_with("info depth " + std::to_string(l.k / 2 - 3) + " score ")) << l.text;
    }
    if (l.text.find(" time ") != std::string::npos && l.text.find(" score ") == std::string::npos && l.k != 0)
      ends.push_back(l.k);
  }
  EXPECT_GT(pv_lines, 0);
  std::vector<int> expected_ends;
  for (int k = 10; k <= 30; k += 2) expected_ends.push_back(k);
  EXPECT_EQ(ends, expected_ends);

  // Current moves: first in k = 24 from number 2, from k = 26 from number
  // 1, numbered on through the 20 root moves.
  std::vector<std::pair<int, int>> numbers;  // (k, number)
  for (const Line& l : lines_starting(run, "info currmove "))
    numbers.push_back({l.k, std::stoi(l.text.substr(l.text.rfind(' ') + 1))});
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.front(), std::make_pair(24, 2));
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i].first == numbers[i - 1].first)
      EXPECT_EQ(numbers[i].second, numbers[i - 1].second + 1);
    else
      EXPECT_EQ(numbers[i], std::make_pair(numbers[i - 1].first + 2, 1));
  }
  EXPECT_EQ(numbers.back(), std::make_pair(30, 20));

  // Refutations only from k = 28, each opening with a root move that is
  // not the first of its pass (which never fails low).
  const std::vector<Line> refutations = lines_starting(run, "info refutation ");
  EXPECT_FALSE(refutations.empty());
  for (const Line& r : refutations) {
    EXPECT_GE(r.k, 28) << r.text;
    const std::string first = r.text.substr(16, 4);
    std::string first_of_pass;
    for (const Line& l : run.lines)
      if (l.k == r.k && l.text.starts_with("info currmove ") && l.text.ends_with(" currmovenumber 1\n"))
        first_of_pass = l.text.substr(14, 4);
    EXPECT_NE(first, first_of_pass) << r.text;
  }

  // The report: time line and bestmove only, since PV lines went out.
  ASSERT_GE(run.lines.size(), 2u);
  EXPECT_TRUE(run.lines[run.lines.size() - 2].text.starts_with("info time "));
  EXPECT_TRUE(is_legal_move(run.bestmove)) << run.bestmove;
  EXPECT_FALSE(run.ponder.empty());
}

TEST_F(WholeSearch, DepthOneShowsItsLinesInItsLastIterationOnly) {
  const SearchRun run = run_search("position startpos", GENERAL, [] { search_request.depth_limit = 1 + 3; });
  expect_line_shapes(run);
  EXPECT_EQ(run.iterations, 4);
  int pv_lines = 0;
  for (const Line& l : run.lines) {
    EXPECT_FALSE(l.text.starts_with("info depth ") && l.text.find(" hashfull ") == std::string::npos) << l.text;
    if (is_pv_line(l.text)) {
      ++pv_lines;
      EXPECT_EQ(l.k, 8) << l.text;
    }
  }
  EXPECT_GT(pv_lines, 0);
}

// A forced move with a clock: depth 5 (k = 16) at most, lines from k = 8.
TEST_F(WholeSearch, ASingleLegalMoveSearchesToDepthFive) {
  // White's king is in check on its back rank: Rxd1 is the only move.
  const SearchRun run = run_search("position fen r5k1/5ppp/8/8/8/8/3R1PPP/3r2K1 w - -", GENERAL,
                                   [] { search_request.time_target = search_request.time_maximum = 10000; });
  expect_line_shapes(run);
  EXPECT_EQ(run.iterations, 8);
  std::vector<int> ks;
  for (const Line& l : run.lines)
    if (is_pv_line(l.text)) ks.push_back(l.k);
  EXPECT_EQ(ks, (std::vector<int>{8, 10, 12, 14, 16}));
  EXPECT_EQ(run.bestmove, "d2d1");
}

TEST_F(WholeSearch, MultiPvLinesNumberOnlyTheMovesThereAre) {
  const SearchRun run = run_search("position fen k7/8/2K5/8/8/8/8/8 b - -", GENERAL, [] {
    settings.multi_pv = 3;
    search_request.depth_limit = 5 + 3;
  });
  expect_line_shapes(run);
  int one = 0, two = 0;
  for (const Line& l : run.lines) {
    EXPECT_EQ(l.text.find("multipv 3"), std::string::npos) << l.text;
    EXPECT_FALSE(l.text.starts_with("info depth ") && l.text.find(" score ") != std::string::npos) << l.text;
    one += l.text.starts_with("info multipv 1 depth ");
    two += l.text.starts_with("info multipv 2 depth ");
  }
  // Each printing shows both records once both have a text.
  EXPECT_GT(two, 0);
  EXPECT_EQ(one, two + 1);
}

// A mate in one: the rook instance scores it flat and stops after its first
// iteration with the closing line; the general instance shows "mate 1"
// lines from the first iteration and stops at k = 12.
TEST_F(WholeSearch, MateInOneByInstance) {
  constexpr const char* MATE = "position fen 7k/8/6K1/8/8/8/8/R7 w - -";
  const auto timed = [] { search_request.time_target = search_request.time_maximum = 10000; };

  const SearchRun rooks = run_search(MATE, MATERIAL_CLASS_ROOKS, timed);
  expect_line_shapes(rooks);
  EXPECT_EQ(rooks.iterations, 1);
  ASSERT_EQ(rooks.lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(rooks.lines[0].text, std::regex("info depth 1 score mate 500 nodes \\d+ pv a1a8\n")))
      << rooks.lines[0].text;
  EXPECT_TRUE(rooks.lines[1].text.starts_with("info time "));
  EXPECT_EQ(rooks.lines[2].text, "bestmove a1a8\n");

  const SearchRun general = run_search(MATE, GENERAL, timed);
  expect_line_shapes(general);
  EXPECT_EQ(general.iterations, 6);
  std::vector<int> ks;
  for (const Line& l : general.lines)
    if (is_pv_line(l.text)) {
      EXPECT_NE(l.text.find(" score mate 1 "), std::string::npos) << l.text;
      EXPECT_TRUE(l.text.ends_with(" pv a1a8\n")) << l.text;
      if (ks.empty() || ks.back() != l.k) ks.push_back(l.k);
    }
  EXPECT_EQ(ks, (std::vector<int>{2, 4, 6, 8, 10, 12}));
  EXPECT_EQ(general.lines.back().text, "bestmove a1a8\n");
}

TEST_F(WholeSearch, MatedAndStalematedRoots) {
  struct Case {
    const char* line;
    MaterialClass instance;
    int iterations;
    const char* closing;
    const char* search_move = nullptr;
  };
  const Case cases[] = {
      // Mated: shown as mate 0, and the mate ends the deepening.
      {"position fen R5k1/5ppp/8/8/8/8/8/6K1 b - -", GENERAL, 6, "info depth 1 score mate 0 nodes 8 pv a1a1\n"},
      {"position fen R5k1/5ppp/8/8/8/8/8/6K1 b - -", MATERIAL_CLASS_ROOKS, 1,
       "info depth 1 score mate 0 nodes 8 pv a1a1\n"},
      // Stalemate: an even score; with no move at all, the depth limit of a
      // forced move ends it (k = 16).
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - -", GENERAL, 8, "info depth 1 score cp 0 nodes 8 pv a1a1\n"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - -", MATERIAL_CLASS_QUEENS, 8,
       "info depth 1 score cp 0 nodes 8 pv a1a1\n"},
      // In check with three king moves, but the one search move is none of
      // them: no move to search, yet no mate either (White's three tries
      // at the root count as nodes).
      {"position fen 4k3/8/8/8/8/8/4r3/4K3 w - -", GENERAL, 8, "info depth 1 score cp 0 nodes 9 pv a1a1\n", "a2a3"},
      {"position fen 4k3/8/8/8/8/8/4r3/4K3 w - -", MATERIAL_CLASS_ROOKS, 8, "info depth 1 score cp 0 nodes 9 pv a1a1\n",
       "a2a3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const SearchRun run = run_search(c.line, c.instance, [&] {
      search_request.time_target = search_request.time_maximum = 10000;
      if (c.search_move != nullptr) search_request.search_moves[0] = parse_move_text(c.search_move);
    });
    expect_line_shapes(run);
    EXPECT_EQ(run.iterations, c.iterations);
    const std::vector<Line> closing = lines_starting(run, "info depth 1 score ");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].text, c.closing);
    EXPECT_EQ(run.lines.back().text, "bestmove a1a1\n");
  }
}

TEST_F(WholeSearch, IterationLimits) {
  // Depth -10 (limit -2): k = 2 only.
  SearchRun run = run_search("position startpos", GENERAL, [] { search_request.depth_limit = -2; });
  EXPECT_EQ(run.iterations, 1);
  // A node limit ends the search after the iteration that passes it.
  run = run_search("position startpos", GENERAL, [] { search_request.node_limit = 20000; });
  ASSERT_GE(run.nodes_after.size(), 2u);
  EXPECT_GT(run.nodes_after.back(), 20000u);
  EXPECT_LE(run.nodes_after[run.nodes_after.size() - 2], 20000u);
  // The clock: with every reading 40 ms later, a target of 1000 ms is used
  // up after a few iterations, and the search leaves last_search_ms.
  run = run_search("position startpos", GENERAL, [] {
    FakeEngine::step = 40;
    search_request.time_target = 1000;
    search_request.time_maximum = 5000;
    clock_memory.last_search_ms = 0;
  });
  EXPECT_GT(run.iterations, 1);
  EXPECT_LT(run.iterations, 20);
  EXPECT_GT(clock_memory.last_search_ms, 0);
}

// A poll that sets the stop flag at a random node block, over positions
// of the test games set up from lines with moves, in random instances of
// their class: the search is abandoned there, prints no closing line,
// leaves last_search_ms alone, and the board is exactly what a fresh replay
// of the position line gives; the reported move is legal.
TEST_F(WholeSearch, AnAbortAtAnyNodeBlockRestoresTheBoard) {
  static int blocks_to_go = 0;
  static bool stop_sent = false;
  const std::vector<test::GameRecord> games = test::load_games();
  ASSERT_FALSE(games.empty());
  std::mt19937 rng(20261227);
  int aborted = 0;
  for (int round = 0; round < 200; ++round) {
    const test::GameRecord& game = games[rng() % games.size()];
    const std::size_t plies = rng() % (game.moves.size() + 1);
    std::string line = "position fen " + game.fen;
    if (plies > 0) line += " moves";
    for (std::size_t i = 0; i < plies; ++i) line += " " + game.moves[i];
    // The replay, as the abort must leave the board.
    set_position_from_command(line);
    if (!position_is_valid()) continue;
    const Position fresh = g_position;
    const Colour fresh_side = side_to_move;
    const MaterialClass instance = g_position.castling != 0 ? MATERIAL_CLASS_CASTLING : MATERIAL_CLASS_MIXED;
    const MaterialClass m = rng() % 2 == 0 ? GENERAL : instance;
    // Mostly in the first block, whose length is random; now and then in
    // the second, a whole block later.
    blocks_to_go = rng() % 8 == 0 ? 2 : 1;
    const std::int32_t first_block = 1 + static_cast<std::int32_t>(rng() % 3000);
    const SearchRun run = run_search(
        line, m,
        [&] {
          // A short first block, so that the abort falls anywhere from the
          // first root move on.
          node_countdown = first_block;
          clock_memory.last_search_ms = 4321;
          stop_sent = false;
          FakeEngine::on_poll = [] {
            if (FakeEngine::node_block_poll && --blocks_to_go == 0) stop_now = stop_sent = true;
          };
        },
        false);
    SCOPED_TRACE(line);
    EXPECT_TRUE(test::same_position(g_position, fresh));
    EXPECT_EQ(side_to_move, fresh_side);
    // The node block that served the stop abandons the search at once. A
    // search that ended first (a forced move, a mate found) ended as usual.
    if (stop_sent) {
      ++aborted;
      EXPECT_TRUE(stop_after_iteration);
      EXPECT_EQ(clock_memory.last_search_ms, 4321);
      for (const Line& l : run.lines)
        EXPECT_FALSE(std::regex_match(l.text, std::regex("info depth \\d+ score \\S+ -?\\d+ nodes \\d+ pv \\S+\n")))
            << "a closing line: " << l.text;
    } else {
      EXPECT_NE(clock_memory.last_search_ms, 4321);
    }
    // The report plays the best move it has.
    OutputCapture out;
    report_best_move();
    const std::string bestmove = out.writes().back();
    ASSERT_TRUE(bestmove.starts_with("bestmove "));
    const std::string move = bestmove.substr(9, bestmove.find_first_of(" \n", 9) - 9);
    if (perft(GENERAL, 1) == 0)
      EXPECT_EQ(move, "a1a1");
    else
      EXPECT_TRUE(is_legal_move(move)) << bestmove;
    EXPECT_TRUE(test::same_position(g_position, fresh));
  }
  EXPECT_GT(aborted, 150);
}

// A stop served by the poll between iterations ends the deepening there,
// as a search that ran its course.
TEST_F(WholeSearch, AStopBetweenIterationsEndsTheSearchNormally) {
  const SearchRun run = run_search("position startpos", GENERAL, [] {
    clock_memory.last_search_ms = 0;
    FakeEngine::on_poll = [] {
      if (!FakeEngine::node_block_poll) stop_now = true;
      mark_iteration();
    };
  });
  EXPECT_EQ(run.iterations, 1);
  EXPECT_EQ(clock_memory.last_search_ms, 1);
  EXPECT_EQ(lines_starting(run, "info depth 1 score ").size(), 1u) << "the closing line";
}

// With Win Percentage to Hash Usage every PV line's hashfull is the win
// per mille of its score; a mate for White shows 1000 whichever side moves.
TEST_F(WholeSearch, HashfullShowsTheWinPercentage) {
  struct Case {
    const char* line;
    const char* score;
    int hashfull;  // -1: win_per_mille of the cp
  };
  const Case cases[] = {
      {"position startpos moves e2e4", "cp", -1},
      {"position fen 7k/8/6K1/8/8/8/8/R7 w - -", "mate 1", 1000},
      {"position fen 7k/8/6K1/8/8/8/8/R7 b - -", "mate -1", 1000},
      {"position fen r7/8/8/8/8/6k1/8/7K b - -", "mate 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const SearchRun run = run_search(c.line, GENERAL, [] {
      settings.win_percentage_to_hash_usage = true;
      search_request.depth_limit = 4 + 3;
    });
    int checked = 0;
    const std::regex pv("info depth \\d+ score (cp|mate) (-?\\d+) hashfull (\\d+) .*\n");
    for (const Line& l : run.lines) {
      std::smatch m;
      if (!std::regex_match(l.text, m, pv)) continue;
      ++checked;
      EXPECT_NE(l.text.find(std::string(" score ") + c.score), std::string::npos) << l.text;
      const int expected = c.hashfull >= 0 ? c.hashfull : win_per_mille(std::stoi(m[2]));
      EXPECT_EQ(std::stoi(m[3]), expected) << l.text;
    }
    EXPECT_GT(checked, 0);
  }
}

// Each of the 24 entry points is its instance's root search for its side,
// and searches a position of its class to depth 4 to a legal move.
TEST_F(WholeSearch, EveryEntryPointSearchesItsClass) {
  struct ClassCase {
    MaterialClass instance;
    const char* fen;  // White to move; the colour mirror gives Black's
  };
  const ClassCase cases[] = {
      {GENERAL, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -"},
      {MATERIAL_CLASS_PAWNS, "4k3/pp3p2/8/3P4/8/8/PP3P2/4K3 w - -"},
      {MATERIAL_CLASS_BISHOPS, "4k3/p1b2p2/8/8/8/2B5/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS, "4k3/p1n2p2/8/8/8/2B5/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS, "4k3/p1b2p2/8/8/8/2N5/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_KNIGHTS, "4k3/p1n2p2/8/8/8/2N5/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_QUEENS, "4k3/p1q2p2/8/8/8/2Q5/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_ROOKS, "4k3/p1r2p2/8/8/8/2R5/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_ROOKS_BISHOPS, "4k3/p1r1bp2/8/8/8/2R1B3/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_ROOKS_KNIGHTS, "4k3/p1r1np2/8/8/8/2R1N3/P4P2/4K3 w - -"},
      {MATERIAL_CLASS_CASTLING, "r3k2r/ppp2ppp/2n5/8/8/2N5/PPP2PPP/R3K2R w KQkq -"},
      {MATERIAL_CLASS_MIXED, "r3k2r/ppp2ppp/2nb4/8/8/2NB4/PPP2PPP/R3K2R w - -"},
  };
  for (const ClassCase& c : cases) {
    for (const Colour side : {WHITE, BLACK}) {
      const std::string fen = side == WHITE ? c.fen : test::mirror_fen(c.fen);
      const MaterialClass m = side == WHITE ? c.instance : test::mirror_instance(c.instance);
      SCOPED_TRACE(std::string(material_class_name(m)) + " " + fen);
      const RootSearch expected =
          dispatch_instance(m, side, []<MaterialClass M, Colour Us>() -> RootSearch { return root_search<M, Us>; });
      EXPECT_EQ(root_search_entry(m, side), expected);
      test::prepare_root_test("position fen " + fen);
      ASSERT_EQ(side_to_move, side);
      ASSERT_TRUE(instance_accepts_position(m));
      const SearchRun run = run_search("position fen " + fen, m, [] { search_request.depth_limit = 4 + 3; });
      expect_line_shapes(run);
      EXPECT_GE(run.iterations, 1);
      EXPECT_LE(run.iterations, 7);
      EXPECT_TRUE(is_legal_move(run.bestmove)) << run.bestmove;
    }
  }
}

}  // namespace
