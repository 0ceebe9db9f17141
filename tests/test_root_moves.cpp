// The root list and the checks between iterations: the legal moves and
// the search-move filter against move-path counts, the first ordering, the
// stable re-sort, the sort keys, the stop rules as a table, and the score
// drop a pass over the root moves marks for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/engine_records.h"
#include "eval/evaluate.h"
#include "position/perft.h"
#include "position/position_check.h"
#include "root_support.h"
#include "search/node_steps.h"
#include "search/root_lines.h"
#include "search/root_search.h"
#include "search/search_state.h"

namespace {

using test::FakeEngine;
using test::mv;

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;

// The root list of instance m for the position line, as preparation steps
// 4 to 7 build it; legal_count, when given, gets what the list counted as
// legal before the search moves filtered it.
std::vector<Move> root_list(const std::string& line, MaterialClass m = GENERAL,
                            const std::vector<std::string>& search_moves = {}, int* legal_count = nullptr) {
  test::prepare_root_test(line);
  EXPECT_TRUE(position_is_valid()) << line;
  for (std::size_t i = 0; i < search_moves.size(); ++i)
    search_request.search_moves[i] = parse_move_text(search_moves[i]);
  const Position before = g_position;
  const int count = dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    PlyRecord& root = search_stack[1];
    evaluate_node<M>(Us, root);
    int legal = 0;
    const int n = list_root_moves<M, Us>(king_attacked<Us>(root), legal);
    if (legal_count != nullptr) *legal_count = legal;
    return n;
  });
  EXPECT_TRUE(test::same_position(g_position, before));
  return std::vector<Move>(root_moves, root_moves + count);
}

class RootList : public ::testing::Test {
 protected:
  void TearDown() override { test::finish_root_test(); }
};

