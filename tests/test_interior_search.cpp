// The deep zero-window nodes and the principal-variation node, called
// through the search harness: null move by material, internal iterative
// deepening, futility, the tablebase hook, mates and the fifty-move rule in
// check, the depths of evasions, the PV node's horizon, table cutoffs and
// extensions, and the end of the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "move_lists.h"
#include "search/node_steps.h"
#include "search/tablebase_hook.h"
#include "search/tt.h"
#include "search/tuning.h"
#include "search_harness.h"

namespace {

using test::SearchHarness;

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;
constexpr int INF = SCORE_INFINITY<GENERAL>;
constexpr Move SENTINEL = 0xABC;  // a node_best_move no node writes

constexpr const char* MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
// No capture, no check for White: only king moves.
constexpr const char* PAWN_LOCK = "4k3/8/8/4p3/4P3/8/8/4K3 w - -";
// Black is mated.
constexpr const char* MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
// Black is mated: the only listed evasion, Ne8, leaves the king to the
// bishop. Without the bishop it is legal.
constexpr const char* PINNED_MATE = "R6k/6np/8/8/8/8/8/B1K5 b - -";
constexpr const char* PINNED_ESCAPE = "R6k/6np/8/8/8/8/8/2K5 b - -";
// White in check by the queen, which no man can take: three king moves.
constexpr const char* CHECK_NO_CAPTURE = "4k3/8/8/8/8/8/8/q3K3 w - -";

int stored_depth(const TtEntry* e) { return e ? std::max(e->lower_depth, e->upper_depth) & 0x7F : -1; }

// ------------------------------------------------------------ search_zw

TEST(ZeroWindowSearch, NullMoveNeedsMaterialByInstance) {
  struct Case {
    MaterialClass instance;
    const char* fen;
    bool null_move;
  };
  const Case cases[] = {
      {GENERAL, "4k3/pp6/8/8/8/8/PP6/2B1K3 w - -", false},  // pawns and one minor
      {GENERAL, "4k3/pp6/8/8/8/8/PP6/1NB1K3 w - -", true},  // two minors
      {GENERAL, "4k3/pp6/8/8/8/8/PP6/4K2R w - -", true},
      {GENERAL, "4k3/pp6/8/8/8/8/PP6/3QK3 w - -", true},
      {MATERIAL_CLASS_BISHOPS, "4k3/pp6/8/8/8/8/PP6/2B1K3 w - -", true},  // one minor suffices
      {MATERIAL_CLASS_KNIGHTS, "4k3/pp6/8/8/8/8/PP6/1N2K3 w - -", true},
      {MATERIAL_CLASS_PAWNS, "4k3/pp6/8/8/8/8/PP6/4K3 w - -", false},
      {MATERIAL_CLASS_MIXED, "4k3/pp6/8/8/8/8/PP6/4K3 w - -", true},  // pawns alone
      {MATERIAL_CLASS_MIXED, "4k3/pp6/8/8/8/8/PP6/4K3 b - -", true},
  };
  for (const Case& c : cases) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      // Far above beta: the null move cuts at once where it is tried, the
      // first move does where it is not.
      SearchHarness<M> h(c.fen, 2);
      node_best_move = SENTINEL;
      EXPECT_GE(h.search_zw(-2000, 6), -2000);
      const TtEntry* e = h.entry();
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->lower_depth, 6);
      if (c.null_move) {
        EXPECT_EQ(node_best_move, MOVE_NONE) << material_class_name(M) << " " << c.fen;
        EXPECT_EQ(e->move, MOVE_NONE);
      } else {
        EXPECT_NE(node_best_move, MOVE_NONE) << material_class_name(M) << " " << c.fen;
        EXPECT_EQ(e->move, node_best_move);
      }
    });
  }
}

