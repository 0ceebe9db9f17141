#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "eval/material_table.h"
#include "position/fen.h"
#include "position/position.h"
#include "tables/psq.h"

namespace {

constexpr std::int32_t PAWN_UNIT = 3717;  // one pawn of the material balance, 1/32 units
constexpr std::uint32_t KNOWN_FLAG_BITS = MAT_MATERIAL_ONLY | MAT_PHASE_MASK | MAT_WHITE_KING_ATTACK |
                                          MAT_BLACK_KING_ATTACK | MAT_OPPOSITE_BISHOPS | MAT_ROOK_PAWN_DRAW;

// The table as the test environment's init_engine_tables left it.
class MaterialTable : public ::testing::Test {};

// Men counts by piece code (index code - 2), kings left out.
struct Men {
  int n[12] = {};
  int& operator[](PieceCode c) { return n[c - 2]; }
  int operator[](PieceCode c) const { return n[c - 2]; }
};

// "KRNP-KB": White's men before the dash, Black's after.
Men parse_men(const std::string& text) {
  Men m;
  Colour side = WHITE;
  for (const char ch : text) {
    switch (ch) {
      case '-': side = BLACK; break;
      case 'P': ++m[make_piece(PAWN, side)]; break;
      case 'N': ++m[make_piece(KNIGHT, side)]; break;
      case 'B': ++m[make_piece(BISHOP, side)]; break;
      case 'R': ++m[make_piece(ROOK, side)]; break;
      case 'Q': ++m[make_piece(QUEEN, side)]; break;
      case 'K': break;
      default: ADD_FAILURE() << "bad material text " << text;
    }
  }
  return m;
}

// Index and balance from the position's own weight tables, not from the
// table's decoding.
std::uint32_t index_of(const Men& m) {
  std::uint32_t index = 0;
  for (PieceCode c = WHITE_PAWN; c <= BLACK_QUEEN; ++c)
    index += material_index_delta[c - 2] * static_cast<std::uint32_t>(m[c]);
  return index;
}

std::int32_t balance_of(const Men& m) {
  std::int32_t balance = 0;
  for (PieceCode c = WHITE_PAWN; c <= BLACK_QUEEN; ++c) balance += material_balance_delta[c - 2] * m[c];
  return balance;
}

Men swap_colours(const Men& m) {
  Men s;
  for (PieceCode c = WHITE_PAWN; c <= BLACK_QUEEN; ++c) s[c ^ 1] = m[c];
  return s;
}

// Calls f(men) for every material within the digit ranges: one queen, two
// rooks, bishops and knights, eight pawns a side.
template <typename F>
void for_each_decodable(F f) {
  Men m;
  for (m[WHITE_QUEEN] = 0; m[WHITE_QUEEN] <= 1; ++m[WHITE_QUEEN])
    for (m[BLACK_QUEEN] = 0; m[BLACK_QUEEN] <= 1; ++m[BLACK_QUEEN])
      for (m[WHITE_ROOK] = 0; m[WHITE_ROOK] <= 2; ++m[WHITE_ROOK])
        for (m[BLACK_ROOK] = 0; m[BLACK_ROOK] <= 2; ++m[BLACK_ROOK])
          for (m[WHITE_BISHOP] = 0; m[WHITE_BISHOP] <= 2; ++m[WHITE_BISHOP])
            for (m[BLACK_BISHOP] = 0; m[BLACK_BISHOP] <= 2; ++m[BLACK_BISHOP])
              for (m[WHITE_KNIGHT] = 0; m[WHITE_KNIGHT] <= 2; ++m[WHITE_KNIGHT])
                for (m[BLACK_KNIGHT] = 0; m[BLACK_KNIGHT] <= 2; ++m[BLACK_KNIGHT])
                  for (m[WHITE_PAWN] = 0; m[WHITE_PAWN] <= 8; ++m[WHITE_PAWN])
                    for (m[BLACK_PAWN] = 0; m[BLACK_PAWN] <= 8; ++m[BLACK_PAWN]) f(static_cast<const Men&>(m));
}

std::uint32_t phase_of(std::uint32_t flags) { return (flags & MAT_PHASE_MASK) >> MAT_PHASE_SHIFT; }

// Scores worked out by hand. T is the sum of pair and knight/rook pawn
// terms; a pawnless lead of at most 3 in pieces gives
// T - (3 * B) / 4 with B = balance * 3717 + T.
struct WorkedCase {
  const char* men;
  std::int32_t score;
  std::uint32_t phase;
  std::uint32_t flags;  // without the phase
};

const WorkedCase WORKED_CASES[] = {
    // Full board: pairs and pawn terms cancel, both queens have company.
    {"KQRRBBNNPPPPPPPP-KQRRBBNNPPPPPPPP", 0, 0, MAT_WHITE_KING_ATTACK | MAT_BLACK_KING_ATTACK},
    // Material-only: base = balance * 3717 + score is 0.
    {"K-K", 0, 64, MAT_MATERIAL_ONLY},
    {"KB-K", -3 * PAWN_UNIT, 61, MAT_MATERIAL_ONLY},
    {"KN-K", -3 * PAWN_UNIT, 61, MAT_MATERIAL_ONLY},
    {"K-KN", 3 * PAWN_UNIT, 61, MAT_MATERIAL_ONLY},
    {"KB-KN", 0, 58, MAT_MATERIAL_ONLY},
    {"KB-KB", 0, 58, MAT_MATERIAL_ONLY | MAT_OPPOSITE_BISHOPS},
    // Two knights: without the override T would be -2320.
    {"KNN-K", -6 * PAWN_UNIT, 58, MAT_MATERIAL_ONLY},
    {"K-KNN", 6 * PAWN_UNIT, 58, MAT_MATERIAL_ONLY},
    // Not material-only: a pawn on either side, or a bishop with the knight.
    {"KNN-KP", 232 * 2 * -5, 58, 0},
    {"KNNP-K", 232 * 2 * -4, 58, 0},
    {"KBN-K", 232 * -5, 58, 0},
    // Rook-pawn draw: pawns and at most a bishop a side.
    {"KP-K", 0, 64, MAT_ROOK_PAWN_DRAW},
    {"KPP-KPPP", 0, 64, MAT_ROOK_PAWN_DRAW},
    {"KBP-K", 0, 61, MAT_ROOK_PAWN_DRAW},
    {"K-KBP", 0, 61, MAT_ROOK_PAWN_DRAW},
    {"KBPPP-KBPP", 0, 58, MAT_OPPOSITE_BISHOPS | MAT_ROOK_PAWN_DRAW},
    {"KBBP-K", 1858, 58, 0},
    {"KBPP-KN", 1160, 58, 0},
    // Rooks: a lead of 5 in pieces is beyond the quarter rule.
    {"KR-K", 2325, 59, 0},
    {"KRP-KR", 1860 - 2325, 54, 0},
    // KRKB: T = 2325, B = 2 * 3717 + 2325 = 9759, 3B / 4 = 7319.
    {"KR-KB", -4994, 56, 0},
    // Mirrored: 3B / 4 = -29277 / 4 truncates to -7319 (floor would give -7320).
    {"KB-KR", 4994, 56, 0},
    // The trailing side's pawns do not stop it: T = 2325 + 928, B = 6970.
    {"KR-KNP", 3253 - 5227, 56, 0},
    // A balance of 0 is no lead.
    {"KR-KBPP", 2325, 56, 0},
    // Lead of exactly 3 in pieces: T = -2320 + 1160, B = 9991.
    {"KNN-KN", -1160 - 7493, 55, 0},
    // Bishop pair under the quarter rule: B = 3 * 3717 + 1858 = 13009.
    {"KBB-KB", 1858 - 9756, 55, 0},
    {"KB-KBB", -1858 + 9756, 55, 0},
    {"KBBPPPP-KBPPPP", 1858, 55, 0},
    // A lead of 4 in pieces: no quarter rule, even with a balance of 1.
    {"KQN-KBNN", -1160 + 2320, 42, MAT_WHITE_KING_ATTACK},
    {"KQN-KBNNPPP", -1160 + 928, 42, MAT_WHITE_KING_ATTACK},
    // Queens: alone they get no king-attack flag.
    {"KQ-K", 0, 54, 0},
    {"KQ-KQ", 0, 44, 0},
    {"KQN-K", -1160, 51, MAT_WHITE_KING_ATTACK},
    {"K-KQR", -2325, 49, MAT_BLACK_KING_ATTACK},
    // Queen and bishop against a queen: lead of 3, B = 11151.
    {"KQB-KQ", -8363, 41, MAT_WHITE_KING_ATTACK},
    // Knight and rook pawn terms: White 928 - 930, Black -464 + 1860.
    {"KRNNPPPPPPP-KRRNPPP", -2 - 1396, 40, 0},
};

TEST_F(MaterialTable, EntriesOfNamedMaterials) {
  for (const WorkedCase& c : WORKED_CASES) {
    SCOPED_TRACE(c.men);
    const MaterialEntry& e = material_entry(index_of(parse_men(c.men)));
    EXPECT_EQ(e.score, c.score);
    EXPECT_EQ(phase_of(e.flags), c.phase);
    EXPECT_EQ(e.flags & ~MAT_PHASE_MASK, c.flags);
  }
}

// The index the position computes from a board selects the entry.
TEST_F(MaterialTable, BoardIndexSelectsTheEntry) {
  struct {
    const char* fen;
    std::uint32_t index;
    std::int32_t base;  // balance * 3717 + score
    std::uint32_t flags;
  } const cases[] = {
      {START_POSITION_FEN, 236195, 0, MAT_WHITE_KING_ATTACK | MAT_BLACK_KING_ATTACK},
      {"4k3/8/8/2b5/8/8/8/R3K3 w - -", 112, 2440, 56u << MAT_PHASE_SHIFT},
      {"8/8/4k3/8/8/3BK3/8/8 b - -", 36, 0, MAT_MATERIAL_ONLY | 61u << MAT_PHASE_SHIFT},
      // Three white knights beside sixteen pawns: the first index past the
      // decodable range.
      {"1n2k1n1/pppppppp/8/8/8/2N5/PPPPPPPP/1N2K1N1 w - -", 236196, 3 * PAWN_UNIT,
       MAT_WHITE_KING_ATTACK | MAT_BLACK_KING_ATTACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    set_position_fen(c.fen);
    ASSERT_EQ(g_position.material_index, c.index);
    const MaterialEntry& e = material_entry(g_position.material_index);
    EXPECT_EQ(g_position.material_balance * PAWN_UNIT + e.score, c.base);
    EXPECT_EQ(e.flags, c.flags);
  }
}

TEST_F(MaterialTable, ColourSwapNegatesScoreAndSwapsKingAttackFlags) {
  int checked = 0;
  for_each_decodable([&](const Men& m) {
    const std::uint32_t index = index_of(m);
    const std::uint32_t mirror = index_of(swap_colours(m));
    const MaterialEntry& e = material_table[index];
    const MaterialEntry& s = material_table[mirror];
    const std::uint32_t colourless = e.flags & ~(MAT_WHITE_KING_ATTACK | MAT_BLACK_KING_ATTACK);
    const bool white_attack = (e.flags & MAT_WHITE_KING_ATTACK) != 0;
    const bool black_attack = (e.flags & MAT_BLACK_KING_ATTACK) != 0;
    const bool ok = s.score == -e.score && (s.flags & ~(MAT_WHITE_KING_ATTACK | MAT_BLACK_KING_ATTACK)) == colourless &&
                    ((s.flags & MAT_WHITE_KING_ATTACK) != 0) == black_attack &&
                    ((s.flags & MAT_BLACK_KING_ATTACK) != 0) == white_attack;
    if (!ok)
      ADD_FAILURE() << "index " << index << " (score " << e.score << ", flags 0x" << std::hex << e.flags
                    << ") vs mirror " << std::dec << mirror << " (score " << s.score << ", flags 0x" << std::hex
                    << s.flags << ")";
    ++checked;
  });
  EXPECT_EQ(checked, static_cast<int>(MATERIAL_INDEX_DECODABLE));
}

TEST_F(MaterialTable, PhaseIsSixtyFourMinusPiecePoints) {
  for_each_decodable([](const Men& m) {
    int points = 0;
    for (const Colour c : {WHITE, BLACK})
      points += 3 * m[make_piece(KNIGHT, c)] + 3 * m[make_piece(BISHOP, c)] + 5 * m[make_piece(ROOK, c)] +
                10 * m[make_piece(QUEEN, c)];
    const std::uint32_t expected = static_cast<std::uint32_t>(64 - std::min(64, points));
    const std::uint32_t index = index_of(m);
    if (phase_of(material_table[index].flags) != expected)
      ADD_FAILURE() << "index " << index << ": phase " << phase_of(material_table[index].flags) << ", expected "
                    << expected;
  });
}

// The material-only byte marks exactly the eleven dead materials, always with
// a base of 0.
TEST_F(MaterialTable, MaterialOnlyMarksExactlyTheDeadMaterials) {
  std::set<std::uint32_t> expected;
  for (const char* w : {"K", "KN", "KB"})
    for (const char* b : {"K", "KN", "KB"}) expected.insert(index_of(parse_men(std::string(w) + "-" + b)));
  expected.insert(index_of(parse_men("KNN-K")));
  expected.insert(index_of(parse_men("K-KNN")));
  ASSERT_EQ(expected.size(), 11u);

  std::set<std::uint32_t> marked;
  for_each_decodable([&](const Men& m) {
    const std::uint32_t index = index_of(m);
    const MaterialEntry& e = material_table[index];
    if ((e.flags & MAT_MATERIAL_ONLY) == 0) return;
    EXPECT_EQ(e.flags & MAT_MATERIAL_ONLY, MAT_MATERIAL_ONLY) << index;
    EXPECT_EQ(balance_of(m) * PAWN_UNIT + e.score, 0) << index;
    marked.insert(index);
  });
  EXPECT_EQ(marked, expected);
}

// How many materials carry each flag, counted by hand from the conditions:
// opposite bishops 9 x 9 pawn counts; rook-pawn draw 80 pawn counts with a
// pawn x 4 bishop choices; king attack: half the queens digit x 26 of the 27
// rook/bishop/knight counts of that side; no bit outside the known ones.
TEST_F(MaterialTable, FlagPopulations) {
  int opposite = 0, rook_pawn = 0, white_attack = 0, black_attack = 0, stray = 0;
  for (std::uint32_t i = 0; i < MATERIAL_INDEX_DECODABLE; ++i) {
    const std::uint32_t f = material_table[i].flags;
    opposite += (f & MAT_OPPOSITE_BISHOPS) != 0;
    rook_pawn += (f & MAT_ROOK_PAWN_DRAW) != 0;
    white_attack += (f & MAT_WHITE_KING_ATTACK) != 0;
    black_attack += (f & MAT_BLACK_KING_ATTACK) != 0;
    stray += (f & ~KNOWN_FLAG_BITS) != 0;
  }
  EXPECT_EQ(opposite, 81);
  EXPECT_EQ(rook_pawn, 320);
  EXPECT_EQ(white_attack, 236196 / 2 / 27 * 26);
  EXPECT_EQ(black_attack, 236196 / 2 / 27 * 26);
  EXPECT_EQ(stray, 0);
}

TEST_F(MaterialTable, IndexesPastTheDigitRangesShareOneEntry) {
  for (std::uint32_t i = MATERIAL_INDEX_DECODABLE; i < MATERIAL_TABLE_SIZE; ++i) {
    if (material_table[i].score != 0 || material_table[i].flags != (MAT_WHITE_KING_ATTACK | MAT_BLACK_KING_ATTACK)) {
      ADD_FAILURE() << "index " << i << ": score " << material_table[i].score << ", flags 0x" << std::hex
                    << material_table[i].flags;
      break;
    }
  }
}

TEST_F(MaterialTable, InitIsFastAndRepeatable) {
  const MaterialEntry before = material_table[index_of(parse_men("KR-KB"))];
  double best_ms = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    init_material_table();
    const auto stop = std::chrono::steady_clock::now();
    best_ms = std::min(best_ms, std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::printf("init_material_table: %.3f ms\n", best_ms);
  RecordProperty("init_ms", std::to_string(best_ms));
  const MaterialEntry after = material_table[index_of(parse_men("KR-KB"))];
  EXPECT_EQ(after.score, before.score);
  EXPECT_EQ(after.flags, before.flags);
#if defined(NDEBUG)
  EXPECT_LT(best_ms, 50.0);
#endif
}

}  // namespace
