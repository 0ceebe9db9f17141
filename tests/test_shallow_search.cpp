// The zero-window nodes near the leaves, called through the search
// harness: razoring, the static cutoff, the null move, the futility mode,
// late-move pruning, back-moves and stalemate of search_zw_shallow; the
// restricted evasions, the depth-1 floor of the table and the fifty-move
// rule of search_zw_shallow_in_check; the depth a check costs by instance.
//
// Several tests steer a node by the table entries of its children: a child
// whose entry holds a deep lower bound fails high at once (so the move fails
// low for the node), a child whose entry holds a deep upper bound fails low
// (the move fails high). Which moves were searched then shows in the
// result.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "move_lists.h"
#include "search/node_steps.h"
#include "search/tt.h"
#include "search/tuning.h"
#include "search_harness.h"

namespace {

using test::SearchHarness;

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;
constexpr Move SENTINEL = 0xABC;  // a node_best_move no node writes

// No capture, no check for White: only king moves.
constexpr const char* PAWN_LOCK = "4k3/8/8/4p3/4P3/8/8/4K3 w - -";
// Black has nothing to capture or check with after a null move.
constexpr const char* ROOK_UP = "4k3/8/8/8/8/8/8/4K2R w - -";

// The child of m fails high (so m fails low for the node with value
// beta - 1 - margin) or fails low (m fails high with beta + margin).
// Whether side's king is attacked in the position rec describes.
inline bool king_attacked_for(Colour side, const PlyRecord& rec) {
  return side == WHITE ? king_attacked<WHITE>(rec) : king_attacked<BLACK>(rec);
}

template <MaterialClass M>
void steer_child(SearchHarness<M>& h, Move m, int beta, bool move_fails_high, int margin) {
  h.at_child(m, [&] {
    if (move_fails_high)
      tt_store_upper<RULES<M>.preserve_analysis>(20, -beta - margin, 0);
    else
      tt_store_lower<RULES<M>.preserve_analysis>(MOVE_NONE, 20, 1 - beta + margin, 0);
  });
}

TEST(ShallowSearch, RazorsIntoQuiescenceBeforeAnythingElse) {
  constexpr int BETA = 11;
  for (int depth : {2, 3}) {
    // Razored: quiescence on the node's record, window (beta - 1, beta) at
    // the first level, exactly.
    int expected;
    std::uint64_t expected_moves;
    {
      SearchHarness<GENERAL> q(PAWN_LOCK, 3);
      q.record().static_eval = BETA - 11;
      expected = q.qsearch(BETA - 1, BETA, 1);
      expected_moves = counted_moves();
    }
    SearchHarness<GENERAL> h(PAWN_LOCK, 3);
    h.record().static_eval = BETA - 11;
    EXPECT_EQ(h.search_zw_shallow(BETA, depth), expected) << depth;
    EXPECT_EQ(counted_moves(), expected_moves);
  }
  // A stored lower bound that would cut the node is not read by it (the
  // quiescence node may take it, but never names its move), and one unit
  // higher the node does not razor and cuts on it.
  for (int below : {11, 10}) {
    SearchHarness<GENERAL> h(PAWN_LOCK, 3);
    const Move stored = h.move("e1d2");
    tt_store_lower<true>(stored, 3, 500, 0);
    h.record().static_eval = BETA - below;
    node_best_move = SENTINEL;
    EXPECT_EQ(h.search_zw_shallow(BETA, 3), 500);
    EXPECT_EQ(node_best_move, below == 11 ? SENTINEL : stored) << "eval beta - " << below;
  }
  // Not razored, the fifty-move rule comes before the table.
  SearchHarness<GENERAL> h(PAWN_LOCK, 3);
  tt_store_lower<true>(MOVE_NONE, 4, 500, 0);
  h.set_rule50(100);
  h.record().static_eval = BETA;
  EXPECT_EQ(h.search_zw_shallow(BETA, 4), DRAW_SCORE);
}

TEST(ShallowSearch, StaticCutoffAndNullMove) {
  constexpr int BETA = 40;
  for (int depth : {2, 3}) {
    // Far above beta: the evaluation answers, nothing is stored.
    SearchHarness<GENERAL> h(ROOK_UP, 2);
    h.record().static_eval = BETA + STATIC_CUT_MARGIN;
    node_best_move = SENTINEL;
    EXPECT_EQ(h.search_zw_shallow(BETA, depth), BETA + STATIC_CUT_MARGIN + TEMPO_BONUS);
    EXPECT_EQ(node_best_move, MOVE_NONE);
    EXPECT_EQ(h.entry(), nullptr);
    // One unit less: the null move, answered by Black's quiescence, which
    // has nothing to try and stands pat.
    h.record().static_eval = BETA + STATIC_CUT_MARGIN - 1;
    node_best_move = SENTINEL;
    EXPECT_EQ(h.search_zw_shallow(BETA, depth), BETA + STATIC_CUT_MARGIN - 1);
    EXPECT_EQ(node_best_move, MOVE_NONE);
    ASSERT_NE(h.entry(), nullptr);
    EXPECT_EQ(h.entry()->lower, BETA + STATIC_CUT_MARGIN - 1);
    EXPECT_EQ(h.entry()->lower_depth, depth);
    EXPECT_EQ(h.entry()->move, MOVE_NONE);
    EXPECT_EQ(h.entry()->flags, TT_PROVISIONAL_LOWER) << "flags 0: off the reduced side";
  }
  // Depth 4 has no static cutoff: the null move answers.
  SearchHarness<GENERAL> h(ROOK_UP, 2);
  h.record().static_eval = BETA + STATIC_CUT_MARGIN;
  EXPECT_EQ(h.search_zw_shallow(BETA, 4, NODE_REDUCED_SIDE), BETA + STATIC_CUT_MARGIN);
  ASSERT_NE(h.entry(), nullptr);
  EXPECT_EQ(h.entry()->flags, 0) << "on the reduced side a lower bound is firm";
}

TEST(ShallowSearch, FutilityModeFarBelowBeta) {
  constexpr int BETA = 0;
  {
    // Neither a capture nor a check: the margin is the answer.
    SearchHarness<GENERAL> h(PAWN_LOCK, 2);
    h.record().static_eval = BETA - SHALLOW_FUTILITY_MARGIN - 1;
    EXPECT_EQ(h.search_zw_shallow(BETA, 4), BETA - 1);
    EXPECT_EQ(counted_moves(), 0u);
    ASSERT_NE(h.entry(), nullptr);
    EXPECT_EQ(h.entry()->upper, BETA - 1);
    EXPECT_EQ(h.entry()->upper_depth, 4);
    EXPECT_EQ(h.entry()->lower_depth, 0);
  }
  {
    // At the margin the king moves are searched.
    SearchHarness<GENERAL> h(PAWN_LOCK, 2);
    h.record().static_eval = BETA - SHALLOW_FUTILITY_MARGIN;
    h.search_zw_shallow(BETA, 4);
    EXPECT_GT(counted_moves(), 0u);
  }
}

// White has no capture; its quiet moves come in generation order (all
// history counters are equal), king moves last.
constexpr const char* MANY_QUIET = "4k3/p6p/8/8/8/8/P6P/1N2K1N1 w - -";

TEST(ShallowSearch, LateQuietMovesArePrunedByTheirStaticValue) {
  struct Case {
    int depth;
    int margin;  // the late-move margin of the depth
  };
  for (const Case c : {Case{2, -10}, Case{3, -10}, Case{4, 0}}) {
    for (int index : {6, 7}) {  // the seventh and the eighth handled move
      for (bool below : {false, true}) {
        SearchHarness<GENERAL> h(MANY_QUIET, 2);
        const std::vector<Move> quiet = test_lists::quiet_moves(GENERAL, test::enemy_attacks_of(WHITE, h.record()));
        ASSERT_GT(quiet.size(), 8u);
        const Move target = quiet[index];
        // The node prunes the target when margin - (child's eval) < beta.
        const int beta = c.margin - h.child_eval(target) + (below ? 1 : 0);
        h.record().static_eval = beta - 1;  // no null move, no futility mode, no razoring
        for (const Move m : quiet) steer_child(h, m, beta, m == target, 300);
        node_best_move = SENTINEL;
        const int score = h.search_zw_shallow(beta, c.depth);
        const bool pruned = below && index == 7;
        if (pruned) {
          EXPECT_EQ(score, beta - 1 - 300) << "depth " << c.depth;
        } else {
          EXPECT_EQ(score, beta + 300) << "depth " << c.depth << ", move " << index + 1;
          EXPECT_EQ(node_best_move, target);
        }
      }
    }
  }
}

TEST(ShallowSearch, BackMoves) {
  // The node on record 3 sees g1f3 two plies up; f3g1 takes it back after
  // two reversible half-moves.
  for (const int beta : {50, -50}) {
    SearchHarness<GENERAL> h("position startpos moves g1f3 g8f6", 2);
    search_stack[1].current_move = h.move("g1f3");
    const Move back = h.move("f3g1");
    // Tried first, as the hash move, so that nothing prunes it.
    tt_store_lower<true>(back, 1, -30000, 0);
    h.record().static_eval = beta - 1;
    const std::vector<Move> quiet = test_lists::quiet_moves(GENERAL, test::enemy_attacks_of(WHITE, h.record()));
    for (const Move m : quiet) steer_child(h, m, beta, m == back, 100);
    node_best_move = SENTINEL;
    const int score = h.search_zw_shallow(beta, 4);
    if (beta > 0) {
      // Skipped: the other moves fail low below 0, the back-move lifts the
      // result to the draw.
      EXPECT_EQ(score, DRAW_SCORE);
      ASSERT_NE(h.entry(), nullptr);
      EXPECT_EQ(h.entry()->upper, DRAW_SCORE);
    } else {
      EXPECT_EQ(score, beta + 100);
      EXPECT_EQ(node_best_move, back);
    }
  }
}

// ------------------------------------------------------------ in check

// Black is mated; the mirror image of the quiescence tests' back rank.
constexpr const char* MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
// White in check by the queen, which no man can take: king moves only.
constexpr const char* CHECK_NO_CAPTURE = "4k3/8/8/8/8/8/8/q3K3 w - -";

TEST(ShallowSearchInCheck, FarBelowBetaOnlyCapturingEvasions) {
  constexpr int E = 0;
  struct Case {
    int depth;
    int beta;
    int expected;
  };
  const Case cases[] = {
      {3, E + SHALLOW_EVASION_MARGIN + 1, E + TEMPO_BONUS},  // restricted: no capture, the floor although mated
      {3, E + SHALLOW_EVASION_MARGIN, 2 - MATE_SCORE},
      {4, E + SHALLOW_EVASION_MARGIN + 1, 2 - MATE_SCORE},  // restricted only up to depth 3
  };
  for (const Case& c : cases) {
    SearchHarness<GENERAL> h(MATED, 2);
    h.record().static_eval = E;
    EXPECT_EQ(h.search_zw_shallow_in_check(c.beta, c.depth), c.expected) << c.depth << " " << c.beta;
    ASSERT_NE(h.entry(), nullptr);
    EXPECT_EQ(h.entry()->upper, score_to_tt<GENERAL>(c.expected, zw_base(2)));
  }
  // The king's escapes are not even tried when restricted.
  for (bool restricted : {true, false}) {
    SearchHarness<GENERAL> h(CHECK_NO_CAPTURE, 2);
    h.record().static_eval = E;
    const int beta = E + SHALLOW_EVASION_MARGIN + (restricted ? 1 : 0);
    const int score = h.search_zw_shallow_in_check(beta, 3);
    if (restricted) {
      EXPECT_EQ(score, E + TEMPO_BONUS);
      EXPECT_EQ(counted_moves(), 0u);
    } else {
      EXPECT_GT(counted_moves(), 0u);
    }
  }
}

TEST(ShallowSearchInCheck, BelowDepthOneItProbesAndStoresAsDepthOne) {
  for (int depth : {0, -3}) {
    {
      SearchHarness<GENERAL> h(CHECK_NO_CAPTURE, 2);
      tt_store_lower<true>(MOVE_NONE, 1, 700, 0);
      EXPECT_EQ(h.search_zw_shallow_in_check(100, depth), 700);
      EXPECT_EQ(counted_moves(), 0u);
    }
    SearchHarness<GENERAL> h(CHECK_NO_CAPTURE, 2);
    h.record().static_eval = 0;
    h.search_zw_shallow_in_check(100, depth);
    ASSERT_NE(h.entry(), nullptr);
    EXPECT_EQ(std::max(h.entry()->lower_depth, h.entry()->upper_depth) & 0x7F, 1) << depth;
  }
}

TEST(ShallowSearchInCheck, AFailHighTouchesNoKillerAndNoBestMove) {
  SearchHarness<GENERAL> h(CHECK_NO_CAPTURE, 2);
  h.record().static_eval = 0;
  node_best_move = SENTINEL;
  EXPECT_GE(h.search_zw_shallow_in_check(-5000, 4), -5000);
  EXPECT_EQ(node_best_move, SENTINEL);
  for (const Move k : h.record().killers) EXPECT_EQ(k, MOVE_NONE);
  ASSERT_NE(h.entry(), nullptr);
  EXPECT_NE(h.entry()->move, MOVE_NONE);
}

// ------------------------------------------------------------ both kinds

// Every instance and colour runs both kinds on the positions it was built
// for, around the evaluation and at every depth the kinds take, and leaves
// each position as it found it.
TEST(ShallowSearch, EveryInstanceSearchesItsPositions) {
  for (const test::PerftCase& c : test::load_perft_cases()) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      for (int ply : {0, 7}) {
        SearchHarness<M> h(c.fen, ply);
        const bool in_check = king_attacked_for(h.side(), h.record());
        const int eval = h.record().static_eval;
        for (int depth = 2; depth <= 5; ++depth) {
          for (int beta : {eval - 150, eval, eval + 150}) {
            const int score = in_check ? h.search_zw_shallow_in_check(beta, depth) : h.search_zw_shallow(beta, depth);
            EXPECT_GT(score, -SCORE_INFINITY<M> - 1) << c.fen;
            EXPECT_LT(score, SCORE_INFINITY<M> + 1) << c.fen;
          }
        }
      }
    });
  }
}

}  // namespace