// Internal iterative deepening at depth 8 runs unless the table's lower
// bound (without move, below beta) is at most 4 shallower, or flagged as a
// mate; what it costs shows in the counted moves.
TEST(ZeroWindowSearch, ALowerBoundSuppressesInternalDeepening) {
  auto moves_with_lower_depth = [](int lower_depth) {
    SearchHarness<GENERAL> h(MIDDLEGAME, 2);
    const int beta = h.record().static_eval + TEMPO_BONUS;  // no null move, deepening allowed
    tt_store_lower_no_move<true>(lower_depth, beta - 100, 0);
    h.search_zw(beta, 8, NODE_EXPECTED_CUT);
    return counted_moves();
  };
  const std::uint64_t suppressed = moves_with_lower_depth(4);
  EXPECT_EQ(moves_with_lower_depth(1 | TT_MATE_FLAG), suppressed);
  EXPECT_NE(moves_with_lower_depth(3), suppressed);
  // Without NODE_EXPECTED_CUT there is none either.
  SearchHarness<GENERAL> h(MIDDLEGAME, 2);
  const int beta = h.record().static_eval + TEMPO_BONUS;
  tt_store_lower_no_move<true>(3, beta - 100, 0);
  h.search_zw(beta, 8, 0);
  const std::uint64_t no_flag = counted_moves();
  SearchHarness<GENERAL> g(MIDDLEGAME, 2);
  tt_store_lower_no_move<true>(4, beta - 100, 0);
  g.search_zw(beta, 8, 0);
  EXPECT_EQ(counted_moves(), no_flag);
}

TEST(ZeroWindowSearch, FutilityModeUpToDepthTen) {
  struct Case {
    int depth;
    int below;
    bool futile;
  };
  const Case cases[] = {{6, 156, true},  {6, 155, false}, {7, 156, true},   {8, 206, true},
                        {8, 205, false}, {10, 256, true}, {10, 255, false}, {11, 5000, false}};
  for (const Case& c : cases) {
    SearchHarness<GENERAL> h(PAWN_LOCK, 2);
    constexpr int BETA = 0;
    h.record().static_eval = BETA - c.below;
    const int score = h.search_zw(BETA, c.depth);
    if (c.futile) {
      // Neither a capture nor a check: the margin is the answer.
      EXPECT_EQ(score, BETA - 1) << c.depth;
      EXPECT_EQ(counted_moves(), 0u);
      ASSERT_NE(h.entry(), nullptr);
      EXPECT_EQ(h.entry()->upper, BETA - 1);
      EXPECT_EQ(h.entry()->upper_depth, c.depth);
    } else {
      EXPECT_GT(counted_moves(), 0u) << c.depth << " at beta - " << c.below;
    }
  }
}

// A stalemated side not in check, in normal mode: a draw, no best move,
// nothing stored; by both kinds.
TEST(ZeroWindowNodes, StalemateStoresNothing) {
  for (int depth : {2, 4, 6}) {
    SearchHarness<GENERAL> h("7k/5Q2/6K1/8/8/8/8/8 b - -", 3);
    h.record().static_eval = -5;
    node_best_move = SENTINEL;
    EXPECT_EQ(depth > 5 ? h.search_zw(0, depth) : h.search_zw_shallow(0, depth), DRAW_SCORE) << depth;
    EXPECT_EQ(node_best_move, MOVE_NONE);
    EXPECT_EQ(h.entry(), nullptr);
  }
}

// A checking move costs half a ply, or a whole one in the endgame classes
// without queens once one is on the board: seen in the depth the in-check
// child stores with, below the shallow node (depth 4) and the deep one (6).
TEST(ZeroWindowNodes, ACheckCostsHalfAPlyOrAWholeOneByInstance) {
  struct Case {
    MaterialClass instance;
    const char* fen;
    int cost;
  };
  const Case cases[] = {
      {MATERIAL_CLASS_ROOKS, "4k3/8/8/8/8/8/8/R3K3 w - -", 1},
      {MATERIAL_CLASS_ROOKS, "4k3/8/8/8/8/8/7q/R3K3 w - -", 2},  // a (promoted) queen on the board
      {MATERIAL_CLASS_QUEENS, "4k3/8/8/8/8/8/7q/Q3K3 w - -", 1},
      {GENERAL, "4k3/8/8/8/8/8/7q/R3K3 w - -", 1},
  };
  for (const Case& c : cases) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      for (int depth : {4, 6}) {
        SearchHarness<M> h(c.fen, 2);
        const Move check = h.move("a1a8");
        h.record().killers[0] = check;  // searched first: there is no capture
        h.record().static_eval = -1;
        if (depth > 5)
          h.search_zw(0, depth);
        else
          h.search_zw_shallow(0, depth);
        EXPECT_EQ(stored_depth(h.child_entry(check)), depth - c.cost)
            << material_class_name(M) << " " << c.fen << " depth " << depth;
      }
    });
  }
}

