/*
 * Builds the piece-square table at compile time as the sum of a file value, a rank value and, in
 * the opening only, an extra for a few squares. The rules are written for White. Each result is
 * stored twice: as it stands for the white man, and negated on the rank-mirrored square for the
 * black one.
 */
#include "tables/psq.h"

namespace {

// value = F[file] + R[rank] + extra, per kind and phase.
struct PsqRule {
  int file[8];
  int rank[8];
};

constexpr PsqRule OPENING[6] = {
    {{-543, -181, 0, 181, 181, 0, -181, -543}, {0, 0, 0, 0, 0, 0, 0, 0}},                         // pawn
    {{-1388, -694, 0, 347, 347, 0, -694, -1388}, {-2104, -1052, 0, 705, 1063, 1074, 22, -1030}},  // knight
    {{-441, -147, 0, 147, 147, 0, -147, -441}, {-692, -147, 0, 147, 147, 0, -147, -441}},         // bishop
    {{-208, -104, 0, 104, 104, 0, -104, -208}, {0, 0, 0, 0, 0, 0, 0, 0}},                         // rook
    {{-294, -98, 0, 98, 98, 0, -98, -294}, {-495, -98, 0, 98, 98, 0, -98, -294}},                 // queen
    {{1407, 1876, 938, 0, 0, 938, 1876, 1407}, {0, 0, 0, 0, 0, 0, 0, 0}},                         // king
};

constexpr PsqRule ENDGAME[6] = {
    {{291, 97, 0, -97, -97, 0, 97, 291}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {{-224, -112, 0, 56, 56, 0, -112, -224}, {-224, -112, 0, 56, 56, 0, -112, -224}},
    {{-147, -49, 0, 49, 49, 0, -49, -147}, {-147, -49, 0, 49, 49, 0, -49, -147}},
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {{-324, -108, 0, 108, 108, 0, -108, -324}, {-324, -108, 0, 108, 108, 0, -108, -324}},
    {{-1203, -401, 0, 401, 401, 0, -401, -1203}, {-1203, -401, 0, 401, 401, 0, -401, -1203}},
};

// Squares are seen from White's side here; through the mirroring in make_psq a black knight is
// charged on a1 and h1 instead.
constexpr int opening_extra(PieceType t, Square s) {
  const int f = file_of(s), r = rank_of(s);
  if (t == PAWN && (s == D5 || s == E5)) return 74;       // central pawns
  if (t == KNIGHT && (s == A8 || s == H8)) return -3200;  // knights that cannot get out
  if (t == BISHOP && (f == r || f + r == 7)) return 378;  // the two long diagonals
  return 0;
}

constexpr std::array<std::array<PsqValue, 64>, 12> make_psq() {
  std::array<std::array<PsqValue, 64>, 12> table{};
  for (PieceType t = PAWN; t <= KING; ++t)
    for (Square s = 0; s < 64; ++s) {
      const int f = file_of(s), r = rank_of(s);
      // A knight on a8 gets -1388 - 1030 - 3200 = -5618, which fits the 16-bit field.
      const int open = OPENING[t - 1].file[f] + OPENING[t - 1].rank[r] + opening_extra(t, s);
      const int end = ENDGAME[t - 1].file[f] + ENDGAME[t - 1].rank[r];
      table[make_piece(t, WHITE) - 2][s] = {static_cast<std::int16_t>(open), static_cast<std::int16_t>(end)};
      // s ^ 56 flips the rank and keeps the file: a white pawn on e5 scores 181 + 0 + 74 = 255 in
      // the opening, so a black pawn on e4 holds -255.
      table[make_piece(t, BLACK) - 2][s ^ 56] = {static_cast<std::int16_t>(-open), static_cast<std::int16_t>(-end)};
    }
  return table;
}

}  // namespace

constexpr std::array<std::array<PsqValue, 64>, 12> psq_values = make_psq();
