// The evaluation's precomputed tables: sample entries, and the colour
// mirror between every white and black twin table.
#include <gtest/gtest.h>

#include "eval_support.h"
#include "tables/eval_tables.h"
#include "tables/pawn_tables.h"

using namespace eval_test;

namespace {

TEST(EvalTables, SquareRuleMasksByPawnAndSideToMove) {
  struct Case {
    Square pawn;
    Colour side;
    Bitboard expected;
  };
  const Bitboard A5_A8 = squares({A5, A6, A7, A8});
  const Case cases[] = {
      // e5 with White to move: ranks 1-4 and a5-a8; with Black to move ranks 1-3.
      {E5, WHITE, rank_bits(0) | rank_bits(1) | rank_bits(2) | rank_bits(3) | A5_A8},
      {E5, BLACK, rank_bits(0) | rank_bits(1) | rank_bits(2)},
      // A pawn on its starting rank counts its double step: five moves.
      {E2, WHITE, rank_bits(0) | rank_bits(1)},
      {E2, BLACK, rank_bits(0)},
      // One step from queening, only kings three squares away lose the race.
      {A7, WHITE, ~(squares({A7, B7, A8, B8}))},
      {E1, WHITE, 0},
      {E8, BLACK, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(square_rule_masks[WHITE][c.pawn][c.side], c.expected) << "pawn " << c.pawn << " side " << c.side;
}

TEST(EvalTables, KeySquareMasksByPawn) {
  struct Case {
    Colour colour;
    Square pawn;
    Bitboard expected;
  };
  const Case cases[] = {
      {WHITE, E4, 0},
      {WHITE, E5, squares({D7, E7, F7})},
      {WHITE, E6, squares({D7, E7, F7, D8, E8, F8})},
      {WHITE, A5, squares({B7})},
      {WHITE, A6, squares({B7, B8})},
      {WHITE, A7, squares({B7, B8})},
      {WHITE, H6, squares({G7, G8})},
      {BLACK, E4, squares({D2, E2, F2})},
      {BLACK, E5, 0},
      {BLACK, H4, squares({G2})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(key_square_masks[c.colour][c.pawn], c.expected) << "colour " << c.colour << " pawn " << c.pawn;
}

// Each black table is the white one seen in the mirror; a slip in either
// generator breaks the evaluation's colour symmetry.
TEST(EvalTables, BlackTablesMirrorWhiteTables) {
  for (Square s = 0; s < 64; ++s) {
    for (Colour side : {WHITE, BLACK})
      EXPECT_EQ(flip(square_rule_masks[WHITE][s][side]), square_rule_masks[BLACK][s ^ 56][opposite(side)]) << s;
    EXPECT_EQ(flip(key_square_masks[WHITE][s]), key_square_masks[BLACK][s ^ 56]) << s;
    EXPECT_EQ(king_zone_by_square[s], king_zone_by_square[s ^ 56]);
    const std::pair<PawnMask, PawnMask> twins[] = {
        {PAWN_MASK_FILE, PAWN_MASK_FILE},
        {PAWN_MASK_ADJACENT, PAWN_MASK_ADJACENT},
        {PAWN_MASK_ADJACENT_BELOW, PAWN_MASK_ADJACENT_ABOVE},
        {PAWN_MASK_TWO_UP, PAWN_MASK_TWO_DOWN},
        {PAWN_MASK_THREE_UP, PAWN_MASK_THREE_DOWN},
        {PAWN_MASK_FRONT_SPAN, PAWN_MASK_REAR_SPAN},
    };
    for (auto [white, black] : twins)
      EXPECT_EQ(flip(pawn_structure_masks[white][s]), pawn_structure_masks[black][s ^ 56]) << s << " mask " << white;
  }
}

TEST(EvalTables, PawnStructureMasksOfE4) {
  struct Case {
    PawnMask mask;
    Bitboard expected;
  };
  const Bitboard d_f = file_bits(3) | file_bits(5);
  const Case cases[] = {
      {PAWN_MASK_FILE, file_bits(4) & ~square_bit(E4)},
      {PAWN_MASK_ADJACENT, d_f},
      {PAWN_MASK_ADJACENT_BELOW, d_f & (rank_bits(0) | rank_bits(1) | rank_bits(2) | rank_bits(3))},
      {PAWN_MASK_ADJACENT_ABOVE, d_f & ~(rank_bits(0) | rank_bits(1) | rank_bits(2))},
      {PAWN_MASK_TWO_UP, squares({D6, F6})},
      {PAWN_MASK_TWO_DOWN, squares({D2, F2})},
      {PAWN_MASK_THREE_UP, squares({D7, F7})},
      {PAWN_MASK_THREE_DOWN, squares({D1, F1})},
      {PAWN_MASK_FRONT_SPAN, (d_f | file_bits(4)) & (rank_bits(4) | rank_bits(5) | rank_bits(6) | rank_bits(7))},
      {PAWN_MASK_REAR_SPAN, (d_f | file_bits(4)) & (rank_bits(0) | rank_bits(1) | rank_bits(2))},
  };
  for (const Case& c : cases) EXPECT_EQ(pawn_structure_masks[c.mask][E4], c.expected) << "mask " << c.mask;
  // Masks that would leave the board are empty.
  EXPECT_EQ(pawn_structure_masks[PAWN_MASK_TWO_UP][E7], 0u);
  EXPECT_EQ(pawn_structure_masks[PAWN_MASK_THREE_UP][E6], 0u);
  EXPECT_EQ(pawn_structure_masks[PAWN_MASK_TWO_DOWN][E2], 0u);
  EXPECT_EQ(pawn_structure_masks[PAWN_MASK_THREE_DOWN][E3], 0u);
  EXPECT_EQ(pawn_structure_masks[PAWN_MASK_ADJACENT][A4], file_bits(1));
}

TEST(EvalTables, ShelterValuesCountTheNearestPawnOfAFile) {
  // Pattern bit 3k + j: file j of the zone, relative rank k + 2.
  auto bit = [](int file, int relative_rank) { return 1 << (3 * (relative_rank - 2) + file); };
  struct Case {
    int pattern;
    int own;
    int enemy;
  };
  const Case cases[] = {
      {0, 4484, 0},
      {bit(1, 2), 2242, 0},
      {bit(0, 2), 4484 - 1121, 0},
      {bit(0, 2) | bit(1, 2) | bit(2, 2), 794, 0},  // all three on the second rank: not 0
      {bit(0, 3) | bit(1, 3) | bit(2, 3), 4484 - 907 - 1814 - 907, 3 * 2334},
      {bit(1, 4), 4484 - 744, 653},
      {bit(2, 5), 4484 - 206, 310},
      // Only the nearest pawn of a file counts.
      {bit(1, 2) | bit(1, 3) | bit(1, 5), 2242, 0},
      {bit(0, 3) | bit(0, 5), 4484 - 907, 2334},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shelter_tables[0][c.pattern], c.own) << c.pattern;
    EXPECT_EQ(shelter_tables[1][c.pattern], c.enemy) << c.pattern;
  }
  // A computed entry can never hold a shelter value of 0: that marks an
  // empty pawn-hash slot.
  for (int p = 0; p < SHELTER_PATTERNS; ++p) EXPECT_GT(shelter_tables[0][p], 0);
}

TEST(EvalTables, SmallTables) {
  EXPECT_EQ(king_attack_scale[0], 0);
  EXPECT_EQ(king_attack_scale[1], -1);
  EXPECT_EQ(king_attack_scale[2], 37);
  EXPECT_EQ(king_attack_scale[3], 71);
  EXPECT_EQ(king_attack_scale[15], 100);
  EXPECT_EQ(phase_weights[0].opening, 256);
  EXPECT_EQ(phase_weights[64].endgame, 256);
  EXPECT_EQ(phase_weights[10].opening, 216);
  EXPECT_EQ(first_file_table[0], 0);
  EXPECT_EQ(first_file_table[0x90], 4);
  EXPECT_EQ(king_distance[A1][H8], 7);
  EXPECT_EQ(king_distance[E4][F6], 2);
  EXPECT_EQ(king_zone_by_square[C5], 0);
  EXPECT_EQ(king_zone_by_square[E1], 1);
  EXPECT_EQ(king_zone_by_square[F8], 2);
  EXPECT_EQ(LIGHT_SQUARES & squares({H1, A8, B1}), squares({H1, A8, B1}));
  EXPECT_EQ(DARK_SQUARES & squares({A1, H8}), squares({A1, H8}));
  EXPECT_EQ(LIGHT_SQUARES ^ DARK_SQUARES, ~Bitboard{0});
}

}  // namespace
