// The static evaluation: worked numbers of the general evaluation and of the
// specialised instances, and differentials between instances.
#include <gtest/gtest.h>

#include "eval_support.h"
#include "position/attack_maps.h"
#include "position/lookups.h"
#include "position/position_check.h"
#include "tables/attacks.h"
#include "tables/eval_tables.h"

using namespace eval_test;

namespace {

class Evaluate : public EvalTest {};

EvalSums eval_sums(MaterialClass m, Colour side, PlyRecord* rec = nullptr) {
  PlyRecord local{};
  return evaluate_instance(m, side, rec ? *rec : local);
}

std::int32_t static_eval(MaterialClass m, Colour side) {
  PlyRecord rec{};
  evaluate_instance(m, side, rec);
  return rec.static_eval;
}

std::int32_t material_base() {
  return g_position.material_balance * EVAL_MATERIAL_UNIT + material_entry(g_position.material_index).score;
}

const PawnHashEntry current_pawns() {
  return compute_pawn_structure(g_position.pieces[WHITE_PAWN], g_position.pieces[BLACK_PAWN]);
}

// What the terms of the evaluation add to each sum beyond the material base,
// the piece-square sums and the pawn-structure scores.
struct Residual {
  std::int32_t opening;
  std::int32_t endgame;
};
Residual residual(MaterialClass m, Colour side) {
  const EvalSums s = eval_sums(m, side);
  const PawnHashEntry p = current_pawns();
  const std::int32_t base = material_base();
  return {s.opening - base - g_position.psq_opening - p.score_opening,
          s.endgame - base - g_position.psq_endgame - p.score_endgame};
}

TEST_F(Evaluate, StartPositionTakesTheFullPathWithTheAttackMapSets) {
  setup(START_POSITION_FEN);
  PlyRecord rec{}, maps{};
  EXPECT_FALSE(eval_sums(MATERIAL_CLASS_GENERAL, WHITE, &rec).material_only);
  compute_attack_maps<MATERIAL_CLASS_GENERAL>(maps);
  EXPECT_TRUE(sets_equal(rec, maps));
  EXPECT_EQ(rec.attacked_by_white, rank_bits(1) | rank_bits(2) | squares({B1, C1, D1, E1, F1, G1}));
  // Symmetric material and men: the score is 0 or the shift's -1.
  EXPECT_GE(rec.static_eval, -1);
  EXPECT_LE(rec.static_eval, 0);
}

TEST_F(Evaluate, EvaluateWritesOnlyTheSetsAndTheScore) {
  setup("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
  PlyRecord rec;
  std::memset(&rec, 0xA5, sizeof rec);
  const PlyRecord before = rec;
  evaluate<MATERIAL_CLASS_GENERAL>(WHITE, rec);
  EXPECT_EQ(std::memcmp(rec.killers, before.killers, sizeof rec.killers), 0);
  EXPECT_EQ(rec.current_move, before.current_move);
  // The castling copy takes the record alone.
  evaluate<MATERIAL_CLASS_CASTLING>(rec);
  EXPECT_EQ(rec.current_move, before.current_move);
}

TEST_F(Evaluate, LazyWindowBoundsAreExclusive) {
  setup("4k3/8/8/8/8/8/PPPP4/4K3 w - -");  // material balance +4
  ASSERT_EQ(g_position.material_balance, 4);
  struct Case {
    int low, high;
    bool material_only;
  };
  const Case cases[] = {
      {-500, 500, false}, {4, 500, true}, {3, 500, false}, {-500, 4, true}, {-500, 5, false}, {3, 5, false},
  };
  for (const Case& c : cases) {
    lazy_eval_low = c.low;
    lazy_eval_high = c.high;
    for (MaterialClass m : all_instances())
      EXPECT_EQ(eval_sums(m, WHITE).material_only, c.material_only)
          << material_class_name(m) << " window " << c.low << ".." << c.high;
  }
}

// base >> 5 rounds toward minus infinity and takes neither the drawishness
// scale nor the 116/128, in every instance alike.
TEST_F(Evaluate, MaterialOnlyScoreIsTheBaseShiftedDown) {
  setup("4k3/3n4/8/8/8/8/3N4/4K3 w - -");  // balance 0
  struct Case {
    int base, expected;
  };
  const Case cases[] = {{-33, -2}, {-32, -1}, {-1, -1}, {0, 0}, {31, 0}, {32, 1}, {33, 1}, {3200, 100}};
  for (const Case& c : cases) {
    MaterialOverride entry(c.base, MAT_MATERIAL_ONLY | (61u << MAT_PHASE_SHIFT));
    for (MaterialClass m : all_instances()) {
      PlyRecord rec{};
      EXPECT_TRUE(eval_sums(m, WHITE, &rec).material_only);
      EXPECT_EQ(rec.static_eval, c.expected) << material_class_name(m) << " base " << c.base;
      EXPECT_TRUE(sets_equal(rec, attack_maps_of(m))) << material_class_name(m);
    }
  }
}

// The opening sum with White's king-attack flag set minus the sum without
// it, the position's own phase kept in the material entry.
std::int32_t white_king_attack_term(MaterialClass instance) {
  const std::uint32_t phase = current_flags() & MAT_PHASE_MASK;
  std::int32_t with, without;
  {
    MaterialOverride entry = MaterialOverride::flags(phase | MAT_WHITE_KING_ATTACK);
    with = eval_sums(instance, WHITE).opening;
  }
  {
    MaterialOverride entry = MaterialOverride::flags(phase);
    without = eval_sums(instance, WHITE).opening;
  }
  return with - without;
}

// White's king-attack term plus Black's shelter, isolated by switching the
// flag in the material entry: (king_attack_scale[count] * weights) >> 5 plus
// the average of the current and the best castled shelter.
TEST_F(Evaluate, KingAttackAndShelterTerms) {
  struct Case {
    const char* name;
    const char* fen;
    MaterialClass instance;
    int king_term;  // the attack part
  };
  const Case cases[] = {
      // The queen alone reaches the zone of g8 (f7): scale[1] = -1.
      {"lone queen", "6k1/8/8/3Q4/8/8/8/K7 w - -", MATERIAL_CLASS_GENERAL, (-532) >> 5},
      {"lone queen, castling copy", "6k1/8/8/3Q4/8/8/8/K7 w - -", MATERIAL_CLASS_CASTLING, -17},
      // Queen and knight (e5 reaches f7): scale[2] = 37.
      {"queen and knight", "6k1/8/8/3QN3/8/8/8/K7 w - -", MATERIAL_CLASS_GENERAL, (37 * (532 + 941)) >> 5},
      // A pawn on f6 touches the zone: it counts once, without a weight.
      {"pawn and queen", "6k1/8/5P2/3Q4/8/8/8/K7 w - -", MATERIAL_CLASS_GENERAL, (37 * 532) >> 5},
      {"queen out of reach", "6k1/8/8/8/8/8/8/K2Q4 w - -", MATERIAL_CLASS_GENERAL, 0},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const std::int32_t with_minus_without = white_king_attack_term(c.instance);
    const int shelter = current_pawns().shelter_black[king_zone_by_square[lsb(g_position.pieces[BLACK_KING])]];
    EXPECT_EQ(with_minus_without, c.king_term + shelter) << c.name;
  }
  EXPECT_EQ((-532) >> 5, -17);
}

// The shelter part averages the current shelter with the better castled one
// while a right is left, except in the mixed instance.
TEST_F(Evaluate, ShelterCastlingAlternatives) {
  // Black: zone d-f has f7 only (3363), zone f-h f7 g7 h7 (794), zone a-c none
  // (4484).
  const std::int32_t d_f = 4484 - 1121, f_h = 794, a_c = 4484;
  struct Case {
    const char* fen;
    MaterialClass instance;
    std::int32_t shelter_term;
  };
  const Case cases[] = {
      {"r3k2r/5ppp/8/8/8/8/8/Q3K3 w k -", MATERIAL_CLASS_GENERAL, (d_f + f_h) >> 1},
      {"r3k2r/5ppp/8/8/8/8/8/Q3K3 w k -", MATERIAL_CLASS_CASTLING, (d_f + f_h) >> 1},
      {"r3k2r/5ppp/8/8/8/8/8/Q3K3 w k -", MATERIAL_CLASS_MIXED, d_f},
      {"r3k2r/5ppp/8/8/8/8/8/Q3K3 w q -", MATERIAL_CLASS_GENERAL, d_f},  // the long side is worse
      {"r3k2r/5ppp/8/8/8/8/8/Q3K3 w kq -", MATERIAL_CLASS_CASTLING, (d_f + f_h) >> 1},
      {"r3k2r/5ppp/8/8/8/8/8/Q3K3 w - -", MATERIAL_CLASS_GENERAL, d_f},
  };
  static_assert(a_c > d_f);
  for (const Case& c : cases) {
    setup(c.fen);
    const std::int32_t with_minus_without = white_king_attack_term(c.instance);
    // The queen on a1 reaches no square of e8's zone; the rook terms need a
    // white rook.
    EXPECT_EQ(with_minus_without, c.shelter_term) << c.fen << " " << material_class_name(c.instance);
  }
}

// Counted once: with two traps the interaction of the two patterns
// f(both) - f(first) - f(second) + f(neither) is one penalty (it would be 0
// if each trap counted). Every other term of these variants is local to its
// wing and cancels.
TEST_F(Evaluate, TwoTrappedBishopsCostOnePenalty) {
  struct Pair {
    const char* both;
    const char* first;
    const char* second;
    const char* neither;
  };
  const Pair pairs[] = {
      {"4k3/B6B/1p4p1/8/8/8/P6P/4K3 w - -", "4k3/B5pB/1p6/8/8/8/P6P/4K3 w - -", "4k3/Bp5B/6p1/8/8/8/P6P/4K3 w - -",
       "4k3/Bp4pB/8/8/8/8/P6P/4K3 w - -"},
      {"4k3/8/B6B/1p4p1/8/8/P6P/4K3 w - -", "4k3/8/B5pB/1p6/8/8/P6P/4K3 w - -", "4k3/8/Bp5B/6p1/8/8/P6P/4K3 w - -",
       "4k3/8/Bp4pB/8/8/8/P6P/4K3 w - -"},
  };
  for (const Pair& p : pairs) {
    auto sums = [](const char* fen) {
      setup(fen);
      return eval_sums(MATERIAL_CLASS_GENERAL, WHITE);
    };
    const EvalSums both = sums(p.both), first = sums(p.first), second = sums(p.second), neither = sums(p.neither);
    EXPECT_EQ(both.opening - first.opening - second.opening + neither.opening, TRAPPED_BISHOP_PENALTY.opening)
        << p.both;
    EXPECT_EQ(both.endgame - first.endgame - second.endgame + neither.endgame, TRAPPED_BISHOP_PENALTY.endgame)
        << p.both;
  }
}

// Opposite bishops halve both sums toward zero, only when the bishops stand
// on both colours, and only in the instances with the rule.
TEST_F(Evaluate, OppositeBishopsHalveTheSums) {
  const char* OPPOSITE = "4k3/4b3/8/2p5/8/4P3/2B5/4K3 w - -";  // c2 light, e7 dark
  const char* SAME = "4k3/3b4/8/2p5/8/4P3/2B5/4K3 w - -";      // c2 and d7 light
  struct Case {
    const char* fen;
    MaterialClass instance;
    bool halved;
  };
  const Case cases[] = {
      {OPPOSITE, MATERIAL_CLASS_GENERAL, true},       {SAME, MATERIAL_CLASS_GENERAL, false},
      {OPPOSITE, MATERIAL_CLASS_BISHOPS, true},       {SAME, MATERIAL_CLASS_BISHOPS, false},
      {OPPOSITE, MATERIAL_CLASS_ROOKS_BISHOPS, true}, {OPPOSITE, MATERIAL_CLASS_CASTLING, false},
      {OPPOSITE, MATERIAL_CLASS_MIXED, false},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const std::uint32_t other = current_flags() & ~MAT_OPPOSITE_BISHOPS;
    EvalSums with, without;
    {
      MaterialOverride entry = MaterialOverride::flags(other | MAT_OPPOSITE_BISHOPS);
      with = eval_sums(c.instance, WHITE);
    }
    {
      MaterialOverride entry = MaterialOverride::flags(other);
      without = eval_sums(c.instance, WHITE);
    }
    const std::string name = std::string(c.fen) + " " + material_class_name(c.instance);
    EXPECT_EQ(with.endgame, c.halved ? without.endgame / 2 : without.endgame) << name;
    EXPECT_EQ(with.opening, c.halved ? without.opening / 2 : without.opening) << name;
  }
}

// The rook pawn with the wrong bishop: exactly 0 where the tests hold.
TEST_F(Evaluate, RookPawnWithTheWrongBishop) {
  struct Case {
    const char* name;
    const char* fen;
    MaterialClass instance;
    bool zero;
    bool force_flag = false;  // set the flag where the table has no reason to
  };
  const Case cases[] = {
      {"a-pawn, dark bishop, king b8", "1k6/8/8/P7/8/8/8/2B1K3 w - -", MATERIAL_CLASS_GENERAL, true},
      {"a-pawn, light bishop", "1k6/8/8/P7/8/8/8/3BK3 w - -", MATERIAL_CLASS_GENERAL, false},
      {"a-pawn, king c8", "2k5/8/8/P7/8/8/8/2B1K3 w - -", MATERIAL_CLASS_GENERAL, false},
      {"a- and b-pawns", "1k6/8/8/PP6/8/8/8/2B1K3 w - -", MATERIAL_CLASS_GENERAL, false},
      {"two a-pawns", "1k6/8/8/P7/P7/8/8/2B1K3 w - -", MATERIAL_CLASS_GENERAL, true},
      {"h-pawn, light bishop, king g8", "6k1/8/8/7P/8/8/8/3BK3 w - -", MATERIAL_CLASS_GENERAL, true},
      {"h-pawn, dark bishop", "6k1/8/8/7P/8/8/8/2B1K3 w - -", MATERIAL_CLASS_GENERAL, false},
      {"black a-pawn, light bishop, king b2", "4k3/8/8/p7/8/8/1K6/3b4 w - -", MATERIAL_CLASS_GENERAL, true},
      {"black h-pawn, dark bishop, king h1", "4k3/8/8/7p/8/8/8/2b4K b - -", MATERIAL_CLASS_GENERAL, true},
      {"black h-pawn, light bishop", "4k3/8/8/7p/8/8/8/3b3K b - -", MATERIAL_CLASS_GENERAL, false},
      {"bishops copy", "1k6/8/8/P7/8/8/8/2B1K3 w - -", MATERIAL_CLASS_BISHOPS, true},
      {"white bishops copy", "1k6/8/8/P7/8/8/8/2B1K3 w - -", MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS, true},
      {"rooks and bishops copy", "1k6/8/8/P7/8/8/8/2B1K3 w - -", MATERIAL_CLASS_ROOKS_BISHOPS, true},
      {"castling copy", "1k6/8/8/P7/8/8/8/2B1K3 w - -", MATERIAL_CLASS_CASTLING, false},
      {"mixed copy", "1k6/8/8/P7/8/8/8/2B1K3 w - -", MATERIAL_CLASS_MIXED, false},
      // The side without bishops in the knights-against-bishops copies: the
      // bishop condition always holds.
      {"white knight copy, black h-pawn", "4k3/8/8/7p/8/8/8/2b4K b - -", MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS,
       true},
      {"white knight copy, white a-pawns", "1k6/8/8/P7/P7/P7/P7/4K3 w - -", MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS,
       true},
      {"pawns copy", "1k6/8/8/P7/8/8/8/4K3 w - -", MATERIAL_CLASS_PAWNS, false},
      {"general without a bishop", "1k6/8/8/P7/8/8/8/4K3 w - -", MATERIAL_CLASS_GENERAL, true},
      // The rook copy has no such rule, whatever the entry says.
      {"rooks copy", "1k6/8/8/P7/8/8/8/R3K3 w - -", MATERIAL_CLASS_ROOKS, false, true},
      {"general with that entry", "1k6/8/8/P7/8/8/8/R3K3 w - -", MATERIAL_CLASS_GENERAL, true, true},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const MaterialOverride entry = MaterialOverride::flags(current_flags() | (c.force_flag ? MAT_ROOK_PAWN_DRAW : 0));
    ASSERT_TRUE(current_flags() & MAT_ROOK_PAWN_DRAW) << c.name;
    ASSERT_TRUE(instance_handles_men(c.instance)) << c.name;
    PlyRecord rec{};
    const EvalSums s = eval_sums(c.instance, side_to_move, &rec);
    ASSERT_FALSE(s.material_only) << c.name;
    if (c.zero)
      EXPECT_EQ(rec.static_eval, 0) << c.name;
    else
      EXPECT_NE(rec.static_eval, 0) << c.name;
  }
}

TEST_F(Evaluate, RookPawnRuleOnTheMaterialOnlyPath) {
  setup("1k6/8/8/P7/8/8/8/2B1K3 w - -");
  lazy_eval_high = 1;  // balance 4: material alone
  ASSERT_NE(material_base() >> 5, 0);
  EXPECT_EQ(static_eval(MATERIAL_CLASS_GENERAL, WHITE), 0);
  EXPECT_EQ(static_eval(MATERIAL_CLASS_BISHOPS, WHITE), 0);
  EXPECT_EQ(static_eval(MATERIAL_CLASS_CASTLING, WHITE), material_base() >> 5);
  // The side follows the sign of the base: with a negative base Black's
  // tests run, and they do not hold here.
  MaterialOverride negative(-g_position.material_balance * EVAL_MATERIAL_UNIT - 640, current_flags());
  EXPECT_EQ(static_eval(MATERIAL_CLASS_GENERAL, WHITE), -20);
}

// A zero endgame sum counts as not favouring White: only Black's tests run.
TEST_F(Evaluate, ZeroEndgameSumRunsBlacksTests) {
  struct Case {
    const char* fen;
    bool zero_at_tie;
  };
  // White's a-file test holds in both; Black's a-file test only with the
  // white king on a1, b1, a2 or b2.
  const Case cases[] = {
      {"1k6/8/8/P7/8/8/8/1KB5 w - -", true},
      {"1k6/8/8/P7/8/8/8/2B1K3 w - -", false},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const std::int32_t endgame = eval_sums(MATERIAL_CLASS_GENERAL, WHITE).endgame;
    const MaterialEntry e = material_entry(g_position.material_index);
    for (int tilt : {0, 1280}) {
      std::int32_t without_rule;
      {
        MaterialOverride shifted(e.score - endgame + tilt, e.flags & ~MAT_ROOK_PAWN_DRAW);
        without_rule = static_eval(MATERIAL_CLASS_GENERAL, WHITE);
      }
      MaterialOverride shifted(e.score - endgame + tilt, e.flags);
      PlyRecord rec{};
      ASSERT_EQ(eval_sums(MATERIAL_CLASS_GENERAL, WHITE, &rec).endgame, tilt) << c.fen;
      if (tilt > 0) {
        ASSERT_NE(without_rule, 0) << c.fen;
      }
      const bool zero = tilt > 0 || c.zero_at_tie;
      EXPECT_EQ(rec.static_eval, zero ? 0 : without_rule) << c.fen << " tilt " << tilt;
    }
  }
}

// The drawishness scale of the favoured side and the final 116/128, both
// rounding as the shifts and the division do; the pawn copy's v is its sum
// >> 5, so the sum is set through the material entry's score.
TEST_F(Evaluate, DrawishnessScaleAndOutputScaling) {
  setup("4k3/8/8/8/8/8/4P3/4K3 w - -");  // scales: White 160 (one pawn), Black 208 (none)
  const std::int32_t sum = eval_sums(MATERIAL_CLASS_PAWNS, WHITE).endgame;
  const MaterialEntry e = material_entry(g_position.material_index);
  struct Case {
    int v, expected;
  };
  const Case cases[] = {
      {0, 0},        // Black's scale, and 0 stays 0
      {-1, 0},       // -1 - ((208 * -1) >> 8) = 0
      {1, 0},        // 1 - 0 = 1, then 116 / 128 rounds toward zero
      {100, 34},     // 100 - 62 = 38 -> 34
      {-100, -16},   // -100 + 82 = -18 -> -16
      {250, 170},    // 250 - 62 = 188 -> 170
      {-250, -152},  // -250 + 82 = -168 -> -152
  };
  for (const Case& c : cases) {
    MaterialOverride shifted(e.score - sum + 32 * c.v, e.flags);
    EXPECT_EQ(static_eval(MATERIAL_CLASS_PAWNS, WHITE), c.expected) << "v " << c.v;
  }
}

// More attackers of the king zone than king_attack_scale has entries (a
// set-up no game reaches): the count reads the last entry, 100.
TEST_F(Evaluate, KingAttackersPastTheTableReadItsLastEntry) {
  for (int knights : {15, 16, 17, 20}) {
    Position& pos = g_position;
    std::memset(&pos, 0, sizeof pos);
    pos.board[E5] = BLACK_KING;
    pos.board[A1] = WHITE_KING;
    const Bitboard zone = king_attacks[E5];
    int placed = 0;
    for (Square s = 0; s < 64 && placed < knights; ++s) {
      if (s == A1 || s == E5 || (zone & square_bit(s)) || !(knight_attacks[s] & zone)) continue;
      pos.board[s] = WHITE_KNIGHT;
      ++placed;
    }
    ASSERT_EQ(placed, knights);
    init_position_from_board(pos);
    side_to_move = WHITE;
    const std::int32_t shelter = current_pawns().shelter_black[king_zone_by_square[E5]];
    std::int32_t with, without;
    {
      MaterialOverride entry(0, MAT_WHITE_KING_ATTACK);
      with = eval_sums(MATERIAL_CLASS_GENERAL, WHITE).opening;
    }
    {
      MaterialOverride entry(0, 0);
      without = eval_sums(MATERIAL_CLASS_GENERAL, WHITE).opening;
    }
    EXPECT_EQ(with - without, ((100 * 941 * knights) >> 5) + shelter) << knights << " knights";
  }
}

// A passed-file bit without a pawn of that colour (an entry of another
// structure under the same slot and check word) scores nothing.
TEST_F(Evaluate, PassedFileWithoutAPawnIsSkipped) {
  setup("4k3/8/8/3p4/8/8/1P6/4K3 w - -");
  const EvalSums clean = eval_sums(MATERIAL_CLASS_GENERAL, WHITE);
  PawnHashEntry& slot = pawn_hash_table[static_cast<std::uint32_t>(g_position.pawn_key) & PAWN_HASH_MASK];
  ASSERT_EQ(slot.check, static_cast<std::uint32_t>(g_position.pawn_key >> 32));
  // No white pawn on the e- or h-file, no black pawn on the a- or g-file.
  slot.passed_white |= 0x90;
  slot.passed_black |= 0x41;
  for (MaterialClass m : {MATERIAL_CLASS_GENERAL, MATERIAL_CLASS_PAWNS, MATERIAL_CLASS_CASTLING}) {
    const EvalSums stale = eval_sums(m, WHITE);
    slot.passed_white &= ~0x90;
    slot.passed_black &= ~0x41;
    const EvalSums fresh = eval_sums(m, WHITE);
    slot.passed_white |= 0x90;
    slot.passed_black |= 0x41;
    EXPECT_EQ(stale.opening, fresh.opening) << material_class_name(m);
    EXPECT_EQ(stale.endgame, fresh.endgame) << material_class_name(m);
  }
  EXPECT_EQ(eval_sums(MATERIAL_CLASS_GENERAL, WHITE).endgame, clean.endgame);
}

// Pawns on their last rank are set-ups the position check refuses, but the
// evaluation still reads only inside its tables (the sanitizer build would
// report otherwise) and stays colour-symmetric.
TEST_F(Evaluate, PawnsOnTheLastRankStayInsideTheTables) {
  setup("4P3/8/8/8/8/8/8/k2pK3 w - -");
  for (MaterialClass m : {MATERIAL_CLASS_GENERAL, MATERIAL_CLASS_PAWNS, MATERIAL_CLASS_MIXED}) {
    const EvalSums a = eval_sums(m, WHITE);
    const Position saved = g_position;
    set_mirrored(saved, WHITE);
    const EvalSums b = eval_sums(m, BLACK);
    g_position = saved;
    side_to_move = WHITE;
    EXPECT_EQ(a.endgame, -b.endgame) << material_class_name(m);
    EXPECT_EQ(a.opening, -b.opening) << material_class_name(m);
  }
}

// The position check reads the general evaluation's sets and keeps its score
// in the side to move's view.
TEST_F(Evaluate, PositionCheckRunsTheGeneralEvaluation) {
  setup("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq -");
  ASSERT_TRUE(position_is_valid());
  PlyRecord rec{};
  evaluate<MATERIAL_CLASS_GENERAL>(BLACK, rec);
  EXPECT_EQ(search_stack[0].static_eval, -rec.static_eval);
  EXPECT_TRUE(sets_equal(search_stack[0], rec));
  // A rook attacking the king of the side not to move.
  setup("4k3/8/8/8/8/8/8/4RK2 w - -");
  EXPECT_FALSE(position_is_valid());
  setup("4k3/8/8/8/8/8/8/4RK2 b - -");
  EXPECT_TRUE(position_is_valid());
}

// The square rule is the only term that depends on the side to move: the
// difference of the endgame sums between the two sides to move is one bonus
// where the king is caught by the move, and nothing where the instance has
// no such test or the defender has a class piece.
TEST_F(Evaluate, SquareRuleDependsOnTheSideToMove) {
  struct Case {
    const char* name;
    const char* fen;
    std::vector<MaterialClass> bonus;  // instances that give the bonus; every other one 0
  };
  // The endgame instances, PAWNS to ROOKS_KNIGHTS.
  std::vector<MaterialClass> endgame_instances;
  for (int m = MATERIAL_CLASS_PAWNS; m <= MATERIAL_CLASS_ROOKS_KNIGHTS; ++m)
    endgame_instances.push_back(static_cast<MaterialClass>(m));
  std::vector<MaterialClass> lone_king = endgame_instances;
  lone_king.push_back(MATERIAL_CLASS_GENERAL);
  // A queen from a promotion is no class piece outside the queens' class.
  std::vector<MaterialClass> queen_defender;
  for (MaterialClass m : endgame_instances)
    if (m != MATERIAL_CLASS_QUEENS) queen_defender.push_back(m);
  // A defending knight stops the test only where knights are class pieces.
  const std::vector<MaterialClass> knight_defender = {
      MATERIAL_CLASS_PAWNS,  MATERIAL_CLASS_BISHOPS, MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS,
      MATERIAL_CLASS_QUEENS, MATERIAL_CLASS_ROOKS,   MATERIAL_CLASS_ROOKS_BISHOPS};
  const Case cases[] = {
      {"e5 against a5", "8/8/8/k3P3/8/8/8/7K w - -", lone_king},
      {"e2 double step against a2", "8/8/8/8/8/8/k3P3/7K w - -", lone_king},
      {"black e4 against a4", "7k/8/8/8/K3p3/8/8/8 w - -", lone_king},
      {"e6 against b5 and a queen", "8/8/4P3/1k6/8/8/q7/7K w - -", queen_defender},
      {"e6 against b5 and a knight", "8/8/4P3/1k6/8/8/n7/7K w - -", knight_defender},
      // e5 with the king on a4 is caught whoever moves.
      {"e5 against b6", "8/8/1k6/4P3/8/8/8/7K w - -", {}},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    for (MaterialClass m : all_instances()) {
      if (!instance_handles_men(m)) continue;
      const std::int32_t white_to_move = eval_sums(m, WHITE).endgame;
      const std::int32_t black_to_move = eval_sums(m, BLACK).endgame;
      const bool bonus = std::find(c.bonus.begin(), c.bonus.end(), m) != c.bonus.end();
      EXPECT_EQ(white_to_move - black_to_move, bonus ? UNSTOPPABLE_PASSER_BONUS : 0)
          << c.name << " " << material_class_name(m);
    }
  }
}

// The terms beyond material, piece squares and pawn structure, worked by hand
// from the constants.
TEST_F(Evaluate, TermsAddUpFromTheConstants) {
  struct Case {
    const char* name;
    const char* fen;
    MaterialClass instance;
    std::int32_t endgame;
    std::int32_t opening;  // checked where the instance keeps an opening sum
  };
  // e5 against a5, White to move: endgame bonus of rank 5, the square rule,
  // and the king distances from e6 (a5: 4, h1: 5).
  const std::int32_t e5_distance = 4 * 389 - 5 * 195;
  const std::int32_t e5_rows = 78 + 394 + 300;
  const Case cases[] = {
      {"rook on an open file", "k7/8/8/8/4R3/8/8/7K w - -", MATERIAL_CLASS_ROOKS, 14 * 79 + 256 + 172, 0},
      {"rook on an open file", "k7/8/8/8/4R3/8/8/7K w - -", MATERIAL_CLASS_ROOKS_KNIGHTS, 14 * 79 + 428, 0},
      {"rook on an open file", "k7/8/8/8/4R3/8/8/7K w - -", MATERIAL_CLASS_ROOKS_BISHOPS, 14 * 79 + 428, 0},
      {"rook on an open file", "k7/8/8/8/4R3/8/8/7K w - -", MATERIAL_CLASS_GENERAL, 14 * 79 + 428, 14 * 84 + 64 + 971},
      {"rook on the seventh", "k7/4R3/8/8/8/8/8/7K w - -", MATERIAL_CLASS_ROOKS, 14 * 79 + 428 + 1026, 0},
      // e4 is caught by the king on a8 and has no key square yet.
      {"rook behind its pawn", "k7/8/8/8/4P3/8/4R3/7K w - -", MATERIAL_CLASS_ROOKS, 9 * 79 + 336 + 4 * 131 - 4 * 66, 0},
      {"queen on the seventh", "k7/4Q3/8/8/8/8/8/7K w - -", MATERIAL_CLASS_QUEENS, 23 * 37 + 1420, 0},
      {"queen on the seventh", "k7/4Q3/8/8/8/8/8/7K w - -", MATERIAL_CLASS_GENERAL, 23 * 37 + 1420, 23 * 54},
      {"trapped white bishop", "7k/B7/1p6/8/8/8/P7/7K w - -", MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS,
       2 * 116 - 1802, 0},
      {"trapped white bishop", "7k/B7/1p6/8/8/8/P7/7K w - -", MATERIAL_CLASS_BISHOPS, 2 * 116 - 1802, 0},
      {"trapped white bishop", "7k/B7/1p6/8/8/8/P7/7K w - -", MATERIAL_CLASS_GENERAL, 2 * 116 - 1802, 2 * 149 - 1802},
      // The colour-exchanged pattern: the black bishop is no man of the
      // white-bishops copy.
      {"trapped black bishop", "7k/p7/8/8/8/1P6/b7/7K w - -", MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS, 0, 0},
      {"trapped black bishop", "7k/p7/8/8/8/1P6/b7/7K w - -", MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS,
       1802 - 2 * 116, 0},
      {"trapped black bishop", "7k/p7/8/8/8/1P6/b7/7K w - -", MATERIAL_CLASS_BISHOPS, 1802 - 2 * 116, 0},
      // The black a7 pawn is a passer of relative rank 1 (146).
      {"knight mobility", "k7/p7/8/8/4N3/8/8/7K w - -", MATERIAL_CLASS_KNIGHTS, 8 * 121 - 146, 0},
      // No class piece for White there: the black passer faces the square
      // rule, and h1 lies outside it.
      {"knight in the rooks copy", "k7/p7/8/8/4N3/8/8/7K w - -", MATERIAL_CLASS_ROOKS, -146 - 25600, 0},
      {"passer against a lone king", "8/8/8/k3P3/8/8/8/7K w - -", MATERIAL_CLASS_PAWNS, 709 + 25600 + e5_distance, 0},
      {"passer against a lone king", "8/8/8/k3P3/8/8/8/7K w - -", MATERIAL_CLASS_GENERAL, 709 + 25600 + e5_distance,
       1450},
      {"passer against a lone king", "8/8/8/k3P3/8/8/8/7K w - -", MATERIAL_CLASS_CASTLING, 709 + e5_rows + e5_distance,
       1450},
      {"passer against a lone king", "8/8/8/k3P3/8/8/8/7K w - -", MATERIAL_CLASS_MIXED, 709 + e5_rows + e5_distance,
       1450},
      // The own king on a key square (d7) adds the bonus again; the path is
      // free and the defender outside the square.
      {"passer with its king on a key square", "k7/3K4/8/4P3/8/8/8/8 w - -", MATERIAL_CLASS_PAWNS,
       709 + 2 * 25600 + 4 * 389 - 1 * 195, 0},
      // A black passer mirrors every amount.
      {"black passer against a lone king", "7k/8/8/8/K3p3/8/8/8 b - -", MATERIAL_CLASS_PAWNS,
       -(709 + 25600 + e5_distance), 0},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const Residual r = residual(c.instance, side_to_move);
    const std::string name = std::string(c.name) + " " + material_class_name(c.instance);
    EXPECT_EQ(r.endgame, c.endgame) << name;
    if (instance_rules(c.instance).eval_opening) {
      EXPECT_EQ(r.opening, c.opening) << name;
    }
  }
}

// The blocked bishops and rooks (opening sum only), each pattern once,
// with the mobility and rook-file amounts of the same men worked by hand.
TEST_F(Evaluate, BlockedPiecePatterns) {
  struct Case {
    const char* name;
    const char* fen;
    std::int32_t opening;
  };
  const std::int32_t OPEN_FILE = 64 + 971;
  const Case cases[] = {
      // Bishop c1 sees b2 and a3 (149 each), the knight d3 six squares (14 each).
      {"bishop c1 behind d2, d3 taken", "4k3/8/8/8/8/3N4/3P4/2B1K3 w - -", 2 * 149 + 6 * 14 - 1920},
      {"bishop c1 behind d2, d3 empty", "4k3/8/8/8/8/8/3P4/2B1K3 w - -", 2 * 149},
      {"bishop f1 behind e2, e3 taken", "4k3/8/8/8/8/4p3/4P3/4KB2 w - -", 2 * 149 - 1920},
      {"black bishop c8 behind d7, d6 taken", "2b1k3/3p4/3n4/8/8/8/8/4K3 w - -", -(2 * 149 + 6 * 14) + 1920},
      {"rook a1, king b1", "4k3/8/8/8/8/8/8/RK6 w - -", 7 * 84 + OPEN_FILE - 1920},
      {"rook h2, king g1", "4k3/8/8/8/8/8/7R/6K1 w - -", 14 * 84 + OPEN_FILE - 1920},
      {"black rook a7, king c8", "2k5/r7/8/8/8/8/8/4K3 w - -", -(14 * 84 + OPEN_FILE) + 1920},
      {"both sides shut in", "rk6/8/8/8/8/8/8/6KR w - -", 0},
      // Rooks on a1 and a2 are one pattern: one penalty.
      {"two rooks, one pattern", "4k3/8/8/8/8/8/R7/RK6 w - -", OPEN_FILE + 13 * 84 + OPEN_FILE - 1920},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    for (MaterialClass m : {MATERIAL_CLASS_GENERAL, MATERIAL_CLASS_CASTLING, MATERIAL_CLASS_MIXED})
      EXPECT_EQ(residual(m, WHITE).opening, c.opening) << c.name << " " << material_class_name(m);
  }
}

}  // namespace
