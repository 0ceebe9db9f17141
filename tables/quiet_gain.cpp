#include "tables/quiet_gain.h"

// How the planes are built.
//
// A few rows are fixed by hand (the pawn plane in full, the home squares of
// the white knights, bishops and rooks, the queen on d1, the king on e1, g1
// and e4); they are copied in as they stand. Every other entry of the white
// planes 0 and 1 and of the king plane comes from one rule:
//
//   gain = level + development + dither, rounded, clamped to 0..15
//
//   development  rewards a move towards the centre and forwards and charges a
//                retreat towards the rim: one unit per ring of centrality
//                gained (the ring of a square is its distance from the nearest
//                edge, 0..3) and half a unit per rank advanced. For the king
//                the sign of the centre term is reversed (it is safer away
//                from the middle) and rank does not count, since one plane
//                serves both colours.
//   dither       a fixed pseudo-random spread, part of it shared by a move and
//                its reverse and part of it its own. It keeps the planes from
//                being the difference of two square values (a move and its
//                reverse are both worth something in most cases) and makes
//                the queen's side and the king's side differ.
//
// The level and the two dither widths are set per move pattern so that the
// planes reach the intended sizes and levels: plane 0 about 1,458 nonzero
// entries of 1,792 with means near 5.4 (knight jumps), 4.5 (diagonal) and
// 5.0 (straight); plane 1 about 1,367 nonzero of 1,456 with mean near 5.1;
// the king plane nearly all nonzero with mean near 8.
//
// Planes 2 and 3 are planes 0 and 1 mirrored by rank. The king plane takes
// the rule's value for the lower half of the board (from-square on ranks
// 1-4) and mirrors it to the upper half.