// ------------------------------------------------------------ the tablebase hook

struct FakeTablebase {
  static inline int calls = 0;
  static inline std::int32_t value = 0;
  static bool probe(std::int32_t* score, Colour) {
    ++calls;
    *score = value;
    return true;
  }
};

TEST(TablebaseProbe, WhenNodesProbeAndWhatTheyReturn) {
  struct Case {
    MaterialClass instance;
    bool pv;
    int depth;
    int probe_depth;
    int bound;  // beta of a zero-window node, alpha of a PV node (whose beta is alpha + 100)
    int men_usable;
    bool probes;
    int result;
  };
  constexpr int V = 31990;
  const Case cases[] = {
      {GENERAL, true, 4, 4, 0, 32, true, V - 5},   // PV node at ply 5: the distance from the node
      {GENERAL, false, 6, 4, 0, 32, true, V - 6},  // zero-window node: one ply more
      {GENERAL, true, 2, 4, 0, 32, false, 0},      // below the probe depth
      {GENERAL, true, 2, 4, 31000, 32, true, V - 5},
      {GENERAL, false, 6, 8, 0, 32, false, 0},
      {GENERAL, false, 6, 8, -31000, 32, true, V - 6},
      {GENERAL, false, 6, 8, 31000, 32, true, V - 6},
      {GENERAL, true, 4, 4, 0, 4, false, 0},  // five men on the board
      {GENERAL, true, 4, 4, 0, 5, true, V - 5},
      {MATERIAL_CLASS_ROOKS, true, 4, 4, 0, 32, true, V},  // as it came
      {MATERIAL_CLASS_ROOKS, false, 6, 4, 0, 32, true, V},
      {MATERIAL_CLASS_ROOKS, true, 2, 4, 30900, 32, false, 0},  // by the depth alone
      {MATERIAL_CLASS_ROOKS, false, 6, 8, -31000, 32, false, 0},
      {MATERIAL_CLASS_MIXED, true, 4, 4, 0, 32, false, 0},  // never
      {MATERIAL_CLASS_CASTLING, false, 6, 4, 0, 32, false, 0},
  };
  for (const Case& c : cases) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      SearchHarness<M> h("4k3/8/8/8/8/2r5/3P4/R3K3 w - -", 5);
      settings.tb_probe_depth = c.probe_depth;
      search_request.tb_men_usable = c.men_usable;
      tablebase_probe_hook = FakeTablebase::probe;
      FakeTablebase::calls = 0;
      FakeTablebase::value = V;
      node_best_move = SENTINEL;
      const int score = c.pv ? h.search_pv(c.bound, c.bound + 100, c.depth, false) : h.search_zw(c.bound, c.depth);
      install_default_tablebase_probe();
      const char* what = c.pv ? "pv" : "zw";
      if (!c.probes) {
        EXPECT_EQ(FakeTablebase::calls, 0) << material_class_name(M) << " " << what << " depth " << c.depth;
        return;
      }
      EXPECT_EQ(score, c.result) << material_class_name(M) << " " << what << " depth " << c.depth;
      EXPECT_EQ(FakeTablebase::calls, 1);
      EXPECT_EQ(node_best_move, MOVE_NONE);
      EXPECT_EQ(counted_moves(), 0u);
      const TtEntry* e = h.entry();
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->lower, V) << "stored as it came";
      EXPECT_EQ(e->upper, V);
      EXPECT_EQ(e->move, MOVE_NONE);
      EXPECT_EQ(e->lower_depth, c.depth | TT_MATE_FLAG);
    });
  }
}

// ------------------------------------------------------------ search_zw_in_check

TEST(ZeroWindowSearchInCheck, MatedScoresAndStoresByInstance) {
  struct Case {
    MaterialClass instance;
    const char* fen;
    int ply;
    int score;
    int stored;
  };
  const Case cases[] = {
      {GENERAL, MATED, 5, 5 - MATE_SCORE, -32001},
      {GENERAL, MATED, 9, 9 - MATE_SCORE, -32001},
      {MATERIAL_CLASS_ROOKS, MATED, 5, -FLAT_MATE_SCORE, -FLAT_MATE_SCORE},
      {MATERIAL_CLASS_MIXED, MATED, 5, -FLAT_MATE_SCORE, -FLAT_MATE_SCORE},
      {MATERIAL_CLASS_KNIGHTS, "6nk/5Npp/8/8/8/8/8/6K1 b - -", 5, -FLAT_MATE_SCORE, -FLAT_MATE_SCORE},
  };
  for (const Case& c : cases) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      for (int depth : {6, 0}) {
        SearchHarness<M> h(c.fen, c.ply);
        EXPECT_EQ(h.search_zw_in_check(0, depth), c.score) << material_class_name(M) << " " << c.fen;
        const TtEntry* e = h.entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->upper, c.stored);
        EXPECT_EQ(e->upper_depth, (depth > 1 ? depth : 1) | TT_MATE_FLAG);
      }
    });
  }
}

