/*
 * Precomputes the lookup tables of the evaluation as compile-time constants, so no start-up call
 * is needed before they are read. Literal values stand only in the king attack scale and the
 * passed-pawn terms; loops over files, masks, phases or squares fill the rest. One distance helper
 * serves both the king-distance table and the square rule, so the two agree.
 */
#include "tables/eval_tables.h"

namespace {

constexpr int distance(Square a, Square b) {
  const int df = file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a);
  const int dr = rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a);
  return df > dr ? df : dr;
}

// Squares of the given ranks on files f-1, f, f+1, without the pawn's own
// file for a rook pawn (the defending king holds the corner there).
constexpr Bitboard key_squares(int file, int rank_a, int rank_b) {
  Bitboard b = 0;
  for (int f = file - 1; f <= file + 1; ++f) {
    if (f < 0 || f > 7) continue;
    if ((file == 0 || file == 7) && f == file) continue;
    b |= square_bit(make_square(f, rank_a)) | square_bit(make_square(f, rank_b));
  }
  return b;
}

}  // namespace

constexpr std::array<Bitboard, 8> file_masks = [] {
  std::array<Bitboard, 8> t{};
  for (int f = 0; f < 8; ++f) t[f] = FILE_A << f;
  return t;
}();

constexpr std::array<std::int32_t, 256> first_file_table = [] {
  std::array<std::int32_t, 256> t{};
  // Starts at 1 because countr_zero of 0 would give 32; entry 0 keeps the zero of the initialiser.
  // Mask 40 (bits 3 and 5) gives 3.
  for (int mask = 1; mask < 256; ++mask) t[mask] = std::countr_zero(static_cast<unsigned>(mask));
  return t;
}();

constexpr std::array<std::uint8_t, 64> king_zone_by_square = [] {
  std::array<std::uint8_t, 64> t{};
  for (Square s = 0; s < 64; ++s) t[s] = file_of(s) <= 2 ? 0 : file_of(s) <= 4 ? 1 : 2;
  return t;
}();

constexpr std::array<std::int32_t, 16> king_attack_scale = {0,   -1,  37,  71,  100, 100, 100, 100,
                                                            100, 100, 100, 100, 100, 100, 100, 100};

constexpr std::array<PhaseWeight, PHASE_MAX + 1> phase_weights = [] {
  std::array<PhaseWeight, PHASE_MAX + 1> t{};
  // The two weights sum to 256 at every phase: p = 16 gives 192 and 64.
  for (int p = 0; p <= PHASE_MAX; ++p) t[p] = {256 - 4 * p, 4 * p};
  return t;
}();

constexpr std::array<std::array<std::uint8_t, 64>, 64> king_distance = [] {
  std::array<std::array<std::uint8_t, 64>, 64> t{};
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) t[a][b] = static_cast<std::uint8_t>(distance(a, b));
  return t;
}();

// The rows must stay in the order of PassedPawnRow, which indexes them.
constexpr std::array<std::array<std::int32_t, 8>, PASSED_ROWS> passed_pawn_table = {{
    {0, 0, 0, 489, 1450, 2900, 4821, 4821},
    {146, 146, 146, 336, 709, 1273, 2020, 2020},
    {0, 0, 0, 26, 78, 157, 262, 262},
    {0, 0, 0, 133, 394, 788, 1311, 1311},
    {0, 0, 0, 101, 300, 601, 1000, 1000},
    {0, 0, 0, 66, 195, 391, 650, 650},
    {0, 0, 0, 131, 389, 779, 1295, 1295},
}};

constexpr std::array<std::array<std::array<Bitboard, 2>, 64>, 2> square_rule_masks = [] {
  std::array<std::array<std::array<Bitboard, 2>, 64>, 2> t{};
  for (Square s = 0; s < 64; ++s) {
    const int r = rank_of(s);
    // No pawn stands on the first or last rank, so those entries stay empty.
    if (r < 1 || r > 6) continue;
    // Moves the pawn needs to queen, counting the double step from its
    // starting rank.
    const int white_moves = r == 1 ? 5 : 7 - r;
    const int black_moves = r == 6 ? 5 : r;
    const Square white_queening = make_square(file_of(s), 7);
    const Square black_queening = make_square(file_of(s), 0);
    for (Colour side : {WHITE, BLACK}) {
      // The defending king gains a tempo when it moves first.
      const int white_limit = white_moves + (side == BLACK ? 1 : 0);
      const int black_limit = black_moves + (side == WHITE ? 1 : 0);
      for (Square k = 0; k < 64; ++k) {
        // A white pawn on a5 needs 3 moves. With White to move, a king on e8, at distance 4 from
        // a8, is too far and gets its bit; with Black to move the limit is 4 and the bit stays
        // clear.
        if (distance(k, white_queening) > white_limit) t[WHITE][s][side] |= square_bit(k);
        if (distance(k, black_queening) > black_limit) t[BLACK][s][side] |= square_bit(k);
      }
    }
  }
  return t;
}();

constexpr std::array<std::array<Bitboard, 64>, 2> key_square_masks = [] {
  std::array<std::array<Bitboard, 64>, 2> t{};
  for (Square s = 0; s < 64; ++s) {
    const int f = file_of(s), r = rank_of(s);
    // Giving the same rank twice just sets the same bits again. A pawn on e5 gets d7, e7 and f7,
    // one on e6 also d8, e8 and f8; pawns farther back have none.
    if (r == 4) t[WHITE][s] = key_squares(f, 6, 6);
    if (r >= 5) t[WHITE][s] = key_squares(f, 6, 7);
    if (r == 3) t[BLACK][s] = key_squares(f, 1, 1);
    if (r <= 2) t[BLACK][s] = key_squares(f, 1, 0);
  }
  return t;
}();
