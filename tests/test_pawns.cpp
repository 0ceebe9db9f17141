// Pawn-structure analysis and the pawn hash table.
#include <gtest/gtest.h>

#include "eval_support.h"
#include "position/position_command.h"

using namespace eval_test;

namespace {

class PawnStructure : public EvalTest {};

struct StructureCase {
  const char* name;
  Bitboard white;
  Bitboard black;
  int opening;
  int endgame;
  int passed_white;
  int passed_black;
};

TEST_F(PawnStructure, ScoresAndPassedFilesOfStructures) {
  const StructureCase cases[] = {
      {"no pawns", 0, 0, 0, 0, 0, 0},
      {"lone e4: isolated, open, passed", squares({E4}), 0, -923, -324, 0x10, 0},
      // Both doubled and isolated; only the front one is open.
      {"e2 e4", squares({E2, E4}), 0, -923 - 79, -2 * 158 - 2 * 324, 0x10, 0},
      {"f2 g2 h2: connected passers", squares({F2, G2, H2}), 0, 0, 0, 0xE0, 0},
      // d3 backward and open, e5 isolated and closed.
      {"d3 e4 against e5", squares({D3, E4}), squares({E5}), -793, 27, 0, 0},
      // d3 backward by the three-ranks rule.
      {"d3 e5 against e6", squares({D3, E5}), squares({E6}), -872 + 79, -297 + 324, 0, 0},
      // c4 guards d3's advance: no longer backward; c4 is passed.
      {"c4 d3 e5 against e6", squares({C4, D3, E5}), squares({E6}), 79, 324, 0x04, 0},
      // e5 is a candidate (d4 behind it against d7 ahead of it).
      {"d4 e5 against d7", squares({D4, E5}), squares({D7}), 1210, 825, 0, 0},
      // The same with colours exchanged: Black's candidate on rank 4.
      {"d2 against d5 e4", squares({D2}), squares({D5, E4}), -1210, -825, 0, 0},
  };
  for (const StructureCase& c : cases) {
    const PawnHashEntry e = compute_pawn_structure(c.white, c.black);
    EXPECT_EQ(e.score_opening, c.opening) << c.name;
    EXPECT_EQ(e.score_endgame, c.endgame) << c.name;
    EXPECT_EQ(e.passed_white, c.passed_white) << c.name;
    EXPECT_EQ(e.passed_black, c.passed_black) << c.name;
  }
}

TEST_F(PawnStructure, ShelterValues) {
  struct Case {
    const char* name;
    Bitboard white, black;
    int shelter_white[3];
    int shelter_black[3];
  };
  const Case cases[] = {
      {"no pawns", 0, 0, {4484, 4484, 4484}, {4484, 4484, 4484}},
      // e4 is relative rank 5 for the black king's zone d-f: a storm of 310.
      {"lone e4", squares({E4}), 0, {4484, 4484 - 744, 4484}, {4484, 4484 + 310, 4484}},
      {"f2 g2 h2", squares({F2, G2, H2}), 0, {4484, 4484 - 1121, 794}, {4484, 4484, 4484}},
      // Black's f7 g6 h7 and a white storm pawn on g5.
      {"g5 against f7 g6 h7",
       squares({G5}),
       squares({F7, G6, H7}),
       {4484, 4484, 4484 - 2 * 206},
       {4484, 4484 - 1121 + 0, 4484 - 1121 - 1814 - 1121 + 653}},
  };
  for (const Case& c : cases) {
    const PawnHashEntry e = compute_pawn_structure(c.white, c.black);
    for (int z = 0; z < 3; ++z) {
      EXPECT_EQ(e.shelter_white[z], c.shelter_white[z]) << c.name << " zone " << z;
      EXPECT_EQ(e.shelter_black[z], c.shelter_black[z]) << c.name << " zone " << z;
    }
  }
}

TEST_F(PawnStructure, DrawishnessScales) {
  struct Case {
    Bitboard white;
    int scale;
  };
  const Case cases[] = {
      {0, 208},
      {squares({E4}), 160},
      {squares({A2, H2}), 80},
      {squares({A2, B2}), 128},
      {squares({A2, C2, E2, G2, H2}), 0},
      {squares({A2, B2, C2, D2, E2}), 0},
      {squares({A2, B2, C2, D2}), 64},
      {squares({C2, D2, E2, F2, G2, C3, D3, E3}), 0},
  };
  for (const Case& c : cases) {
    const PawnHashEntry e = compute_pawn_structure(c.white, 0);
    EXPECT_EQ(e.scale_white, c.scale) << std::hex << c.white;
    EXPECT_EQ(e.scale_black, 208);
  }
  // More pawns than a side can have read the eight-pawn row.
  EXPECT_EQ(compute_pawn_structure(rank_bits(1) | squares({A3, H3}), 0).scale_white, 0);
  EXPECT_EQ(compute_pawn_structure(squares({A2, A3, A4, A5, A6, A7, B2, B3, B4}), 0).scale_white, 128);
}

// The mirrored structure has the negated scores and the two sides' fields
// exchanged, for every structure seen in the games.
TEST_F(PawnStructure, ColourMirrorSwapsTheSides) {
  int structures = 0;
  for (const GameRecord& game : load_games()) {
    setup(game.fen);
    for (const std::string& move : game.moves) {
      const PawnHashEntry a = compute_pawn_structure(g_position.pieces[WHITE_PAWN], g_position.pieces[BLACK_PAWN]);
      const PawnHashEntry b =
          compute_pawn_structure(flip(g_position.pieces[BLACK_PAWN]), flip(g_position.pieces[WHITE_PAWN]));
      ASSERT_EQ(a.score_opening, -b.score_opening);
      ASSERT_EQ(a.score_endgame, -b.score_endgame);
      ASSERT_EQ(a.passed_white, b.passed_black);
      ASSERT_EQ(a.passed_black, b.passed_white);
      ASSERT_EQ(a.scale_white, b.scale_black);
      ASSERT_EQ(a.scale_black, b.scale_white);
      for (int z = 0; z < 3; ++z) {
        ASSERT_EQ(a.shelter_white[z], b.shelter_black[z]);
        ASSERT_EQ(a.shelter_black[z], b.shelter_white[z]);
      }
      ++structures;
      if (!apply_position_move(parse_move_text(move))) break;
      init_position_from_board(g_position);
    }
  }
  EXPECT_GT(structures, 5000);
}

class PawnHash : public EvalTest {};

PawnHashEntry& slot_of_current() {
  return pawn_hash_table[static_cast<std::uint32_t>(g_position.pawn_key) & PAWN_HASH_MASK];
}

TEST_F(PawnHash, MissStoresTheEntryUnderTheKey) {
  setup("4k3/2p5/8/3p4/4P3/8/1P6/4K3 w - -");
  const PawnHashEntry& e = eval_pawn_structure<MATERIAL_CLASS_GENERAL>();
  EXPECT_EQ(&e, &slot_of_current());
  EXPECT_EQ(e.check, static_cast<std::uint32_t>(g_position.pawn_key >> 32));
  PawnHashEntry expected = compute_pawn_structure(g_position.pieces[WHITE_PAWN], g_position.pieces[BLACK_PAWN]);
  expected.check = e.check;
  EXPECT_EQ(e, expected);
}

TEST_F(PawnHash, HitReturnsTheStoredEntryWithoutRecomputing) {
  setup("4k3/2p5/8/3p4/4P3/8/1P6/4K3 w - -");
  eval_pawn_structure<MATERIAL_CLASS_GENERAL>();
  // A value no computation gives proves that the second lookup reads the slot.
  slot_of_current().score_opening = 12345;
  for (MaterialClass m : all_instances()) {
    const PawnHashEntry& e =
        dispatch_material_class(m, []<MaterialClass M>() -> const PawnHashEntry& { return eval_pawn_structure<M>(); });
    EXPECT_EQ(e.score_opening, 12345) << material_class_name(m);
  }
}

TEST_F(PawnHash, SameSlotOtherCheckWordOverwrites) {
  setup("4k3/2p5/8/3p4/4P3/8/1P6/4K3 w - -");
  eval_pawn_structure<MATERIAL_CLASS_GENERAL>();
  slot_of_current().score_opening = 12345;
  // The same low half (same slot), another high half.
  g_position.pawn_key ^= 0x1234567800000000ULL;
  const PawnHashEntry& e = eval_pawn_structure<MATERIAL_CLASS_ROOKS>();
  EXPECT_EQ(e.check, static_cast<std::uint32_t>(g_position.pawn_key >> 32));
  EXPECT_NE(e.score_opening, 12345);
  EXPECT_EQ(e.score_opening,
            compute_pawn_structure(g_position.pieces[WHITE_PAWN], g_position.pieces[BLACK_PAWN]).score_opening);
}

// A key whose high half is 0 matches the check word of an empty slot; the
// empty slot's zero shelter values make it a miss all the same.
TEST_F(PawnHash, KeyWithZeroHighHalfDoesNotHitAnEmptySlot) {
  const char* fens[] = {
      "4k3/2p5/8/3p4/4P3/8/1P6/4K3 w - -",
      "4k3/8/8/8/8/8/8/4K3 w - -",  // no pawns: the zeroed values would pass for no scores at all
      "4k3/8/8/8/8/8/P7/4K3 w - -",
  };
  for (const char* fen : fens) {
    clear_pawn_hash_table();
    setup(fen);
    g_position.pawn_key &= 0xFFFFFFFFULL;
    const PawnHashEntry& e = eval_pawn_structure<MATERIAL_CLASS_GENERAL>();
    PawnHashEntry expected = compute_pawn_structure(g_position.pieces[WHITE_PAWN], g_position.pieces[BLACK_PAWN]);
    EXPECT_EQ(e, expected) << fen;  // check word 0 on both
    EXPECT_EQ(e.scale_white, expected.scale_white) << fen;
    EXPECT_NE(e.shelter_white[1], 0) << fen;
    // Stored now, so it is a hit from here on.
    slot_of_current().score_endgame = 4321;
    EXPECT_EQ(eval_pawn_structure<MATERIAL_CLASS_GENERAL>().score_endgame, 4321) << fen;
  }
}

TEST_F(PawnHash, ClearEmptiesEveryEntry) {
  setup("4k3/2p5/8/3p4/4P3/8/1P6/4K3 w - -");
  eval_pawn_structure<MATERIAL_CLASS_GENERAL>();
  pawn_hash_table[0].check = 7;
  pawn_hash_table[PAWN_HASH_ENTRIES - 1].scale_black = 9;
  clear_pawn_hash_table();
  const PawnHashEntry zero{};
  for (std::uint32_t i = 0; i < PAWN_HASH_ENTRIES; ++i) ASSERT_EQ(pawn_hash_table[i], zero) << i;
  EXPECT_EQ(sizeof pawn_hash_table, 12u * 1024 * 1024);
}

}  // namespace
