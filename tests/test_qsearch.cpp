// The quiescence nodes, called directly through the search harness: mates,
// stand pat and delta cuts, the check and quiet phases, table bounds,
// evasions, the fifty-move rule in check, and the end of the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "move_lists.h"
#include "position/captures.h"
#include "position/make_move.h"
#include "search/node_steps.h"
#include "search/qsearch.h"
#include "search/tt.h"
#include "search_harness.h"

namespace {

using test::move_text;
using test::SearchHarness;

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;
constexpr int INF = SCORE_INFINITY<GENERAL>;

// White mates with Ra8; the mirror has Black mate with Ra1.
constexpr const char* BACK_RANK = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";
constexpr const char* BACK_RANK_BLACK = "r5k1/8/8/8/8/8/5PPP/6K1 b - -";

TEST(Qsearch, FindsTheMateInOneWithItsDistance) {
  for (const char* fen : {BACK_RANK, BACK_RANK_BLACK}) {
    SearchHarness<GENERAL> general(fen, 0);
    EXPECT_EQ(general.qsearch(-INF, INF, 1), 31999) << fen;
    SearchHarness<MATERIAL_CLASS_ROOKS> rooks(fen, 0);
    EXPECT_EQ(rooks.qsearch(-SCORE_INFINITY<MATERIAL_CLASS_ROOKS>, SCORE_INFINITY<MATERIAL_CLASS_ROOKS>, 1), 31000)
        << fen;
    // Deeper in the tree the distance grows, and the table holds the score
    // relative to the node: 31995 at ply 4 is stored as 31999.
    SearchHarness<GENERAL> deep(fen, 4);
    EXPECT_EQ(deep.qsearch(-INF, INF, 1), 31995) << fen;
    ASSERT_NE(deep.entry(), nullptr);
    EXPECT_EQ(deep.entry()->lower, 31999);
    EXPECT_EQ(move_text(deep.entry()->move), fen == BACK_RANK ? "a1a8" : "a8a1");
  }
}

TEST(Qsearch, AMatedSideInCheckScoresByInstance) {
  // Black is mated: no evasion at all.
  constexpr const char* MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
  SearchHarness<GENERAL> general(MATED, 5);
  EXPECT_EQ(general.qsearch_in_check(-INF, INF, 0), 5 - 32000);
  // Stored relative to the node: 5 - 32000 - 5.
  ASSERT_NE(general.entry(), nullptr);
  EXPECT_EQ(general.entry()->upper, -32000);
  SearchHarness<MATERIAL_CLASS_ROOKS> rooks(MATED, 5);
  EXPECT_EQ(rooks.qsearch_in_check(-31000, 31000, 0), -31000);
  EXPECT_EQ(rooks.entry()->upper, -31000) << "flat mates pass the table as they are";
}

TEST(Qsearch, StandPatAtBetaReturnsAtOnceAndStoresNothing) {
  SearchHarness<GENERAL> h("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 3);
  h.record().static_eval = 40;
  EXPECT_EQ(h.qsearch(20, 50, 1), 50);
  EXPECT_EQ(h.entry(), nullptr);
  EXPECT_EQ(counted_moves(), 0u);
  h.qsearch(20, 51, 1);
  EXPECT_NE(h.entry(), nullptr);
}

// A rook on d1 can take a lone black man on d5. The static evaluation is
// set far below the truth, so a capture that is searched scores far above
// it, and one that is cut leaves the floor of the delta cuts.
TEST(Qsearch, DeltaCutsDropVictimsByKind) {
  struct Case {
    char victim;
    int alpha_above_eval;
    bool searched;
  };
  const Case cases[] = {
      {'p', 160, true},  {'p', 161, false}, {'n', 510, true},  {'n', 511, false}, {'b', 510, true},
      {'b', 511, false}, {'r', 710, true},  {'r', 711, false}, {'q', 5000, true},
  };
  constexpr int E = -3000;
  for (const Case& c : cases) {
    const std::string fen = std::string("k7/8/8/3") + c.victim + "4/8/8/8/3RK3 w - -";
    SearchHarness<GENERAL> h(fen, 2);
    h.record().static_eval = E;
    // Below the first check level: captures only.
    const int score = h.qsearch(E + c.alpha_above_eval, 30000, -4);
    if (c.searched)
      EXPECT_GT(score, E + 1000) << fen << " alpha e+" << c.alpha_above_eval;
    else
      EXPECT_EQ(score, E + QS_PAWN_DELTA + TEMPO_BONUS) << fen << " alpha e+" << c.alpha_above_eval;
  }
}

TEST(Qsearch, QuietChecksNearTheFirstLevels) {
  struct Case {
    int qdepth;
    int alpha_above_eval;
    bool tried;
  };
  const Case cases[] = {{1, 450, true},  {1, 451, false},  {0, 410, true}, {0, 411, false},
                        {-3, 290, true}, {-3, 291, false}, {-4, 11, false}};
  for (const Case& c : cases) {
    SearchHarness<GENERAL> h(BACK_RANK, 0);
    h.record().static_eval = 0;
    const int score = h.qsearch(c.alpha_above_eval, 30000, c.qdepth);
    if (c.tried)
      EXPECT_EQ(score, 31999) << "qdepth " << c.qdepth << " alpha e+" << c.alpha_above_eval;
    else
      EXPECT_LT(score, 1000) << "qdepth " << c.qdepth << " alpha e+" << c.alpha_above_eval;
  }
}

TEST(Qsearch, QuietMoveThreshold) {
  EXPECT_EQ(qsearch_gain_threshold(1000, 1000 - 138), 16);
  EXPECT_EQ(qsearch_gain_threshold(1000, 1000 - 50), 5);
  for (int below = 3; below <= 17; ++below) EXPECT_EQ(qsearch_gain_threshold(1000, 1000 - below), 0) << below;
  EXPECT_EQ(qsearch_gain_threshold(1000, 1000 - 2), -1);
  EXPECT_EQ(qsearch_gain_threshold(-1000, -1000 - 50), 5) << "toward zero on either side of zero";
}

TEST(Qsearch, QuietMovesOnlyAtTheFirstLevel) {
  // No capture, no check: only the quiet phase can lift the score above the
  // (far too low) static evaluation.
  constexpr const char* QUIET = "7k/8/8/8/8/8/P7/K7 w - -";
  for (int qdepth : {1, 0}) {
    SearchHarness<GENERAL> h(QUIET, 2);
    h.record().static_eval = -3000;
    const int score = h.qsearch(-3000 + 1, 30000, qdepth);
    if (qdepth == 1)
      EXPECT_GT(score, -2000);
    else
      EXPECT_EQ(score, -3000 + TEMPO_BONUS);
  }
}

TEST(Qsearch, TableBoundsByDepth) {
  constexpr const char* FEN = "4k3/8/8/3p4/8/8/3P4/4K3 w - -";
  // An upper bound from a node below the first level (depth 1) cannot cut
  // a node of the first level, but cuts one further down; a lower bound of
  // any depth cuts.
  struct Case {
    bool upper;
    int depth, bound, qdepth;
    bool cuts;
  };
  const Case cases[] = {
      {true, 1, -400, 1, false}, {true, 1, -400, -2, true}, {true, 2, -400, 1, true}, {false, 1, 450, 1, true}};
  for (const Case& c : cases) {
    SearchHarness<GENERAL> h(FEN, 2);
    h.record().static_eval = 0;
    if (c.upper)
      tt_store_upper<true>(c.depth, c.bound, 0);
    else
      tt_store_lower<true>(MOVE_NONE, c.depth, c.bound, 0);
    const int score = h.qsearch(-300, 300, c.qdepth);
    EXPECT_EQ(score == c.bound, c.cuts) << "depth " << c.depth << " at qdepth " << c.qdepth;
    if (c.cuts) {
      EXPECT_EQ(counted_moves(), 0u);
    }
  }
  {
    // In check an upper bound cuts at any level.
    SearchHarness<GENERAL> h("4k3/8/8/8/8/8/3q4/4K3 w - -", 2);
    tt_store_upper<true>(1, -900, 0);
    EXPECT_EQ(h.qsearch_in_check(-300, 300, 5), -900);
  }
}

TEST(Qsearch, AHashCaptureGoesFirstOnlyFromTheFront) {
  constexpr const char* FEN = "k7/8/8/1p1n1r2/8/3Q4/8/K7 w - -";
  std::vector<Move> moves;
  std::vector<std::uint32_t> keys;
  {
    SearchHarness<GENERAL> h(FEN, 2);
    const test_lists::Captures c = test_lists::captures(GENERAL, g_position.pieces[BLACK], h.record());
    moves = c.moves;
    keys = c.keys;
  }
  ASSERT_EQ(moves.size(), 3u);
  std::size_t best = 0, other = 0;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] > keys[best]) best = i;
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (i != best) other = i;
  ASSERT_NE(other, 0u);
  // The first capture searched fails high; the stored move tells which.
  auto first_searched = [&](Move hash) {
    SearchHarness<GENERAL> h(FEN, 2);
    h.record().static_eval = -3000;
    tt_store_lower<true>(hash, 1, -30000, 0);
    h.qsearch(-3000, -2980, 1);
    return h.entry() ? Move{h.entry()->move} : MOVE_NONE;
  };
  EXPECT_EQ(first_searched(moves[0]), moves[0]) << "promoted while first in the list";
  EXPECT_EQ(first_searched(moves[other]), moves[best]) << "elsewhere it competes with its own key";
}

