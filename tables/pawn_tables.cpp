/*
 * Computes the pawn-structure lookups at compile time. File and rank helpers are combined into a
 * mask for each square and mask kind, and the shelter tables are filled by scoring all 4096
 * patterns of three files by four ranks, so that an index replaces a scan of the pawns. The passer
 * and scale values are plain constants.
 */
#include "tables/pawn_tables.h"

namespace {

constexpr Bitboard adjacent_files(int file) {
  Bitboard b = 0;
  if (file > 0) b |= file_bits(file - 1);
  if (file < 7) b |= file_bits(file + 1);
  return b;
}

// Ranks lo..hi inclusive; empty when lo > hi.
constexpr Bitboard ranks_between(int lo, int hi) {
  Bitboard b = 0;
  // The clamping lets callers pass ranks off the board: r + 1 = 8 or r - 1 = -1 gives an empty
  // set, so the spans need no edge test.
  for (int r = lo < 0 ? 0 : lo; r <= hi && r <= 7; ++r) b |= rank_bits(r);
  return b;
}

// The adjacent-file squares exactly `offset` ranks from s (up when positive).
constexpr Bitboard adjacent_at(Square s, int offset) {
  const int r = rank_of(s) + offset;
  return r >= 0 && r <= 7 ? adjacent_files(file_of(s)) & rank_bits(r) : 0;
}

// Shelter deductions by the nearest own pawn's relative rank (2..5) on an
// outer file of the zone (twice that on the middle file), and the storm
// values of the nearest enemy pawn.
constexpr std::int32_t SHELTER_FULL = 4484;
constexpr std::int32_t SHELTER_ALL_ON_SECOND = 794;
constexpr std::int32_t SHELTER_OUTER[4] = {1121, 907, 372, 206};
constexpr std::int32_t STORM[4] = {0, 2334, 653, 310};

}  // namespace

constexpr std::array<std::array<Bitboard, 64>, PAWN_MASK_KINDS> pawn_structure_masks = [] {
  std::array<std::array<Bitboard, 64>, PAWN_MASK_KINDS> t{};
  for (Square s = 0; s < 64; ++s) {
    const int f = file_of(s), r = rank_of(s);
    const Bitboard three_files = adjacent_files(f) | file_bits(f);
    t[PAWN_MASK_FILE][s] = file_bits(f) & ~square_bit(s);
    t[PAWN_MASK_ADJACENT][s] = adjacent_files(f);
    t[PAWN_MASK_ADJACENT_BELOW][s] = adjacent_files(f) & ranks_between(0, r);
    t[PAWN_MASK_ADJACENT_ABOVE][s] = adjacent_files(f) & ranks_between(r, 7);
    t[PAWN_MASK_TWO_UP][s] = adjacent_at(s, 2);
    t[PAWN_MASK_TWO_DOWN][s] = adjacent_at(s, -2);
    t[PAWN_MASK_THREE_UP][s] = adjacent_at(s, 3);
    t[PAWN_MASK_THREE_DOWN][s] = adjacent_at(s, -3);
    t[PAWN_MASK_FRONT_SPAN][s] = three_files & ranks_between(r + 1, 7);
    t[PAWN_MASK_REAR_SPAN][s] = three_files & ranks_between(0, r - 1);
  }
  return t;
}();

constexpr std::array<std::int32_t, 8> candidate_passer_opening = {0, 0, 0, 382, 1131, 2263, 3763, 3763};
constexpr std::array<std::int32_t, 8> candidate_passer_endgame = {18, 18, 18, 181, 501, 985, 1626, 1626};

// Own pawns lower the score from SHELTER_FULL, so an empty pattern keeps all 4484. Pattern 35 has
// pawns at relative rank 2 on files 0 and 1 and at rank 3 on file 2: own is 4484 - 1121 - 2 * 1121
// - 907 = 214, enemy is 0 + 0 + 2334.
constexpr std::array<std::array<std::int16_t, SHELTER_PATTERNS>, 2> shelter_tables = [] {
  std::array<std::array<std::int16_t, SHELTER_PATTERNS>, 2> t{};
  for (int pattern = 0; pattern < SHELTER_PATTERNS; ++pattern) {
    std::int32_t own = SHELTER_FULL, enemy = 0;
    bool all_on_second = true;
    for (int j = 0; j < 3; ++j) {
      int nearest = -1;
      // Runs downward so that the lowest rank with a pawn is the one left in nearest; -1 means the
      // file has none.
      for (int k = 3; k >= 0; --k)
        if (pattern >> (3 * k + j) & 1) nearest = k;
      if (nearest != 0) all_on_second = false;
      if (nearest < 0) continue;
      own -= SHELTER_OUTER[nearest] * (j == 1 ? 2 : 1);
      enemy += STORM[nearest];
    }
    // With all three files on the second rank the deductions add up to exactly 4484 and would
    // leave 0; the constant replaces that.
    t[0][pattern] = static_cast<std::int16_t>(all_on_second ? SHELTER_ALL_ON_SECOND : own);
    t[1][pattern] = static_cast<std::int16_t>(enemy);
  }
  return t;
}();

// Three pawns at file span 4 give 80, a factor of 80 / 256.
constexpr std::array<std::array<std::uint8_t, 8>, PAWN_SCALE_ROWS> PAWN_SCALE_TABLE = {{
    {208, 208, 208, 208, 208, 208, 208, 208},
    {160, 160, 160, 160, 160, 160, 160, 160},
    {160, 128, 120, 112, 104, 96, 88, 80},
    {160, 128, 96, 88, 80, 72, 64, 56},
    {160, 128, 96, 64, 52, 40, 28, 16},
    {160, 128, 96, 64, 0, 0, 0, 0},
    {160, 128, 96, 64, 0, 0, 0, 0},
    {160, 128, 96, 64, 0, 0, 0, 0},
    {160, 128, 96, 64, 0, 0, 0, 0},
}};
