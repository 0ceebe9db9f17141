// The fixed-depth driver over the interior nodes: mates against a
// brute-force mate finder, single winning moves in both colours, the
// position restored, the same result on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mate_finder.h"
#include "search/fixed_depth.h"
#include "search/search_state.h"
#include "search_harness.h"

namespace {

using test::SearchHarness;

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;

// Sets fen up as a new game would (harness state, table cleared) and runs
// the driver for instance M.
template <MaterialClass M>
FixedDepthResult search_from_scratch(const std::string& fen, int depth) {
  SearchHarness<M> h(fen);
  const Position before = g_position;
  const FixedDepthResult r = search_fixed_depth<M>(depth);
  EXPECT_TRUE(test::same_position(g_position, before)) << "the search did not restore " << fen;
  return r;
}

template <MaterialClass M>
std::vector<Move> mating_moves_of(const std::string& fen, int n, bool& exact) {
  SearchHarness<M> h(fen);
  return dispatch_colour(h.side(), [&]<Colour Us>() {
    exact = test::mates_within<M, Us>(n) && !test::mates_within<M, Us>(n - 1);
    return test::mating_moves<M, Us>(n);
  });
}

TEST(FixedDepth, MatesInOneTwoThree) {
  struct Case {
    const char* fen;
    int n;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", 1},
      {"k7/8/2K5/8/8/8/8/1R6 w - -", 2},   // by a quiet king move
      {"8/8/7k/1R6/8/8/8/R5K1 w - -", 3},  // by checks
  };
  constexpr MaterialClass ROOKS = MATERIAL_CLASS_ROOKS;
  for (const Case& c : cases) {
    for (const std::string& fen : {std::string(c.fen), test::mirror_fen(c.fen)}) {
      bool exact = false;
      const std::vector<Move> mates = mating_moves_of<GENERAL>(fen, c.n, exact);
      ASSERT_TRUE(exact) << fen << " is no mate in " << c.n;
      const FixedDepthResult general = search_from_scratch<GENERAL>(fen, 4 * c.n);
      EXPECT_EQ(general.score, MATE_SCORE + 1 - 2 * c.n) << fen;
      EXPECT_NE(std::find(mates.begin(), mates.end(), general.move), mates.end())
          << fen << ": " << test::move_text(general.move) << " does not mate in " << c.n;
      EXPECT_EQ(search_from_scratch<ROOKS>(fen, 4 * c.n).score, FLAT_MATE_SCORE) << fen;
    }
  }
}

// With a queen on the board the rook instance's checks cost a whole ply: at
// depth 2 the mating move leaves its child no depth, and the child, in
// check, is still searched as a side in check.
TEST(FixedDepth, AMateAtTheHorizonWithAQueenOnTheBoard) {
  constexpr const char* FEN = "6k1/5ppp/8/7q/8/8/8/R5K1 w - -";
  const FixedDepthResult rooks = search_from_scratch<MATERIAL_CLASS_ROOKS>(FEN, 2);
  EXPECT_EQ(rooks.score, FLAT_MATE_SCORE);
  EXPECT_EQ(test::move_text(rooks.move), "a1a8");
  EXPECT_EQ(search_from_scratch<GENERAL>(FEN, 2).score, MATE_SCORE - 1);
}

TEST(FixedDepth, FindsTheOneWinningMove) {
  struct Case {
    MaterialClass instance;
    const char* fen;
    const char* move;
  };
  const Case cases[] = {
      {MATERIAL_CLASS_QUEENS, "4k3/8/8/3q4/8/8/3Q4/4K3 w - -", "d2d5"},                        // a hanging queen
      {MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS, "4k3/p7/b7/3N4/8/8/P7/4K3 w - -", "d5c7"},  // a fork
      {MATERIAL_CLASS_PAWNS, "8/P1k5/8/8/8/8/8/K7 w - -", "a7a8q"},                            // a promotion
      {MATERIAL_CLASS_ROOKS, "1k6/8/8/8/8/8/1r6/1R2K3 w - -", "b1b2"},                         // a hanging rook
  };
  for (const Case& c : cases) {
    for (bool mirrored : {false, true}) {
      const std::string fen = mirrored ? test::mirror_fen(c.fen) : std::string(c.fen);
      const std::string move = mirrored ? test::mirror_move_text(c.move) : std::string(c.move);
      const MaterialClass own = mirrored ? test::mirror_instance(c.instance) : c.instance;
      for (MaterialClass m : {GENERAL, own}) {
        dispatch_material_class(m, [&]<MaterialClass M>() {
          EXPECT_EQ(test::move_text(search_from_scratch<M>(fen, 8).move), move) << material_class_name(M) << " " << fen;
        });
      }
    }
  }
}

TEST(FixedDepth, SameResultOnEveryRun) {
  constexpr const char* FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  FixedDepthResult first{};
  std::uint64_t first_moves = 0;
  for (int run = 0; run < 2; ++run) {
    const FixedDepthResult r = search_from_scratch<GENERAL>(FEN, 8);
    if (run == 0) {
      first = r;
      first_moves = counted_moves();
    } else {
      EXPECT_EQ(r.score, first.score);
      EXPECT_EQ(r.move, first.move);
      EXPECT_EQ(counted_moves(), first_moves);
    }
  }
  EXPECT_GT(first_moves, 0u);
}

// Every instance and colour on the positions it was built for: a legal best
// move and the position as it was.
TEST(FixedDepth, EveryInstanceSearchesItsPositions) {
  for (const test::PerftCase& c : test::load_perft_cases()) {
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      std::vector<Move> legal;
      {
        SearchHarness<M> h(c.fen);
        legal = dispatch_colour(h.side(), [&]<Colour Us>() { return test::legal_moves<M, Us>(); });
      }
      const FixedDepthResult r = search_from_scratch<M>(c.fen, 6);
      EXPECT_GT(r.score, -SCORE_INFINITY<M> - 1) << c.fen;
      EXPECT_LT(r.score, SCORE_INFINITY<M> + 1) << c.fen;
      if (legal.empty())
        EXPECT_EQ(r.move, MOVE_NONE) << c.fen;
      else
        EXPECT_NE(std::find(legal.begin(), legal.end(), r.move), legal.end())
            << material_class_name(M) << " " << c.fen << ": " << test::move_text(r.move);
    });
  }
}

}  // namespace