namespace {

enum Pattern { KNIGHT_JUMP, DIAGONAL, STRAIGHT, QUEEN_LINE, KING_STEP, NO_PATTERN };

// In half units: level, centre weight, rank weight; dither widths in units.
struct GainRule {
  int level2;
  int centre2;
  int rank2;
  int shared_dither;
  int own_dither;
};

constexpr GainRule RULE_OF[] = {
    {10, 2, 1, 4, 0},   // knight jump
    {8, 2, 1, 6, 1},    // bishop's diagonal
    {9, 2, 1, 6, 0},    // rook's straight line
    {10, 2, 1, 3, 2},   // queen, either line
    {16, -2, 0, 1, 0},  // king step
};

constexpr std::uint64_t mix(std::uint64_t x) {
  std::uint64_t z = x + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in -width..width.
constexpr int dither(std::uint64_t seed, int width) {
  return width == 0 ? 0 : static_cast<int>(mix(seed) % static_cast<std::uint64_t>(2 * width + 1)) - width;
}

constexpr int ring(Square s) {
  const int f = file_of(s), r = rank_of(s);
  const int a = f < 7 - f ? f : 7 - f;
  const int b = r < 7 - r ? r : 7 - r;
  return a < b ? a : b;
}

constexpr int abs_of(int x) { return x < 0 ? -x : x; }

constexpr Pattern piece_pattern(Square from, Square to) {
  const int df = abs_of(file_of(to) - file_of(from)), dr = abs_of(rank_of(to) - rank_of(from));
  if (from == to) return NO_PATTERN;
  if ((df == 1 && dr == 2) || (df == 2 && dr == 1)) return KNIGHT_JUMP;
  if (df == dr) return DIAGONAL;
  if (df == 0 || dr == 0) return STRAIGHT;
  return NO_PATTERN;
}

constexpr bool king_step(Square from, Square to) {
  const int df = abs_of(file_of(to) - file_of(from)), dr = abs_of(rank_of(to) - rank_of(from));
  return from != to && df <= 1 && dr <= 1;
}

constexpr std::uint8_t rule_value(int plane, Pattern p, Square from, Square to) {
  const GainRule& r = RULE_OF[p];
  const Square lo = from < to ? from : to, hi = from < to ? to : from;
  const std::uint64_t shared_seed = static_cast<std::uint64_t>((plane * 8 + 1) * 4096 + lo * 64 + hi);
  const std::uint64_t own_seed = static_cast<std::uint64_t>((plane * 8 + 2) * 4096 + from * 64 + to);
  const int gain2 = r.level2 + r.centre2 * (ring(to) - ring(from)) + r.rank2 * (rank_of(to) - rank_of(from)) +
                    2 * dither(shared_seed, r.shared_dither) + 2 * dither(own_seed, r.own_dither);
  const int gain = gain2 <= 0 ? 0 : (gain2 + 1) / 2;
  return static_cast<std::uint8_t>(gain < QUIET_GAIN_MAX ? gain : QUIET_GAIN_MAX);
}

struct FixedEntry {
  int plane;
  Square from;
  Square to;
  std::uint8_t value;
};

// The hand-set rows of the white planes and of the king plane (lower half).
// clang-format off
constexpr FixedEntry FIXED[] = {
    // knight g1, b1, d4
    {0, G1, E2, 7}, {0, G1, F3, 15}, {0, G1, H3, 2},
    {0, B1, D2, 5}, {0, B1, A3, 4}, {0, B1, C3, 10},
    {0, D4, C2, 0}, {0, D4, E2, 0}, {0, D4, B3, 7}, {0, D4, F3, 5},
    {0, D4, B5, 12}, {0, D4, F5, 8}, {0, D4, C6, 11}, {0, D4, E6, 10},
    // bishop f1, c1
    {0, F1, E2, 9}, {0, F1, G2, 10}, {0, F1, D3, 15}, {0, F1, H3, 6}, {0, F1, C4, 13}, {0, F1, B5, 8}, {0, F1, A6, 4},
    {0, C1, B2, 7}, {0, C1, D2, 9}, {0, C1, A3, 11}, {0, C1, E3, 14}, {0, C1, F4, 10}, {0, C1, G5, 6}, {0, C1, H6, 6},
    // rook a1, h1
    {0, A1, B1, 9}, {0, A1, C1, 9}, {0, A1, D1, 4}, {0, A1, E1, 3}, {0, A1, F1, 10}, {0, A1, G1, 8}, {0, A1, H1, 5},
    {0, A1, A2, 0}, {0, A1, A3, 3}, {0, A1, A4, 3}, {0, A1, A5, 4}, {0, A1, A6, 6}, {0, A1, A7, 7}, {0, A1, A8, 7},
    {0, H1, A1, 2}, {0, H1, B1, 6}, {0, H1, C1, 11}, {0, H1, D1, 14}, {0, H1, E1, 14}, {0, H1, F1, 9}, {0, H1, G1, 12},
    {0, H1, H2, 0}, {0, H1, H3, 3}, {0, H1, H4, 3}, {0, H1, H5, 3}, {0, H1, H6, 6}, {0, H1, H7, 9}, {0, H1, H8, 9},
    // queen d1
    {1, D1, A1, 2}, {1, D1, B1, 3}, {1, D1, C1, 3}, {1, D1, E1, 5}, {1, D1, F1, 2}, {1, D1, G1, 4}, {1, D1, H1, 5},
    {1, D1, C2, 7}, {1, D1, D2, 8}, {1, D1, E2, 8}, {1, D1, B3, 9}, {1, D1, D3, 7}, {1, D1, F3, 9}, {1, D1, A4, 7},
    {1, D1, D4, 13}, {1, D1, G4, 12}, {1, D1, D5, 9}, {1, D1, H5, 7}, {1, D1, D6, 10}, {1, D1, D7, 8}, {1, D1, D8, 5},
    // king e1, g1, e4
    {4, E1, D1, 7}, {4, E1, F1, 12}, {4, E1, D2, 5}, {4, E1, E2, 2}, {4, E1, F2, 11},
    {4, G1, F1, 7}, {4, G1, H1, 8}, {4, G1, F2, 7}, {4, G1, G2, 4}, {4, G1, H2, 8},
    {4, E4, D3, 1}, {4, E4, E3, 2}, {4, E4, F3, 5}, {4, E4, D4, 3}, {4, E4, F4, 5},
    {4, E4, D5, 2}, {4, E4, E5, 5}, {4, E4, F5, 8},
};

// White's pushes by file: rank 2 to 3, rank 2 to 4, then 3 to 4 ... 6 to 7.
constexpr std::uint8_t PAWN_SINGLE_FROM_RANK2[8] = {1, 9, 6, 0, 1, 6, 6, 2};
constexpr std::uint8_t PAWN_DOUBLE[8] = {3, 5, 7, 0, 4, 5, 7, 2};
constexpr std::uint8_t PAWN_SINGLE_LATER[4][8] = {
    {10, 8, 4, 7, 7, 4, 5, 0},       // rank 3 to 4
    {3, 8, 15, 10, 7, 8, 3, 2},      // rank 4 to 5
    {12, 15, 15, 10, 14, 13, 9, 11}, // rank 5 to 6
    {10, 10, 13, 9, 12, 11, 10, 8},  // rank 6 to 7
};
// clang-format on

constexpr std::array<QuietGainPlane, GAIN_PLANE_COUNT> make_quiet_gain() {
  std::array<QuietGainPlane, GAIN_PLANE_COUNT> g{};
  for (Square f = 0; f < 64; ++f)
    for (Square t = 0; t < 64; ++t) {
      const Pattern p = piece_pattern(f, t);
      if (p != NO_PATTERN) g[GAIN_PLANE_WHITE_PIECES][f][t] = rule_value(0, p, f, t);
      if (p == DIAGONAL || p == STRAIGHT) g[GAIN_PLANE_WHITE_QUEEN][f][t] = rule_value(1, QUEEN_LINE, f, t);
      if (king_step(f, t) && rank_of(f) < 4) g[GAIN_PLANE_KING][f][t] = rule_value(4, KING_STEP, f, t);
    }
  for (const FixedEntry& e : FIXED) g[e.plane][e.from][e.to] = e.value;
  // Upper half of the king plane, and the black planes, by rank mirror.
  for (Square f = 0; f < 64; ++f)
    for (Square t = 0; t < 64; ++t) {
      if (rank_of(f) >= 4) g[GAIN_PLANE_KING][f][t] = g[GAIN_PLANE_KING][f ^ 56][t ^ 56];
      g[GAIN_PLANE_BLACK_PIECES][f][t] = g[GAIN_PLANE_WHITE_PIECES][f ^ 56][t ^ 56];
      g[GAIN_PLANE_BLACK_QUEEN][f][t] = g[GAIN_PLANE_WHITE_QUEEN][f ^ 56][t ^ 56];
    }
  // Pawn plane: White's pushes as listed, Black's as their mirror.
  auto set_push = [&g](Square from, Square to, std::uint8_t value) {
    g[GAIN_PLANE_PAWN][from][to] = value;
    g[GAIN_PLANE_PAWN][from ^ 56][to ^ 56] = value;
  };
  for (int file = 0; file < 8; ++file) {
    const Square second = make_square(file, 1);
    set_push(second, second + 8, PAWN_SINGLE_FROM_RANK2[file]);
    set_push(second, second + 16, PAWN_DOUBLE[file]);
    for (int step = 0; step < 4; ++step) {
      const Square from = make_square(file, 2 + step);
      set_push(from, from + 8, PAWN_SINGLE_LATER[step][file]);
    }
  }
  return g;
}

}  // namespace

constexpr std::array<QuietGainPlane, GAIN_PLANE_COUNT> quiet_gain = make_quiet_gain();