// Every node kind in check: the mate given on the hundredth reversible
// half-move stands, unless an evasion is legal (the only one listed here is
// not); past 100 it is a draw.
TEST(InCheckNodes, FiftyMovesNeedALegalEvasionToDraw) {
  struct Case {
    const char* fen;
    std::uint32_t rule50;
    int expected;
  };
  const Case cases[] = {
      {PINNED_MATE, 100, 3 - MATE_SCORE},
      {PINNED_MATE, 101, DRAW_SCORE},
      {PINNED_ESCAPE, 100, DRAW_SCORE},
  };
  for (const Case& c : cases) {
    // A fresh table for each node kind: none reads what another stored.
    auto set_up = [&] {
      auto h = std::make_unique<SearchHarness<GENERAL>>(c.fen, 3);
      h->set_rule50(c.rule50);
      h->record().static_eval = 0;
      return h;
    };
    EXPECT_EQ(set_up()->search_zw_shallow_in_check(-30000, 4), c.expected) << c.fen << " at " << c.rule50;
    EXPECT_EQ(set_up()->search_zw_in_check(-30000, 6), c.expected) << c.fen << " at " << c.rule50;
    for (int depth : {4, 1})
      EXPECT_EQ(set_up()->search_pv(-INF, INF, depth, true), c.expected) << c.fen << " at " << c.rule50;
  }
  SearchHarness<MATERIAL_CLASS_ROOKS_KNIGHTS> h(PINNED_ESCAPE, 3);
  h.set_rule50(150);
  h.record().static_eval = 0;
  EXPECT_NE(h.search_zw_shallow_in_check(-30000, 4), DRAW_SCORE) << "no fifty-move rule outside the general instance";
  EXPECT_NE(h.search_zw_in_check(-30000, 6), DRAW_SCORE);
  EXPECT_NE(h.search_pv(-31000, 31000, 4, true), DRAW_SCORE);
}

// Far below the bound the shallow and quiescence nodes in check list only
// the evasions that capture; at exactly 100 the draw still hangs on every
// evasion the side has. Here the one capture listed (Bxd6) is pinned, but
// the king can step aside; in the pinned mate nothing is legal, so the
// evaluation's floor (-200 + 10) stands.
TEST(InCheckNodes, RestrictedNodesLookAtEveryEvasionForTheFiftyMoveDraw) {
  constexpr const char* PINNED_CAPTURE = "4k3/8/3N4/4b3/8/8/8/4R2K b - -";
  struct Case {
    const char* fen;
    std::uint32_t rule50;
    int expected;
  };
  const Case cases[] = {
      {PINNED_CAPTURE, 99, -190}, {PINNED_CAPTURE, 100, DRAW_SCORE}, {PINNED_CAPTURE, 101, DRAW_SCORE},
      {PINNED_ESCAPE, 99, -190},  {PINNED_ESCAPE, 100, DRAW_SCORE},  {PINNED_MATE, 100, -190},
  };
  for (const Case& c : cases) {
    auto set_up = [&] {
      auto h = std::make_unique<SearchHarness<GENERAL>>(c.fen, 3);
      h->set_rule50(c.rule50);
      h->record().static_eval = -200;
      return h;
    };
    EXPECT_EQ(set_up()->search_zw_shallow_in_check(0, 3), c.expected) << c.fen << " at " << c.rule50;
    EXPECT_EQ(set_up()->qsearch_in_check(-1, 0, 0), c.expected) << c.fen << " at " << c.rule50;
  }
}