// The entry of the position after the first evasion tells with which depth
// it was searched (the first child sees the full window and cannot fail
// high): a first-level node stores its upper bound with depth 2.
int first_child_store_depth(const char* fen) {
  SearchHarness<GENERAL> h(fen, 2);
  const test_lists::Evasions list = test_lists::evasions(GENERAL, ~h.record().attacked_by_white, ~Bitboard{0});
  EXPECT_FALSE(list.moves.empty());
  h.qsearch_in_check(-INF, INF, 1);
  const Move first = list.moves.front();
  UndoRecord undo;
  keep_node_hook_inert();
  make_move<GENERAL, BLACK>(first, undo);
  const TtEntry* e = tt_find(g_position.key);
  const int depth = e ? e->upper_depth : -1;
  unmake_move<GENERAL, BLACK>(first, undo);
  return depth;
}

TEST(QsearchInCheck, ASingleEvasionKeepsTheLevel) {
  EXPECT_EQ(first_child_store_depth("k7/8/2K5/8/8/8/8/R7 b - -"), 2) << "Kb8 alone";
  EXPECT_EQ(first_child_store_depth("k7/8/8/2K5/8/8/8/R7 b - -"), 1) << "Kb8 or Kb7";
}

TEST(QsearchInCheck, EvasionKeys) {
  EXPECT_EQ(evasion_order_key(WHITE_QUEEN, BLACK_PAWN), 1570u);
  EXPECT_EQ(evasion_order_key(WHITE_KNIGHT, BLACK_KING), 204u);
  EXPECT_EQ(evasion_order_key(EMPTY, BLACK_PAWN), 0u);
  EXPECT_GT(evasion_order_key(BLACK_ROOK, WHITE_PAWN), evasion_order_key(BLACK_ROOK, WHITE_QUEEN));
  EXPECT_GT(evasion_order_key(BLACK_QUEEN, WHITE_KING), evasion_order_key(BLACK_ROOK, WHITE_PAWN));
}

