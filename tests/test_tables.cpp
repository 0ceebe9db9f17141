// The precomputed tables against their defining rules and worked numbers.
#include <gtest/gtest.h>

#include <random>

#include "move_oracles.h"
#include "position/lookups.h"
#include "tables/attacks.h"
#include "tables/keys.h"
#include "tables/psq.h"
#include "test_support.h"

namespace {

using test::squares;

// The sixteen entries follow from the four single-bit ones: castle_keys[13] is castle_keys[1] ^
// castle_keys[4] ^ castle_keys[8]. A change of rights from a to b can therefore be hashed with the
// single word castle_keys[a ^ b].
TEST(Keys, CastleKeysAreLinearUnderXor) {
  EXPECT_EQ(castle_keys[0], 0u);
  for (unsigned a = 0; a < 16; ++a)
    for (unsigned b = 0; b < 16; ++b) EXPECT_EQ(castle_keys[a ^ b], castle_keys[a] ^ castle_keys[b]);
  // A zero here would give positions with and without that right the same key.
  for (unsigned single : {1u, 2u, 4u, 8u}) EXPECT_NE(castle_keys[single], 0u);
}

TEST(Keys, FixedAndDerivedKeys) {
  EXPECT_EQ(SIDE_KEY, 0x2B5F86B85A7D3E98ULL);
  EXPECT_EQ(piece_square_keys[WHITE_PAWN - 2][A1], PAWN_KEY_SEED);
  // A castling rook leaves one square and enters another, so each of these words folds two piece
  // keys into one XOR.
  EXPECT_EQ(CASTLE_ROOK_KEYS[CASTLE_ROOK_WHITE_SHORT], piece_key(WHITE_ROOK, H1) ^ piece_key(WHITE_ROOK, F1));
  EXPECT_EQ(CASTLE_ROOK_KEYS[CASTLE_ROOK_WHITE_LONG], piece_key(WHITE_ROOK, A1) ^ piece_key(WHITE_ROOK, D1));
  EXPECT_EQ(CASTLE_ROOK_KEYS[CASTLE_ROOK_BLACK_SHORT], piece_key(BLACK_ROOK, H8) ^ piece_key(BLACK_ROOK, F8));
  EXPECT_EQ(CASTLE_ROOK_KEYS[CASTLE_ROOK_BLACK_LONG], piece_key(BLACK_ROOK, A8) ^ piece_key(BLACK_ROOK, D8));
}

TEST(Keys, AllRandomKeysAreDistinct) {
  std::vector<std::uint64_t> all;
  for (const auto& row : piece_square_keys) all.insert(all.end(), row.begin(), row.end());
  // The other nonzero castle entries are XORs of these four, so only the independent words are
  // compared.
  for (unsigned single : {1u, 2u, 4u, 8u}) all.push_back(castle_keys[single]);
  all.insert(all.end(), ep_keys.begin(), ep_keys.end());
  all.push_back(SIDE_KEY);
  std::sort(all.begin(), all.end());
  // Sorting brings equal keys together, so reaching the end means that no two match.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// A mask holds the rights that survive on its square: bits 1 and 2 are White's short and long
// castling, 4 and 8 Black's. A king's square combines its two rooks' masks, 13 & 14 = 12 on e1 and
// 7 & 11 = 3 on e8.
TEST(CastleRightsMask, OnlyHomeSquaresClearRights) {
  for (Square s = 0; s < 64; ++s) {
    std::uint32_t expected = 15;
    if (s == A1) expected = 13;
    if (s == E1) expected = 12;
    if (s == H1) expected = 14;
    if (s == A8) expected = 7;
    if (s == E8) expected = 3;
    if (s == H8) expected = 11;
    EXPECT_EQ(castle_rights_mask[s], expected) << s;
  }
}

TEST(PieceSquare, ValuesOfCornerCentreAndHomeSquares) {
  struct Case {
    PieceCode man;
    Square s;
    int opening, endgame;
  };
  // Scores are signed from White's side, so the white pawn on d5 (255, -97) comes back as (-255,
  // 97) for a black pawn on d4.
  const Case cases[] = {
      {WHITE_KNIGHT, A1, -3492, -448}, {WHITE_BISHOP, D4, 672, 98}, {WHITE_QUEEN, A1, -789, -648},
      {BLACK_KING, G8, -1876, 1604},   {WHITE_PAWN, D5, 255, -97},  {BLACK_PAWN, D4, -255, 97},
      {WHITE_ROOK, H1, -208, 0},       {WHITE_ROOK, F1, 0, 0},      {WHITE_ROOK, A1, -208, 0},
      {WHITE_ROOK, D1, 104, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(psq(c.man, c.s).opening, c.opening) << c.man << "@" << c.s;
    EXPECT_EQ(psq(c.man, c.s).endgame, c.endgame) << c.man << "@" << c.s;
  }
  // The knight's a8 value differs from its a1 value, -3492, so a table read with its ranks upside
  // down fails here.
  EXPECT_EQ(psq(WHITE_KNIGHT, A8).opening, -5618);
}

TEST(PieceSquare, BlackMirrorsWhite) {
  for (PieceType t = PAWN; t <= KING; ++t)
    for (Square s = 0; s < 64; ++s) {
      // s ^ 56 flips the rank and keeps the file: d4 is 27, and 27 ^ 56 = 35 is d5.
      EXPECT_EQ(psq(make_piece(t, BLACK), s).opening, -psq(make_piece(t, WHITE), s ^ 56).opening);
      EXPECT_EQ(psq(make_piece(t, BLACK), s).endgame, -psq(make_piece(t, WHITE), s ^ 56).endgame);
    }
}

// The two diagonal layouts store their diagonals one after another, shortest first up to the long
// one. In a8h1, a1 takes bit 0, a2 and b1 bits 1 and 2, and the long diagonal a8 to h1 fills bits
// 28 to 35.
TEST(RotatedLayouts, BitsOfLineEndsAndPermutation) {
  EXPECT_EQ(rotated_bit_r90[A1], square_bit(7));
  EXPECT_EQ(rotated_bit_a8h1[A1], square_bit(0));
  EXPECT_EQ(rotated_bit_a1h8[A1], square_bit(28));
  EXPECT_EQ(rotated_bit_r90[H8], square_bit(56));
  EXPECT_EQ(rotated_bit_a8h1[H8], square_bit(63));
  EXPECT_EQ(rotated_bit_a1h8[H8], square_bit(35));
  EXPECT_EQ(rotated_bit_a8h1[A2], square_bit(1));
  EXPECT_EQ(rotated_bit_a8h1[B1], square_bit(2));
  EXPECT_EQ(rotated_bit_a8h1[A8], square_bit(28));
  EXPECT_EQ(rotated_bit_a8h1[H1], square_bit(35));
  EXPECT_EQ(rotated_bit_a8h1[B8], square_bit(36));
  EXPECT_EQ(rotated_bit_a1h8[H1], square_bit(0));
  EXPECT_EQ(rotated_bit_a1h8[G1], square_bit(1));
  EXPECT_EQ(rotated_bit_a1h8[H2], square_bit(2));
  EXPECT_EQ(rotated_bit_a1h8[A2], square_bit(36));
  EXPECT_EQ(rotated_bit_a1h8[A8], square_bit(63));
  // Each layout is a permutation of the 64 bits.
  for (const SquareTable* t : {&rotated_bit_r90, &rotated_bit_a8h1, &rotated_bit_a1h8}) {
    Bitboard all = 0;
    for (Square s = 0; s < 64; ++s) all |= (*t)[s];
    // With one bit per square, 64 squares fill the word only if no two share a bit.
    EXPECT_EQ(all, ~Bitboard{0});
  }
}

TEST(ShiftTables, DiagonalShifts) {
  // A shift is the diagonal's first bit plus 1, which skips the end square: the long diagonal
  // starts at bit 28 and has shift 29. Diagonals of one or two squares have no inner squares and
  // use 0.
  const int by_diagonal[15] = {0, 0, 4, 7, 11, 16, 22, 29, 37, 44, 50, 55, 59, 0, 0};
  for (Square s = 0; s < 64; ++s) {
    EXPECT_EQ(shift_rank[s], 8 * rank_of(s) + 1);
    EXPECT_EQ(shift_file[s], 8 * file_of(s) + 1);
    EXPECT_EQ(shift_a8h1[s], by_diagonal[rank_of(s) + file_of(s)]);
    EXPECT_EQ(shift_a1h8[s], by_diagonal[7 - file_of(s) + rank_of(s)]);
  }
}

// Fills the four occupancy boards in step, since a slider lookup reads lines from the rotated
// copies. No men are placed, so the result suits occupancy lookups and not move generation.
Position position_with_occupancy(Bitboard occupied) {
  Position pos{};
  for (Bitboard b = occupied; b;) {
    const Square s = pop_lsb(b);
    pos.occupied |= square_bit(s);
    pos.occupied_r90 |= rotated_bit_r90[s];
    pos.occupied_a8h1 |= rotated_bit_a8h1[s];
    pos.occupied_a1h8 |= rotated_bit_a1h8[s];
  }
  return pos;
}

TEST(SliderLookups, EqualRayWalkOnRandomOccupancies) {
  // The fixed seed gives the same boards on every run, so a reported square and occupancy can be
  // reproduced.
  std::mt19937_64 rng(12345);
  for (int trial = 0; trial < 4000; ++trial) {
    // Sparse and dense boards alike.
    Bitboard occ = rng();
    // Each further AND halves the density, giving about 32, 16 or 8 occupied squares.
    if (trial % 3 == 1) occ &= rng();
    if (trial % 3 == 2) occ &= rng() & rng();
    const Position pos = position_with_occupancy(occ);
    for (Square s = 0; s < 64; ++s) {
      ASSERT_EQ(rook_attacks(s, pos), oracle::ray_walk(s, oracle::STRAIGHT_STEPS, occ)) << s << " " << occ;
      ASSERT_EQ(bishop_attacks(s, pos), oracle::ray_walk(s, oracle::DIAGONAL_STEPS, occ)) << s << " " << occ;
    }
  }
}

TEST(SliderLookups, EmptyBoardAndBlockedRays) {
  const Position empty{};
  EXPECT_EQ(popcount(rook_attacks(A1, empty)), 14);
  EXPECT_EQ(bishop_attacks(A1, empty), squares({B2, C3, D4, E5, F6, G7, H8}));
  EXPECT_EQ(bishop_attacks(A2, empty), squares({B1, B3, C4, D5, E6, F7, G8}));
  EXPECT_EQ(bishop_attacks(H8, empty), squares({A1, B2, C3, D4, E5, F6, G7}));
  EXPECT_EQ(popcount(queen_attacks(D4, empty)), 27);
  // The first blocker on a ray is included whatever its colour, and nothing behind it is.
  EXPECT_EQ(rook_attacks(A1, position_with_occupancy(squares({C1, A3}))), squares({B1, C1, A2, A3}));
  // A man on the last square of a ray changes nothing, which is why the shifts can leave the end
  // squares out.
  EXPECT_EQ(rook_attacks(A1, position_with_occupancy(squares({H1}))), rook_attacks(A1, empty));
  EXPECT_NE(rook_attacks(A1, position_with_occupancy(squares({G1}))), rook_attacks(A1, empty));
  // The diagonal g8 to h7 has shift 0, so the low bits of the a8h1 layout, where a1, a2 and b1
  // lie, come into its lookup. Men there must not change the answer.
  const Position corner = position_with_occupancy(squares({A1, A2, B1, A3, B2, C1, F7}));
  EXPECT_EQ(bishop_attacks(G8, corner), squares({H7, F7}));
}

TEST(LeaperTables, TargetsAtKnightAndKingDistances) {
  EXPECT_EQ(knight_attacks[A1], squares({B3, C2}));
  EXPECT_EQ(king_attacks[E1], squares({D1, F1, D2, E2, F2}));
  EXPECT_EQ(pawn_attacks[WHITE][A2], squares({B3}));
  EXPECT_EQ(pawn_attacks[BLACK][H7], squares({G6}));
  EXPECT_EQ(pawn_attacks[WHITE][E1], squares({D2, F2}));
  EXPECT_EQ(pawn_attacks[WHITE][E8], 0u);
  EXPECT_EQ(pawn_attacks[BLACK][E1], 0u);
  EXPECT_EQ(north_span[E2], squares({E3, E4, E5, E6, E7, E8}));
  EXPECT_EQ(south_span[E2], squares({E1}));
  // Leapers against their steps, counted by distance: a knight's target lies
  // at squared distance 5, a king's at 1 or 2.
  for (Square s = 0; s < 64; ++s)
    for (Square t = 0; t < 64; ++t) {
      // Distances also catch wrapping round the board edge: h4 and a5 are neighbours by index but
      // lie at squared distance 49 + 1 = 50.
      const int df = file_of(t) - file_of(s), dr = rank_of(t) - rank_of(s);
      const int d2 = df * df + dr * dr;
      EXPECT_EQ((knight_attacks[s] >> t) & 1, d2 == 5 ? 1u : 0u);
      EXPECT_EQ((king_attacks[s] >> t) & 1, (d2 == 1 || d2 == 2) ? 1u : 0u);
    }
}

// The first index is the side that made the double step: after e2-e4 the capturing black pawns
// stand on d4 and f4. The edge files have a single neighbour.
TEST(EpCapturerMasks, NeighbouringFilesOnly) {
  EXPECT_EQ(ep_capturer_masks[WHITE][0], squares({B4}));
  EXPECT_EQ(ep_capturer_masks[WHITE][4], squares({D4, F4}));
  EXPECT_EQ(ep_capturer_masks[WHITE][7], squares({G4}));
  EXPECT_EQ(ep_capturer_masks[BLACK][0], squares({B5}));
  EXPECT_EQ(ep_capturer_masks[BLACK][3], squares({C5, E5}));
  EXPECT_EQ(ep_capturer_masks[BLACK][7], squares({G5}));
}

}  // namespace