// The legal moves, whatever the instance, are those the move-path count
// finds at length 1.
TEST_F(RootList, HoldsEveryLegalMoveOnce) {
  int checked = 0;
  for (const test::PerftCase& c : test::load_perft_cases()) {
    const std::vector<Move> list = root_list("position fen " + c.fen, c.instance);
    EXPECT_EQ(list.size(), c.counts[0]) << c.fen;
    std::vector<Move> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << c.fen;
    EXPECT_EQ(root_moves[list.size()], MOVE_NONE);
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST_F(RootList, SearchMovesKeepOnlyTheNamedLegalMoves) {
  struct Case {
    const char* what;
    const char* line;
    MaterialClass instance;
    std::vector<std::string> search_moves;
    std::vector<std::string> kept;  // in list order
  };
  constexpr const char* PROMOTION = "position fen k7/4P3/8/8/8/8/8/4K3 w - -";
  constexpr const char* CASTLING_EP = "position fen r3k3/8/8/3pP3/8/8/8/4K2R w Kq d6";
  const Case cases[] = {
      {"two of them, one illegal name", "position startpos", GENERAL, {"g1f3", "e2e5", "e2e4"}, {"e2e4", "g1f3"}},
      {"none legal", "position startpos", GENERAL, {"e2e5", "zz"}, {}},
      {"queen promotion", PROMOTION, GENERAL, {"e7e8q"}, {"e7e8q"}},
      {"no promotion letter names no promotion", PROMOTION, GENERAL, {"e7e8"}, {}},
      {"rook and knight", PROMOTION, GENERAL, {"e7e8r", "e7e8n"}, {"e7e8r", "e7e8n"}},
      {"a bishop promotion matches nothing", PROMOTION, GENERAL, {"e7e8b"}, {}},
      {"no rook promotion where the instance has none", PROMOTION, MATERIAL_CLASS_PAWNS, {"e7e8r", "e7e8n"}, {"e7e8n"}},
      {"castling and en passant by their squares", CASTLING_EP, GENERAL, {"e1g1", "e5d6"}, {"e5d6", "e1g1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int legal_count = -1;
    const std::vector<Move> list = root_list(c.line, c.instance, c.search_moves, &legal_count);
    // The filter leaves the count of the side's legal moves as it was.
    EXPECT_EQ(static_cast<std::size_t>(legal_count), root_list(c.line, c.instance).size());
    std::vector<std::string> texts;
    for (Move m : list) texts.push_back(test::move_text(m));
    std::vector<std::string> expected = c.kept;
    std::sort(texts.begin(), texts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
  }
}

// A forced move needs no deep search, unless the clock is the
// controller's; the first move is the best until an iteration says more.
TEST_F(RootList, SingleMoveDepthLimitAndDefaultBestMove) {
  constexpr const char* FORCED = "position fen k7/8/2K5/8/8/8/8/1R6 b - -";  // Ka8-a7 alone
  struct Case {
    const char* line;
    bool no_time_stop;
    std::int32_t depth_limit;
    std::size_t moves;
  };
  const Case cases[] = {
      {FORCED, false, SINGLE_MOVE_DEPTH_LIMIT, 1},
      {FORCED, true, DEPTH_LIMIT_NONE, 1},
      {"position fen R5k1/5ppp/8/8/8/8/8/6K1 b - -", false, SINGLE_MOVE_DEPTH_LIMIT, 0},
      {"position startpos", false, DEPTH_LIMIT_NONE, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    test::prepare_root_test(c.line);
    search_request.no_time_stop = c.no_time_stop;
    const std::vector<Move> list = dispatch_instance(GENERAL, side_to_move, [&]<MaterialClass M, Colour Us>() {
      PlyRecord& root = search_stack[1];
      evaluate_node<M>(Us, root);
      int legal_count;
      const int n = list_root_moves<M, Us>(king_attacked<Us>(root), legal_count);
      EXPECT_EQ(legal_count, n);
      return std::vector<Move>(root_moves, root_moves + n);
    });
    EXPECT_EQ(list.size(), c.moves);
    EXPECT_EQ(search_request.depth_limit, c.depth_limit);
    EXPECT_EQ(best_move, list.empty() ? MOVE_NONE : list[0]);
  }
}

// The insertion sort against a stable library sort, over random keys with
// many ties.
TEST(RootSort, StableDescendingByUnsignedKey) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    const int count = static_cast<int>(rng() % 60);
    std::vector<std::pair<Move, std::uint32_t>> entries;
    for (int i = 0; i < count; ++i) {
      const std::uint32_t key = rng() % 4 == 0 ? 0x80000000u + rng() % 3 : rng() % 5;
      entries.push_back({static_cast<Move>(i + 1), key});
      root_moves[i] = static_cast<Move>(i + 1);
      root_move_keys[i] = key;
    }
    root_moves[count] = MOVE_NONE;
    root_move_keys[count] = 12345;  // the sort puts its own 0 there
    sort_root_moves(count);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(root_moves[i], entries[i].first) << round;
      ASSERT_EQ(root_move_keys[i], entries[i].second) << round;
    }
    EXPECT_EQ(root_moves[count], MOVE_NONE);
    EXPECT_EQ(root_move_keys[count], 0u);
  }
}

TEST_F(RootList, FirstOrderingHashMoveCapturesThenTheRest) {
  // White: pawn d4 takes c5 (queen) or e5 (rook), queen h2 takes e5 or h7
  // (pawn); the knight g1 and the king have quiet moves only.
  const std::vector<Move> list = root_list("position fen 4k3/7p/8/2q1r3/3P4/8/7Q/K5N1 w - -");
  ASSERT_GT(list.size(), 6u);
  for (const char* hash : {"g1f3", "h2h7", ""}) {
    SCOPED_TRACE(hash);
    std::copy(list.begin(), list.end(), root_moves);
    root_moves[list.size()] = MOVE_NONE;
    root_hash_move = hash[0] != '\0' ? mv(hash) : MOVE_NONE;
    order_root_moves(static_cast<int>(list.size()));
    std::vector<std::string> order;
    for (std::size_t i = 0; i < list.size(); ++i) order.push_back(test::move_text(root_moves[i]));
    // Captures by victim first, then the smaller mover.
    std::vector<std::string> expected;
    if (hash[0] != '\0') expected.push_back(hash);
    for (const char* c : {"d4c5", "d4e5", "h2e5", "h2h7"})
      if (std::string(c) != hash) expected.push_back(c);
    // The quiet moves keep the list's order.
    for (Move m : list) {
      const std::string t = test::move_text(m);
      if (std::find(expected.begin(), expected.end(), t) == expected.end()) expected.push_back(t);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(root_move_keys[list.size()], 0u);
  }
}

TEST(RootSortKey, ClampedToTheWindowFailedLowAtTheBottom) {
  struct Case {
    int f;
    int alpha;
    std::uint32_t general;
    std::uint32_t specialised;
  };
  const Case cases[] = {
      {-100, -100, 500, 1500},  {-99, -100, 32401, 32401}, {0, -32000, 32500, 32500},    {31000, 0, 63500, 63500},
      {31001, 0, 63501, 63500}, {32000, 0, 64500, 63500},  {-31000, -32000, 1500, 1500}, {-31000, -31000, 500, 1500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root_sort_key<GENERAL>(c.f, c.alpha), c.general) << c.f << " " << c.alpha;
    EXPECT_EQ(root_sort_key<MATERIAL_CLASS_ROOKS>(c.f, c.alpha), c.specialised) << c.f << " " << c.alpha;
  }
}

TEST(OutlookBonus, PessimisticSearchesLikeUltraOptimistic) {
  EXPECT_EQ(outlook_bonus(OUTLOOK_VERY_PESSIMISTIC), 4);
  EXPECT_EQ(outlook_bonus(OUTLOOK_SLIGHTLY_PESSIMISTIC), 4);
  EXPECT_EQ(outlook_bonus(OUTLOOK_NEUTRAL), 0);
  EXPECT_EQ(outlook_bonus(OUTLOOK_SLIGHTLY_OPTIMISTIC), 1);
  EXPECT_EQ(outlook_bonus(OUTLOOK_VERY_OPTIMISTIC), 2);
  EXPECT_EQ(outlook_bonus(OUTLOOK_ULTRA_OPTIMISTIC), 4);
}

// --- Stop rules -------------------------------------------------------------

struct StopCase {
  const char* what;
  MaterialClass instance = GENERAL;
  int k = 10;
  std::uint32_t elapsed = 0;
  std::uint32_t target = TIME_LIMIT_NONE;
  std::uint32_t maximum = TIME_LIMIT_NONE;
  std::int32_t time_usage = TIME_USAGE_VARIED;
  bool best_changed = false;       // in the iteration just ended
  bool best_changed_last = false;  // in the one before
  bool score_dropped_last = false;
  bool easy = false;
  bool no_time_stop = false;
  bool pondering = false;
  std::int32_t depth_limit = DEPTH_LIMIT_NONE;
  std::uint64_t node_limit = NODE_LIMIT_NONE;
  std::uint64_t counted = 60;  // moves counted so far
  std::int32_t mate_limit = 0;
  int best = 0;
  std::uint32_t key0 = 0, key1 = 0;
  // What the rules say.
  bool ends = false;
  bool stop_now = false;
  bool stop_after_iteration = false;
  bool easy_after = false;
};

StopCase varied(const char* what, std::uint32_t elapsed, bool changed, bool changed_last, bool dropped, bool easy,
                bool ends) {
  StopCase c{what};
  c.elapsed = elapsed;
  c.target = 1000;
  c.best_changed = changed;
  c.best_changed_last = changed_last;
  c.score_dropped_last = dropped;
  c.easy = c.easy_after = easy;
  c.ends = c.stop_after_iteration = ends;
  return c;
}

std::vector<StopCase> stop_cases() {
  std::vector<StopCase> v = {
      // Varied, target 1000: the more the best move moved, the longer it goes.
      varied("changed in the last iteration: not yet", 799, true, false, false, false, false),
      varied("changed in the last iteration: 800", 800, true, false, false, false, true),
      varied("changed in neither: not yet", 599, false, false, false, false, false),
      varied("changed in neither: 600", 600, false, false, false, false, true),
      varied("changed in the one before: not yet", 699, false, true, false, false, false),
      varied("changed in the one before: 700", 700, false, true, false, false, true),
      varied("a score drop holds the target off", 5000, false, false, true, false, false),
      varied("an easy move: not yet", 199, true, true, true, true, false),
      varied("an easy move: a fifth", 200, true, true, true, true, true),
  };
  StopCase c{"the maximum ends any search"};
  c.elapsed = 300, c.target = 1000, c.maximum = 300, c.score_dropped_last = true;
  c.ends = c.stop_after_iteration = true;
  v.push_back(c);
  c = StopCase{"constant: not before the target"};
  c.elapsed = 999, c.target = 1000, c.time_usage = TIME_USAGE_CONSTANT, c.easy = c.easy_after = true;
  v.push_back(c);
  c = StopCase{"constant: at the target whatever the flags"};
  c.elapsed = 1000, c.target = 1000, c.time_usage = TIME_USAGE_CONSTANT, c.best_changed = c.score_dropped_last = true;
  c.ends = c.stop_after_iteration = true;
  v.push_back(c);
  c = StopCase{"no time stop: the rules note it and go on"};
  c.elapsed = 5000, c.target = 1000, c.no_time_stop = true, c.stop_after_iteration = true;
  v.push_back(c);
  // Without limits the products wrap in 32 bits: the nearest threshold
  // (7T/10) is still almost five days away.
  c = StopCase{"no limit at all: days away"};
  c.elapsed = 429496727;
  v.push_back(c);
  c = StopCase{"depth -10: the first iteration is the last"};
  c.k = 2, c.depth_limit = -2, c.ends = c.stop_now = true;
  v.push_back(c);
  c = StopCase{"depth 1: not at k 6"};
  c.k = 6, c.depth_limit = 4;
  v.push_back(c);
  c = StopCase{"depth 1: at k 8"};
  c.k = 8, c.depth_limit = 4, c.ends = c.stop_now = true;
  v.push_back(c);
  c = StopCase{"depth under no time stop"};
  c.k = 8, c.depth_limit = 4, c.no_time_stop = true;
  v.push_back(c);
  c = StopCase{"nodes: at the limit"};
  c.node_limit = 1000, c.counted = 7006;  // 1000 shown
  v.push_back(c);
  c = StopCase{"nodes: past the limit"};
  c.node_limit = 1000, c.counted = 7007, c.ends = c.stop_now = true;
  v.push_back(c);
  c = StopCase{"mate 2: found in two"};
  c.mate_limit = 2, c.best = 31997, c.ends = c.stop_now = true;
  v.push_back(c);
  c = StopCase{"mate 2: not within two"};
  c.mate_limit = 2, c.best = 31996;
  v.push_back(c);
  // Being mated counts from half the limit: -31998 (mated two plies on)
  // needs mate 6.
  c = StopCase{"mate 6: mated two plies on"};
  c.mate_limit = 6, c.best = -31998, c.no_time_stop = true, c.ends = c.stop_now = true;
  v.push_back(c);
  c = StopCase{"mate 4: mated two plies on goes on"};
  c.mate_limit = 4, c.best = -31998, c.no_time_stop = true;
  v.push_back(c);
  c = StopCase{"easy move: 5000 against 4800"};
  c.k = 2, c.key0 = 5000, c.key1 = 4800, c.easy_after = true;
  v.push_back(c);
  c = StopCase{"easy move: 5000 against 4801"};
  c.k = 2, c.key0 = 5000, c.key1 = 4801;
  v.push_back(c);
  c = StopCase{"easy move: only after the first iteration"};
  c.k = 4, c.key0 = 5000, c.key1 = 100;
  v.push_back(c);
  c = StopCase{"general mate before iteration 12 goes on"};
  c.k = 10, c.best = 31999;
  v.push_back(c);
  c = StopCase{"general mate at iteration 12 ends"};
  c.k = 12, c.best = 31999, c.ends = true;
  v.push_back(c);
  c = StopCase{"general mated at iteration 12 ends"};
  c.k = 12, c.best = -32000, c.ends = true;
  v.push_back(c);
  c = StopCase{"a mate does not end an analysis"};
  c.k = 12, c.best = 31999, c.no_time_stop = true;
  v.push_back(c);
  c = StopCase{"a mate ends a ponder search"};
  c.k = 12, c.best = 31999, c.no_time_stop = true, c.pondering = true, c.ends = true;
  v.push_back(c);
  c = StopCase{"specialised mate ends at once"};
  c.instance = MATERIAL_CLASS_ROOKS, c.k = 2, c.best = 31000, c.ends = true;
  v.push_back(c);
  c = StopCase{"specialised mated ends at once"};
  c.instance = MATERIAL_CLASS_ROOKS, c.k = 2, c.best = -31000, c.ends = true;
  v.push_back(c);
  c = StopCase{"just short of a mate score"};
  c.instance = MATERIAL_CLASS_ROOKS, c.k = 2, c.best = 30999;
  v.push_back(c);
  return v;
}

TEST(StopRules, Table) {
  for (const StopCase& c : stop_cases()) {
    SCOPED_TRACE(c.what);
    FakeEngine::install(50000);
    search_start_time = 50000;
    FakeEngine::now = 50000 + c.elapsed;
    search_request = SearchRequest{};
    search_request.time_target = c.target;
    search_request.time_maximum = c.maximum;
    search_request.no_time_stop = c.no_time_stop;
    search_request.pondering = c.pondering;
    search_request.depth_limit = c.depth_limit;
    search_request.node_limit = c.node_limit;
    search_request.mate_limit = c.mate_limit;
    settings.time_usage = c.time_usage;
    best_changed = c.best_changed;
    best_changed_last = c.best_changed_last;
    score_dropped_last = c.score_dropped_last;
    easy_move = c.easy;
    stop_now = stop_after_iteration = false;
    node_blocks = 1 + c.counted / NODE_BLOCK;
    node_countdown = static_cast<std::int32_t>(NODE_BLOCK - c.counted % NODE_BLOCK);
    best_score = c.best;
    last_iteration_score = 12345;
    root_move_keys[0] = c.key0;
    root_move_keys[1] = c.key1;
    const bool ends = dispatch_material_class(c.instance, [&]<MaterialClass M>() { return deepening_ends<M>(c.k, 2); });
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(stop_now, c.stop_now);
    EXPECT_EQ(stop_after_iteration, c.stop_after_iteration);
    EXPECT_EQ(easy_move, c.easy_after);
    EXPECT_EQ(last_iteration_score, c.best);
  }
  test::finish_root_test();
}

// What one pass over the root moves leaves behind.
struct PassOutcome {
  int best;
  Move best_move;
  bool score_dropped, easy_move, stop_after_iteration, best_changed;
  std::int32_t countdown;
  std::uint64_t blocks;
};

// One pass of iteration k of instance m over the position line, from a
// fresh search as the root search prepares one, against a last iteration
// that scored last_score. The flags a score drop clears start set;
// score_dropped starts as dropped_before.
PassOutcome one_root_pass(const char* line, MaterialClass m, int k, int last_score, bool dropped_before) {
  test::prepare_root_test(line);
  return dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    prepare_root_search<M, Us>();
    last_iteration_score = last_score;
    score_dropped = dropped_before;
    easy_move = stop_after_iteration = true;
    best_changed = false;
    search_root_moves<M, Us>(k);
    return PassOutcome{best_score,           best_move,    score_dropped,  easy_move,
                       stop_after_iteration, best_changed, node_countdown, node_blocks};
  });
}

// A best move whose score falls too far below the last iteration's marks a
// score drop, which holds the time rules off: the general instance when
// the score is more than 50 below, the others (from iteration 4) when it
// is 50 or more below. Rxa2 wins a rook and is searched first, so it stays
// best and no scout fails high: only the drop can clear the flags. Each
// pass runs twice from the same fresh state, first to learn its score f.
TEST_F(RootList, ScoreDropMargin) {
  constexpr const char* LINE = "position fen 4k3/8/8/8/8/8/r7/R3K3 w - -";
  struct Case {
    const char* what;
    MaterialClass instance;
    int k;
    int below;  // last iteration's score less f
    bool dropped_before, dropped;
  };
  const Case cases[] = {
      {"general: 50 below is no drop", GENERAL, 4, 50, true, false},
      {"general: 51 below is a drop", GENERAL, 4, 51, false, true},
      {"specialised: 49 below is no drop", MATERIAL_CLASS_ROOKS, 4, 49, true, false},
      {"specialised: 50 below is a drop", MATERIAL_CLASS_ROOKS, 4, 50, false, true},
      {"specialised: no drop test in the first iteration", MATERIAL_CLASS_ROOKS, 2, 1000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PassOutcome learned = one_root_pass(LINE, c.instance, c.k, NO_SCORE, false);
    EXPECT_EQ(test::move_text(learned.best_move), "a1a2");
    EXPECT_FALSE(learned.best_changed);
    const PassOutcome run = one_root_pass(LINE, c.instance, c.k, learned.best + c.below, c.dropped_before);
    // The same search: same score, same move, same node count.
    EXPECT_EQ(run.best, learned.best);
    EXPECT_EQ(run.best_move, learned.best_move);
    EXPECT_EQ(run.countdown, learned.countdown);
    EXPECT_EQ(run.blocks, learned.blocks);
    EXPECT_FALSE(run.best_changed);
    EXPECT_EQ(run.score_dropped, c.dropped);
    EXPECT_EQ(run.easy_move, !c.dropped);
    EXPECT_EQ(run.stop_after_iteration, !c.dropped);
  }
}

}  // namespace