// Of several evasions the first two lose a ply, the later ones two: seen in
// the depths their children store (all fail high for the node's opponent).
TEST(ZeroWindowSearchInCheck, LateEvasionsAreReduced) {
  SearchHarness<GENERAL> h(CHECK_NO_CAPTURE, 2);
  const test_lists::Evasions list = test_lists::evasions(GENERAL, ~h.record().attacked_by_black, ~Bitboard{0});
  ASSERT_EQ(list.moves.size(), 3u);
  h.search_zw_in_check(3000, 8);
  std::vector<int> depths;
  for (const Move m : list.moves) depths.push_back(stored_depth(h.child_entry(m)));
  std::sort(depths.begin(), depths.end());
  EXPECT_EQ(depths, (std::vector<int>{6 - 2, 6, 6}));
  // A single evasion loses half a ply.
  SearchHarness<GENERAL> single("k7/8/2K5/8/8/8/8/R7 b - -", 2);
  single.search_zw_in_check(3000, 8);
  EXPECT_EQ(stored_depth(single.child_entry(single.move("a8b8"))), 7);
}

TEST(ZeroWindowSearchInCheck, AReducedEvasionThatFailsHighIsSearchedAgain) {
  // Find the third evasion of the ordered list: the one whose child stored
  // depth 4 in a run where all fail low.
  Move third = MOVE_NONE;
  {
    SearchHarness<GENERAL> h(CHECK_NO_CAPTURE, 2);
    const test_lists::Evasions list = test_lists::evasions(GENERAL, ~h.record().attacked_by_black, ~Bitboard{0});
    h.search_zw_in_check(3000, 8);
    for (const Move m : list.moves)
      if (stored_depth(h.child_entry(m)) == 4) third = m;
  }
  ASSERT_NE(third, MOVE_NONE);
  // Its child holds a bound that fails low at depth 4 only: the reduced
  // search fails high for the node, and the full one runs at depth 6.
  constexpr int BETA = 0;
  SearchHarness<GENERAL> h(CHECK_NO_CAPTURE, 2);
  const test_lists::Evasions list = test_lists::evasions(GENERAL, ~h.record().attacked_by_black, ~Bitboard{0});
  for (const Move m : list.moves) {
    h.at_child(m, [&] {
      if (m == third)
        tt_store_upper<true>(4, -BETA - 500, 0);
      else
        tt_store_lower<true>(MOVE_NONE, 20, 1 - BETA + 500, 0);
    });
  }
  h.search_zw_in_check(BETA, 8);
  EXPECT_EQ(stored_depth(h.child_entry(third)), 6);
}

// ------------------------------------------------------------ search_pv

TEST(PvSearch, DepthOneIsQuiescence) {
  for (const char* fen : {MIDDLEGAME, "4k3/8/8/8/8/8/3q4/4K3 w - -"}) {
    for (int depth : {1, 0, -3}) {
      int expected;
      std::uint64_t expected_moves;
      bool in_check;
      {
        SearchHarness<GENERAL> q(fen, 3);
        in_check = king_attacked<WHITE>(q.record());
        expected = in_check ? q.qsearch_in_check(-300, 300, 1) : q.qsearch(-300, 300, 1);
        expected_moves = counted_moves();
      }
      SearchHarness<GENERAL> h(fen, 3);
      EXPECT_EQ(h.search_pv(-300, 300, depth, in_check), expected) << fen;
      EXPECT_EQ(counted_moves(), expected_moves);
    }
  }
}

TEST(PvSearch, TableBoundsEndItOnlyWithPreserveAnalysis) {
  struct Case {
    bool preserve;
    int stored_depth;
    bool cuts;
  };
  const Case cases[] = {{false, 24, false}, {true, 24, true}, {true, 19, false}, {true, 20, true}};
  for (const Case& c : cases) {
    SearchHarness<GENERAL> h(MIDDLEGAME, 2);
    const Move m = h.move("e2a6");
    tt_store_exact<true>(m, c.stored_depth, 55);
    settings.preserve_analysis = c.preserve;
    node_best_move = SENTINEL;
    const int score = h.search_pv(10, 50, 4, false);
    if (c.cuts) {
      EXPECT_EQ(score, 55);
      EXPECT_EQ(node_best_move, m);
      EXPECT_EQ(counted_moves(), 0u);
    } else {
      EXPECT_GT(counted_moves(), 0u) << c.preserve << " " << c.stored_depth;
    }
  }
  // The specialised instances read the move alone.
  SearchHarness<MATERIAL_CLASS_MIXED> mixed("4k3/8/8/8/8/8/4P3/4K3 w - -", 2);
  tt_store_exact<false>(mixed.move("e2e4"), 24, 55);
  settings.preserve_analysis = true;
  mixed.search_pv(10, 50, 4, false);
  EXPECT_GT(counted_moves(), 0u);
  settings = Settings{};
}