TEST(QsearchInCheck, FarBelowAlphaOnlyCapturesCount) {
  // Black is mated, but no capture can end the check: restricted to
  // capturing evasions the node returns its floor instead of the mate.
  constexpr const char* MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
  struct Case {
    int alpha_above_eval;
    int expected_above_eval;
  };
  constexpr int E = -100;
  const Case cases[] = {{TEMPO_BONUS, 2 - 32000 - E},  // not restricted: mated at ply 2
                        {TEMPO_BONUS + 1, TEMPO_BONUS},
                        {QS_EVASION_PAWN_MARGIN, TEMPO_BONUS},
                        {QS_EVASION_PAWN_MARGIN + 1, QS_EVASION_PAWN_MARGIN}};
  for (const Case& c : cases) {
    SearchHarness<GENERAL> h(MATED, 2);
    h.record().static_eval = E;
    EXPECT_EQ(h.qsearch_in_check(E + c.alpha_above_eval, 30000, 0), E + c.expected_above_eval)
        << "alpha e+" << c.alpha_above_eval;
  }
}

// Black is mated: the only listed evasion, Ne8, leaves the king to the
// bishop. Without the bishop it is legal.
constexpr const char* PINNED_MATE = "R6k/6np/8/8/8/8/8/B1K5 b - -";
constexpr const char* PINNED_ESCAPE = "R6k/6np/8/8/8/8/8/2K5 b - -";

