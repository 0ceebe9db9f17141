// The steps every node kind shares: child set-up, the null-move child, node
// flags, back-moves, repetitions, mate-distance bounds and the conversion of
// mate scores through the table.
#include <gtest/gtest.h>

#include <cstdint>

#include "eval/evaluate.h"
#include "position/fen.h"
#include "position/make_move.h"
#include "search/node_steps.h"
#include "search_harness.h"
#include "test_support.h"

namespace {

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;
constexpr MaterialClass ROOKS = MATERIAL_CLASS_ROOKS;

Move word(const char* text) { return test::engine_move_from_text(text, GENERAL); }

// The child's record holds the child's side to move's view: the White
// evaluation, negated when Black is to move there.
TEST(NodeSteps, ChildSetUpTurnsTheSign) {
  for (const char* line : {"position startpos", "position startpos moves e2e4"}) {
    test::SearchHarness<GENERAL> h(line, 3);
    const Position before = g_position;
    const Move m = word(h.side() == WHITE ? "g1f3" : "b8c6");
    UndoRecord undo;
    PlyRecord& child = child_of(h.record());
    ChildState state =
        h.side() == WHITE ? make_child<GENERAL, WHITE>(m, undo, child) : make_child<GENERAL, BLACK>(m, undo, child);
    EXPECT_EQ(state, CHILD_NOT_IN_CHECK);
    PlyRecord scratch{};
    evaluate<GENERAL>(opposite(h.side()), scratch);
    EXPECT_EQ(child.static_eval, h.side() == WHITE ? -scratch.static_eval : scratch.static_eval) << line;
    EXPECT_EQ(child.attacked_by_white, scratch.attacked_by_white);
    test::unmake_for<GENERAL>(h.side(), m, undo);
    EXPECT_TRUE(test::same_position(g_position, before));
  }
}

TEST(NodeSteps, ChildSetUpTellsIllegalAndChecking) {
  // Qa8 checks along the eighth rank, Qh2 does not.
  test::SearchHarness<GENERAL> h("4k3/5p2/8/8/8/8/4P3/4K2Q w - -", 1);
  h.call([&]<MaterialClass M, Colour Us>(PlyRecord& rec) {
    UndoRecord undo;
    PlyRecord& child = child_of(rec);
    const Move check = word("h1a8");
    EXPECT_EQ((make_child<M, Us>(check, undo, child)), CHILD_IN_CHECK);
    unmake_move<M, Us>(check, undo);
    const Move quiet = word("h1h2");
    EXPECT_EQ((make_child<M, Us>(quiet, undo, child)), CHILD_NOT_IN_CHECK);
    unmake_move<M, Us>(quiet, undo);
    return 0;
  });
  test::SearchHarness<GENERAL> pinned("4r1k1/8/8/8/8/8/4B3/4K3 w - -", 1);
  pinned.call([&]<MaterialClass M, Colour Us>(PlyRecord& rec) {
    UndoRecord undo;
    EXPECT_EQ((make_child<M, Us>(word("e2d3"), undo, child_of(rec))), CHILD_ILLEGAL);
    return 0;
  });
}

TEST(NodeSteps, NullMoveChild) {
  test::SearchHarness<GENERAL> h("position startpos moves e2e4", 4);
  PlyRecord& rec = h.record();
  rec.static_eval = 57;
  rec.current_move = word("e7e5");
  const Position before = g_position;
  NullMoveUndo undo;
  make_null_child<GENERAL, BLACK>(rec, undo);
  const PlyRecord& child = child_of(rec);
  EXPECT_EQ(child.static_eval, -67);
  EXPECT_EQ(child.attacked_by_white, rec.attacked_by_white);
  EXPECT_EQ(child.attacked_by_black, rec.attacked_by_black);
  EXPECT_EQ(child.threatened_white, rec.threatened_white);
  EXPECT_EQ(child.threatened_black, rec.threatened_black);
  EXPECT_EQ(rec.current_move, MOVE_NONE);
  EXPECT_EQ(g_position.ep_square, 0u);
  EXPECT_EQ(g_position.history_count, before.history_count + 1);
  unmake_null_child(undo);
  EXPECT_TRUE(test::same_position(g_position, before));
}

TEST(NodeSteps, NodeFlags) {
  // Bit 0 (1): the node lies an odd number of plies below the nearest PV
  // node; bit 1 (2): it is expected to fail high. Worked out by hand:
  // an ordinary child turns both bits; the null-move child is on the other
  // side and expected to cut; IID keeps the node's side and expects a cut;
  // the re-search after a reduction is on the other side and expects
  // nothing; a searched move clears the node's own expected cut. A lower
  // bound is provisional off the reduced side (mark 1), an upper bound on
  // it (mark 2).
  struct Case {
    std::uint32_t flags, child, null_child, iid, research, after_move;
    std::uint8_t lower_mark, upper_mark;
  };
  EXPECT_EQ(NODE_REDUCED_SIDE, 1u);
  EXPECT_EQ(NODE_EXPECTED_CUT, 2u);
  const Case cases[] = {
      {0, 3, 3, 2, 1, 0, 1, 0},
      {1, 2, 2, 3, 0, 1, 0, 2},
      {2, 1, 3, 2, 1, 0, 1, 0},
      {3, 0, 2, 3, 0, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(child_flags(c.flags), c.child);
    EXPECT_EQ(null_child_flags(c.flags), c.null_child);
    EXPECT_EQ(iid_flags(c.flags), c.iid);
    EXPECT_EQ(research_flags(c.flags), c.research);
    EXPECT_EQ(after_searched_move(c.flags), c.after_move);
    EXPECT_EQ(lower_provisional(c.flags), c.lower_mark);
    EXPECT_EQ(upper_provisional(c.flags), c.upper_mark);
  }
  // A PV node hands its zero-window child 3: that child's first searched
  // child gets 0, every later one 2.
  EXPECT_EQ(PV_CHILD_FLAGS, 3u);
  EXPECT_EQ(child_flags(PV_CHILD_FLAGS), 0u);
  EXPECT_EQ(child_flags(after_searched_move(PV_CHILD_FLAGS)), 2u);
}

TEST(NodeSteps, BackMoves) {
  test::SearchHarness<GENERAL> h("position startpos moves g1f3 g8f6", 3);
  search_stack[2].current_move = word("g1f3");  // two plies above the node on record 4
  const Move back = word("f3g1");
  const Move own_previous = own_previous_move(h.record());
  EXPECT_EQ(own_previous, word("g1f3"));
  EXPECT_TRUE(is_back_move(back, own_previous));
  EXPECT_FALSE(is_back_move(word("f3g5"), own_previous));
  EXPECT_FALSE(is_back_move(word("f3e5"), own_previous));
  h.set_rule50(1);
  EXPECT_FALSE(is_back_move(back, own_previous)) << "needs two reversible half-moves";
  h.set_rule50(2);
  EXPECT_TRUE(is_back_move(back, own_previous));
  // Onto an occupied square it is no back-move (here: a capture would be).
  EXPECT_FALSE(is_back_move(word("f3e1"), word("e1f3")));
  // The root has no grandparent record.
  EXPECT_EQ(own_previous_move(search_stack[1]), MOVE_NONE);
  EXPECT_EQ(own_previous_move(search_stack[2]), search_stack[0].current_move);
}

TEST(NodeSteps, Repetitions) {
  // The start position again, four plies later.
  set_position_from_command("position startpos moves g1f3 g8f6 f3g1 f6g8");
  EXPECT_TRUE(is_repetition());
  g_position.rule50 = 3;
  EXPECT_FALSE(is_repetition()) << "beyond the reversible count";
  g_position.rule50 = 400;  // more than the history holds: only the history is read
  EXPECT_TRUE(is_repetition());
  // Two plies back is the other side to move: never compared.
  set_position_from_command("position startpos moves g1f3 g8f6 f3g1");
  EXPECT_FALSE(is_repetition());
  set_position_from_command("position startpos moves g1f3 g8f6 b1c3 b8c6 c3b1 c6b8 f3g1 f6g8");
  EXPECT_TRUE(is_repetition());
}

TEST(NodeSteps, MateDistanceBoundsOfAZeroWindowNode) {
  // At ply 10, not in check.
  const int lower = mated_later(10), upper = mating_next(10);
  EXPECT_EQ(lower, -31988);
  EXPECT_EQ(upper, 31989);
  int result = 0;
  EXPECT_TRUE(mate_bounds_decide<GENERAL>(lower, upper, -31988, result));
  EXPECT_EQ(result, -31988);
  EXPECT_TRUE(mate_bounds_decide<GENERAL>(lower, upper, -32000, result));
  EXPECT_EQ(result, -31988);
  EXPECT_FALSE(mate_bounds_decide<GENERAL>(lower, upper, -31987, result));
  EXPECT_FALSE(mate_bounds_decide<GENERAL>(lower, upper, 31989, result));
  EXPECT_TRUE(mate_bounds_decide<GENERAL>(lower, upper, 31990, result));
  EXPECT_EQ(result, 31989);
  EXPECT_FALSE(mate_bounds_decide<ROOKS>(lower, upper, -31988, result));
  EXPECT_FALSE(mate_bounds_decide<ROOKS>(lower, upper, 31990, result));
  EXPECT_EQ(mated_now(10), -31990);
}

TEST(NodeSteps, MateDistanceBoundsNarrowAWindow) {
  int alpha = -32000, beta = 32000, result = 0;
  EXPECT_FALSE(mate_bounds_close_window<GENERAL>(mated_later(3), mating_next(3), alpha, beta, result));
  EXPECT_EQ(alpha, -31995);
  EXPECT_EQ(beta, 31996);
  alpha = 31996, beta = 31998;
  EXPECT_TRUE(mate_bounds_close_window<GENERAL>(mated_later(3), mating_next(3), alpha, beta, result));
  EXPECT_EQ(result, 31996);
  alpha = -32000, beta = -31995;
  EXPECT_TRUE(mate_bounds_close_window<GENERAL>(mated_later(3), mating_next(3), alpha, beta, result));
  EXPECT_EQ(result, -31995);
  alpha = -32000, beta = 32000;
  EXPECT_FALSE(mate_bounds_close_window<ROOKS>(mated_later(3), mating_next(3), alpha, beta, result));
  EXPECT_EQ(alpha, -32000);
  EXPECT_EQ(mated_score<GENERAL>(1), -31999);
  EXPECT_EQ(mated_score<ROOKS>(1), -31000);
  EXPECT_EQ(mated_score<MATERIAL_CLASS_CASTLING>(40), -31000);
}

TEST(NodeSteps, MateScoresThroughTheTable) {
  // A PV node at ply 5 stores 31990 as 31995.
  const int stored = score_to_tt<GENERAL>(31990, pv_base(5));
  EXPECT_EQ(stored, 31995);
  EXPECT_EQ(score_from_tt<GENERAL>(stored, pv_base(7)), 31988) << "PV or quiescence at ply 7";
  EXPECT_EQ(score_from_tt<GENERAL>(stored, zw_base(7)), 31987) << "zero-window at ply 7";
  EXPECT_EQ(score_from_tt<GENERAL>(stored, zw_base(1)), 31993) << "zero-window at ply 1";
  // A zero-window node at ply 5 stores 31990 as 31996 and reads it back.
  EXPECT_EQ(score_to_tt<GENERAL>(31990, zw_base(5)), 31996);
  EXPECT_EQ(score_from_tt<GENERAL>(31996, zw_base(5)), 31990);
  EXPECT_EQ(score_from_tt<GENERAL>(31996, pv_base(5)), 31991);
  // Mated side, zero-window at ply 5: 5 - 32000 stored as -32001.
  EXPECT_EQ(score_to_tt<GENERAL>(mated_now(5), zw_base(5)), -32001);
  EXPECT_EQ(score_from_tt<GENERAL>(-32001, zw_base(5)), mated_now(5));
  for (int s : {31000, -31000, 0, 30999}) {
    EXPECT_EQ(score_to_tt<GENERAL>(s, 9), s);
    EXPECT_EQ(score_from_tt<GENERAL>(s, 9), s);
  }
  EXPECT_EQ(score_to_tt<ROOKS>(31990, 5), 31990);
  EXPECT_EQ(score_from_tt<ROOKS>(31995, 7), 31995);
  // Tablebase values: beyond 31700 counted from the probing node.
  EXPECT_EQ(tb_value_for_node<GENERAL>(31990, pv_base(5)), 31985);
  EXPECT_EQ(tb_value_for_node<GENERAL>(-31990, zw_base(5)), -31984);
  EXPECT_EQ(tb_value_for_node<GENERAL>(31700, 5), 31700);
  EXPECT_EQ(tb_value_for_node<ROOKS>(31990, 5), 31990);
}

TEST(NodeSteps, PvProbeCutsOnlyWithPreserveAnalysis) {
  test::SearchHarness<GENERAL> h("position startpos", 2);
  const Move m = word("e2e4");
  tt_store_exact<true>(m, 24, 55);
  int alpha = 10, beta = 50, best = NO_SCORE, cap = MATE_SCORE, result = 0;
  Move hash = MOVE_NONE;
  EXPECT_FALSE(pv_probe<GENERAL>(20, pv_base(2), alpha, beta, best, cap, hash, result));
  EXPECT_EQ(hash, m);
  EXPECT_EQ(alpha, 10) << "option off: the hash move only";
  settings.preserve_analysis = true;
  node_best_move = MOVE_NONE;
  EXPECT_TRUE(pv_probe<GENERAL>(20, pv_base(2), alpha, beta, best, cap, hash, result));
  EXPECT_EQ(result, 55);
  EXPECT_EQ(node_best_move, m);
  // Not deeper than the node: no cut.
  alpha = 10, beta = 50, best = NO_SCORE;
  EXPECT_FALSE(pv_probe<GENERAL>(24, pv_base(2), alpha, beta, best, cap, hash, result));
  // An exact bound inside the window closes it.
  alpha = 10, beta = 100, best = NO_SCORE, cap = MATE_SCORE;
  EXPECT_TRUE(pv_probe<GENERAL>(20, pv_base(2), alpha, beta, best, cap, hash, result));
  EXPECT_EQ(result, 55);
  // Two bounds inside the window narrow it from both sides.
  tt_clear();
  tt_store_lower<true>(m, 24, 40, 0);
  tt_store_upper<true>(24, 70, 0);
  alpha = 10, beta = 100, best = NO_SCORE, cap = MATE_SCORE;
  EXPECT_FALSE(pv_probe<GENERAL>(20, pv_base(2), alpha, beta, best, cap, hash, result));
  EXPECT_EQ(alpha, 40);
  EXPECT_EQ(best, 40);
  EXPECT_EQ(beta, 70);
  EXPECT_EQ(cap, 70);
  // Provisional bounds never narrow it.
  tt_clear();
  tt_store_lower<true>(m, 24, 40, TT_PROVISIONAL_LOWER);
  alpha = 10, beta = 100, best = NO_SCORE;
  EXPECT_FALSE(pv_probe<GENERAL>(20, pv_base(2), alpha, beta, best, cap, hash, result));
  EXPECT_EQ(alpha, 10);
  // The specialised instances never cut.
  alpha = 10, beta = 50;
  EXPECT_FALSE(pv_probe<ROOKS>(20, pv_base(2), alpha, beta, best, cap, hash, result));
  settings = Settings{};
}

}  // namespace