TEST(PvSearch, MatedAndStalemate) {
  SearchHarness<GENERAL> general(MATED, 5);
  EXPECT_EQ(general.search_pv(-INF, INF, 4, true), 5 - MATE_SCORE);
  SearchHarness<MATERIAL_CLASS_ROOKS> rooks(MATED, 5);
  EXPECT_EQ(rooks.search_pv(-31000, 31000, 4, true), -FLAT_MATE_SCORE);
  SearchHarness<GENERAL> stalemate("7k/5Q2/6K1/8/8/8/8/8 b - -", 5);
  node_best_move = SENTINEL;
  EXPECT_EQ(stalemate.search_pv(-INF, INF, 4, false), DRAW_SCORE);
  EXPECT_EQ(node_best_move, MOVE_NONE);
}

TEST(PvSearch, FiftyMovesNotInCheckDrawAtOnce) {
  SearchHarness<GENERAL> h(PAWN_LOCK, 3);
  h.set_rule50(100);
  EXPECT_EQ(h.search_pv(-INF, INF, 6, false), DRAW_SCORE);
  EXPECT_EQ(counted_moves(), 0u);
}

// The depth a move's child is searched with shows in the child's entry.
TEST(PvSearch, ASingleEvasionKeepsTheDepth) {
  SearchHarness<GENERAL> single("k7/8/2K5/8/8/8/8/R7 b - -", 2);
  single.search_pv(-INF, INF, 6, true);
  EXPECT_EQ(stored_depth(single.child_entry(single.move("a8b8"))), 6);
  SearchHarness<GENERAL> two("k7/8/8/2K5/8/8/8/R7 b - -", 2);
  two.search_pv(-INF, INF, 6, true);
  EXPECT_EQ(std::max(stored_depth(two.child_entry(two.move("a8b8"))), stored_depth(two.child_entry(two.move("a8b7")))),
            4);
}

TEST(PvSearch, ChecksAndSeventhRankPushesKeepTheDepth) {
  struct Case {
    MaterialClass instance;
    const char* fen;
    const char* move;
    int child_depth;
  };
  const Case cases[] = {
      {GENERAL, "4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", 6},
      {MATERIAL_CLASS_ROOKS, "4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", 6},
      {MATERIAL_CLASS_ROOKS, "4k3/8/8/8/8/8/7q/R3K3 w - -", "a1a8", 4},  // a queen on the board
      {GENERAL, "4k3/8/1P6/8/8/8/8/4K3 w - -", "b6b7", 6},
      {GENERAL, "4k3/8/8/8/8/1p6/8/4K3 b - -", "b3b2", 6},
      {GENERAL, "4k3/8/8/1P6/8/8/8/4K3 w - -", "b5b6", 4},
  };
  for (const Case& c : cases) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      SearchHarness<M> h(c.fen, 2);
      const Move m = h.move(c.move);
      tt_store_lower<RULES<M>.preserve_analysis>(m, 1, -30000, 0);  // searched first, with the full window
      h.search_pv(-SCORE_INFINITY<M>, SCORE_INFINITY<M>, 6, false);
      EXPECT_EQ(stored_depth(h.child_entry(m)), c.child_depth) << material_class_name(M) << " " << c.fen;
    });
  }
}

// A checking move that is not the first one reaches a child in check also
// where it costs a whole ply and leaves no depth: the shallow in-check
// node, not quiescence, which would stand pat while mated.
TEST(PvSearch, ALaterCheckAtTheHorizonIsSearchedInCheck) {
  constexpr MaterialClass ROOKS = MATERIAL_CLASS_ROOKS;
  SearchHarness<ROOKS> h("6k1/5ppp/8/7q/8/8/8/R5K1 w - -", 0);
  tt_store_lower<false>(h.move("g1f1"), 1, -30000, 0);  // a quiet move goes first
  EXPECT_EQ(h.search_pv(-31000, 31000, 2, false), FLAT_MATE_SCORE);
  EXPECT_EQ(node_best_move, h.move("a1a8"));
}

// ------------------------------------------------------------ every kind