TEST(QsearchInCheck, FiftyMovesNeedALegalEvasionToDraw) {
  struct Case {
    const char* fen;
    std::uint32_t rule50;
    int expected;
  };
  const Case cases[] = {
      {PINNED_MATE, 99, 3 - 32000},
      {PINNED_MATE, 100, 3 - 32000},  // the mate on the 100th stands
      {PINNED_MATE, 101, DRAW_SCORE},
      {PINNED_ESCAPE, 100, DRAW_SCORE},
  };
  for (const Case& c : cases) {
    SearchHarness<GENERAL> h(c.fen, 3);
    h.set_rule50(c.rule50);
    EXPECT_EQ(h.qsearch_in_check(-INF, INF, 0), c.expected) << c.fen << " at " << c.rule50;
  }
  // The specialised instances have no such rule.
  SearchHarness<MATERIAL_CLASS_MIXED> mixed(PINNED_MATE, 3);
  mixed.set_rule50(150);
  EXPECT_EQ(mixed.qsearch_in_check(-31000, 31000, 0), -31000);
}

TEST(Qsearch, FiftyMovesAndRepetitionEndANodeAtOnce) {
  constexpr const char* FEN = "4k3/8/8/3p4/8/8/3P4/R3K3 w - -";
  {
    SearchHarness<GENERAL> h(FEN, 2);
    h.set_rule50(100);
    EXPECT_EQ(h.qsearch(-INF, INF, 1), DRAW_SCORE);
    EXPECT_EQ(counted_moves(), 0u);
    EXPECT_EQ(h.entry(), nullptr);
  }
  {
    SearchHarness<MATERIAL_CLASS_ROOKS> h(FEN, 2);
    h.set_rule50(100);
    h.qsearch(-31000, 31000, 1);
    EXPECT_GT(counted_moves(), 0u) << "no fifty-move rule in the rook instance";
  }
  for (MaterialClass m : {MATERIAL_CLASS_GENERAL, MATERIAL_CLASS_CASTLING}) {
    dispatch_material_class(m, [&]<MaterialClass M>() {
      // The start position again after four moves, White to move: the
      // earlier occurrence lies in the game before the node.
      SearchHarness<M> h("position startpos moves g1f3 g8f6 f3g1 f6g8", 1);
      EXPECT_EQ(h.qsearch(-30000, 30000, 1), DRAW_SCORE);
      EXPECT_EQ(counted_moves(), 0u);
      EXPECT_EQ(h.entry(), nullptr);
    });
  }
}

TEST(Qsearch, TheLastRecordMakesNoMove) {
  constexpr int LAST_PLY = SEARCH_STACK_SIZE - 2;
  {
    SearchHarness<GENERAL> h("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", LAST_PLY);
    h.record().static_eval = 123;
    EXPECT_EQ(h.qsearch(-INF, INF, 1), 123);
    EXPECT_EQ(counted_moves(), 0u);
    EXPECT_EQ(h.entry(), nullptr);
  }
  {
    SearchHarness<GENERAL> h("4k3/8/8/8/8/8/3q4/4K3 w - -", LAST_PLY);
    h.record().static_eval = -77;
    EXPECT_EQ(h.qsearch_in_check(-INF, INF, 1), -77);
    EXPECT_EQ(h.entry(), nullptr);
    h.set_rule50(101);
    EXPECT_EQ(h.qsearch_in_check(-INF, INF, 1), DRAW_SCORE);
  }
  {
    // Draw tests still come first.
    SearchHarness<GENERAL> h("position startpos moves g1f3 g8f6 f3g1 f6g8", LAST_PLY);
    EXPECT_EQ(h.qsearch(-INF, INF, 1), DRAW_SCORE);
  }
}

TEST(Qsearch, LinesRunningIntoTheEndOfTheStackStopThere) {
  // Busy positions a few records before the end: every capture line and
  // check chain has to stop at the last record.
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
  };
  for (const char* fen : fens) {
    for (int ply = SEARCH_STACK_SIZE - 8; ply <= SEARCH_STACK_SIZE - 2; ++ply) {
      SearchHarness<GENERAL> h(fen, ply);
      const int score = h.qsearch(-INF, INF, 1);
      EXPECT_GT(score, -INF) << fen;
      EXPECT_LT(score, INF) << fen;
    }
  }
}

// Every instance and colour runs its quiescence on the positions it was
// built for, and leaves them as it found them.
TEST(Qsearch, EveryInstanceSearchesItsPositions) {
  for (const test::PerftCase& c : test::load_perft_cases()) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      for (int ply : {0, 7}) {
        SearchHarness<M> h(c.fen, ply);
        const int score = h.qsearch(-SCORE_INFINITY<M>, SCORE_INFINITY<M>, 1);
        EXPECT_GT(score, -SCORE_INFINITY<M>) << c.fen;
        EXPECT_LT(score, SCORE_INFINITY<M>) << c.fen;
      }
    });
  }
}

}  // namespace