TEST(InteriorSearch, TheLastRecordMakesNoMove) {
  constexpr int LAST_PLY = SEARCH_STACK_SIZE - 2;
  {
    SearchHarness<GENERAL> h(MIDDLEGAME, LAST_PLY);
    h.record().static_eval = 123;
    node_best_move = SENTINEL;
    EXPECT_EQ(h.search_zw_shallow(0, 4), 123);
    EXPECT_EQ(h.search_zw(0, 8, NODE_EXPECTED_CUT), 123);
    EXPECT_EQ(h.search_pv(-INF, INF, 8, false), 123);
    EXPECT_EQ(node_best_move, SENTINEL);
    EXPECT_EQ(counted_moves(), 0u);
    EXPECT_EQ(h.entry(), nullptr);
  }
  {
    SearchHarness<GENERAL> h("4k3/8/8/8/8/8/3q4/4K3 w - -", LAST_PLY);
    h.record().static_eval = -77;
    // At exactly 100 no evasion can be tried on the last record; past it
    // the count alone decides.
    for (std::uint32_t rule50 : {0u, 100u, 101u}) {
      h.set_rule50(rule50);
      const int expected = rule50 > 100 ? DRAW_SCORE : -77;
      EXPECT_EQ(h.search_zw_shallow_in_check(0, 3), expected) << rule50;
      EXPECT_EQ(h.search_zw_in_check(0, 8), expected) << rule50;
      EXPECT_EQ(h.search_pv(-INF, INF, 8, true), expected) << rule50;
    }
    EXPECT_EQ(counted_moves(), 0u);
    EXPECT_EQ(h.entry(), nullptr);
  }
  {
    // Draw tests still come first.
    SearchHarness<GENERAL> h("position startpos moves g1f3 g8f6 f3g1 f6g8", LAST_PLY);
    EXPECT_EQ(h.search_zw(100, 8), DRAW_SCORE);
    EXPECT_EQ(h.search_pv(-INF, INF, 8, false), DRAW_SCORE);
  }
}

TEST(InteriorSearch, LinesRunningIntoTheEndOfTheStackStopThere) {
  for (const char* fen : {MIDDLEGAME, "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -"}) {
    for (int ply = SEARCH_STACK_SIZE - 8; ply <= SEARCH_STACK_SIZE - 2; ++ply) {
      SearchHarness<GENERAL> h(fen, ply);
      const bool in_check = h.side() == WHITE ? king_attacked<WHITE>(h.record()) : king_attacked<BLACK>(h.record());
      const int score = h.search_pv(-INF, INF, 6, in_check);
      EXPECT_GT(score, -INF) << fen;
      EXPECT_LT(score, INF) << fen;
      EXPECT_GT(in_check ? h.search_zw_in_check(score, 8) : h.search_zw(score, 8, NODE_EXPECTED_CUT), -INF);
    }
  }
}

}  // namespace

namespace {

struct CountingHooks {
  static inline int clock_reads = 0, polls = 0;
  static void poll() { ++polls; }
  static std::uint32_t clock() { return ++clock_reads, 0u; }
  static void sleep(std::uint32_t) {}
};

// Only the node hook of the White make-move looks at the clock, once per
// block of counted moves; the nodes themselves never do (quiescence alone,
// and a PV search over every interior kind).
TEST(InteriorSearch, NodesReadNoClock) {
  for (bool pv : {false, true}) {
    for (std::int32_t countdown : {NODE_BLOCK, 1}) {
      SearchHarness<GENERAL> h(MIDDLEGAME, 1);
      engine_hooks = {CountingHooks::poll, CountingHooks::clock, CountingHooks::sleep};
      CountingHooks::clock_reads = CountingHooks::polls = 0;
      node_countdown = countdown;
      const std::uint64_t before = counted_moves();
      if (pv)
        h.search_pv(-INF, INF, 6, false);
      else
        h.qsearch(-INF, INF, 1);
      ASSERT_LT(counted_moves() - before, static_cast<std::uint64_t>(NODE_BLOCK)) << "the search ran past one block";
      const int blocks_ended = countdown == 1 ? 1 : 0;
      EXPECT_EQ(CountingHooks::polls, blocks_ended);
      EXPECT_EQ(CountingHooks::clock_reads, blocks_ended);
      install_default_engine_hooks();
    }
  }
}

}  // namespace
