/*
 * Checks the table of gains for quiet moves, indexed by plane, from-square and to-square, and the
 * generator that lists quiet moves by it. The table tests compare hand-set rows, then ranges,
 * mirrors and statistics, and rest on the pattern helpers, which decide which from-to pairs a
 * plane may fill. The generator tests first use exact lists read through gain_list, then a
 * brute-force list built independently for every corpus position. All generator tests share the
 * global position and the history tables. A test that changes history puts it back at rest,
 * because the order of Black's king moves depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "move_oracles.h"
#include "position/gain_moves.h"
#include "position/history.h"
#include "tables/quiet_gain.h"

using namespace oracle;

namespace {

// ------------------------------------------------------------------ the table

enum Pattern { NONE, KNIGHT_JUMP, DIAGONAL, STRAIGHT, KING_STEP, WHITE_PUSH, BLACK_PUSH };

// Geometry on an empty board, without blockers. The equality test has to come first: with f == t
// both distances are 0 and the pair would pass as a diagonal. A product of 2 is reached just by
// distances 1 and 2, the knight's jump.
Pattern piece_pattern(Square f, Square t) {
  const int df = std::abs(file_of(t) - file_of(f)), dr = std::abs(rank_of(t) - rank_of(f));
  if (f == t) return NONE;
  if (df * dr == 2) return KNIGHT_JUMP;
  if (df == dr) return DIAGONAL;
  if (df == 0 || dr == 0) return STRAIGHT;
  return NONE;
}

// Adjacent squares in any direction. The test f != t is needed because a distance of 0 passes both
// limits.
bool is_king_step(Square f, Square t) {
  return f != t && std::abs(file_of(t) - file_of(f)) <= 1 && std::abs(rank_of(t) - rank_of(f)) <= 1;
}

// Single pushes from the pawn's second to its sixth rank and double pushes
// from its second rank, of either colour.
bool is_push(Square f, Square t) {
  // Ranks count from 0, so White's single pushes start on ranks 1 to 5 and Black's on 6 down to 2.
  // The step onto the last rank is left out, since a promotion has no entry in the table. Each
  // file has six pushes per colour.
  if (file_of(f) != file_of(t)) return false;
  const int r = rank_of(f), d = rank_of(t) - r;
  return (d == 1 && r >= 1 && r <= 5) || (d == 2 && r == 1) || (d == -1 && r >= 2 && r <= 6) || (d == -2 && r == 6);
}

// The default branch stands for the pawn plane, so a new plane needs its own case here or it will
// be checked as pawn pushes.
bool in_pattern(int plane, Square f, Square t) {
  switch (plane) {
    case GAIN_PLANE_WHITE_PIECES:
    case GAIN_PLANE_BLACK_PIECES: return piece_pattern(f, t) != NONE;
    case GAIN_PLANE_WHITE_QUEEN:
    case GAIN_PLANE_BLACK_QUEEN: return piece_pattern(f, t) == DIAGONAL || piece_pattern(f, t) == STRAIGHT;
    case GAIN_PLANE_KING: return is_king_step(f, t);
    default: return is_push(f, t);
  }
}

// One from-square of one plane with its expected values. Entries alternate target and value, and
// targets worth 0 must be listed too, because the test also compares the number of entries.
struct GivenRow {
  int plane;
  const char* from;
  const char* entries;  // "e2 7 f3 15 ..."
};

const GivenRow GIVEN_ROWS[] = {
    {0, "g1", "e2 7 f3 15 h3 2"},
    {0, "b1", "d2 5 a3 4 c3 10"},
    {0, "d4", "c2 0 e2 0 b3 7 f3 5 b5 12 f5 8 c6 11 e6 10"},
    {0, "f1", "e2 9 g2 10 d3 15 h3 6 c4 13 b5 8 a6 4"},
    {0, "c1", "b2 7 d2 9 a3 11 e3 14 f4 10 g5 6 h6 6"},
    {0, "a1", "b1 9 c1 9 d1 4 e1 3 f1 10 g1 8 h1 5 a2 0 a3 3 a4 3 a5 4 a6 6 a7 7 a8 7"},
    {0, "h1", "a1 2 b1 6 c1 11 d1 14 e1 14 f1 9 g1 12 h2 0 h3 3 h4 3 h5 3 h6 6 h7 9 h8 9"},
    {1, "d1",
     "a1 2 b1 3 c1 3 e1 5 f1 2 g1 4 h1 5 c2 7 d2 8 e2 8 b3 9 d3 7 f3 9 a4 7 d4 13 g4 12 d5 9 h5 7 d6 10 d7 8 d8 5"},
    {4, "e1", "d1 7 f1 12 d2 5 e2 2 f2 11"},
    {4, "g1", "f1 7 h1 8 f2 7 g2 4 h2 8"},
    {4, "e4", "d3 1 e3 2 f3 5 d4 3 f4 5 d5 2 e5 5 f5 8"},
};

// White's pushes by file: 2-3, 2-4, 3-4, 4-5, 5-6, 6-7.
const int PAWN_ROWS[6][8] = {
    {1, 9, 6, 0, 1, 6, 6, 2},   {3, 5, 7, 0, 4, 5, 7, 2},        {10, 8, 4, 7, 7, 4, 5, 0},
    {3, 8, 15, 10, 7, 8, 3, 2}, {12, 15, 15, 10, 14, 13, 9, 11}, {10, 10, 13, 9, 12, 11, 10, 8},
};

// Each row is checked twice: its values against the table, then its length against the geometry,
// so that a target forgotten in a row shows up as well.
TEST(QuietGainTable, HoldsTheHandSetRows) {
  for (const GivenRow& row : GIVEN_ROWS) {
    std::istringstream in(row.entries);
    std::string to;
    int value, count = 0;
    const Square from = square_of(row.from);
    while (in >> to >> value) {
      EXPECT_EQ(quiet_gain[row.plane][from][square_of(to.c_str())], value) << row.plane << " " << row.from << to;
      ++count;
    }
    // A row lists every pattern square of its man (plane 0 holds three
    // patterns: the man's is that of the row's first entry).
    const Pattern first = piece_pattern(from, square_of(row.entries));
    // For g1 on plane 0 the first entry, e2, is a knight's jump, so e2, f3 and h3 are counted and
    // the row needs three entries. Without the filter on the first pattern, g1's diagonals and
    // straight lines would be counted too.
    int pattern_squares = 0;
    for (Square t = 0; t < 64; ++t)
      pattern_squares += in_pattern(row.plane, from, t) && (row.plane != 0 || piece_pattern(from, t) == first);
    EXPECT_EQ(count, pattern_squares) << row.from;
  }
  // Adding 8 moves one rank up. Index r runs parallel to PAWN_ROWS: r = 1 is the double push from
  // the second rank, and r = 2 starts on the third. XOR with 56 flips the rank and keeps the file,
  // turning e2 (12) into e7 (52).
  for (int file = 0; file < 8; ++file) {
    const Square a2 = make_square(file, 1);
    const Square from[6] = {a2, a2, a2 + 8, a2 + 16, a2 + 24, a2 + 32};
    const Square to[6] = {a2 + 8, a2 + 16, a2 + 16, a2 + 24, a2 + 32, a2 + 40};
    for (int r = 0; r < 6; ++r) {
      EXPECT_EQ(quiet_gain[GAIN_PLANE_PAWN][from[r]][to[r]], PAWN_ROWS[r][file]) << file << " " << r;
      // Black's push e7-e6 has the value of White's e2-e3.
      EXPECT_EQ(quiet_gain[GAIN_PLANE_PAWN][from[r] ^ 56][to[r] ^ 56], PAWN_ROWS[r][file]) << file << " " << r;
    }
  }
}

// Values fit 0 to 15, and a pair outside its plane's pattern holds 0. Pieces and queens have a
// plane per colour, which must mirror each other by rank. King and pawns share one plane between
// the colours, so that plane must be its own mirror.
TEST(QuietGainTable, RangeZerosAndMirrors) {
  for (int plane = 0; plane < GAIN_PLANE_COUNT; ++plane)
    for (Square f = 0; f < 64; ++f)
      for (Square t = 0; t < 64; ++t) {
        const int v = quiet_gain[plane][f][t];
        ASSERT_LE(v, 15);
        if (!in_pattern(plane, f, t)) {
          ASSERT_EQ(v, 0) << plane << " " << f << " " << t;
        }
      }
  for (Square f = 0; f < 64; ++f)
    for (Square t = 0; t < 64; ++t) {
      ASSERT_EQ(quiet_gain[GAIN_PLANE_BLACK_PIECES][f][t], quiet_gain[GAIN_PLANE_WHITE_PIECES][f ^ 56][t ^ 56]);
      ASSERT_EQ(quiet_gain[GAIN_PLANE_BLACK_QUEEN][f][t], quiet_gain[GAIN_PLANE_WHITE_QUEEN][f ^ 56][t ^ 56]);
      ASSERT_EQ(quiet_gain[GAIN_PLANE_KING][f][t], quiet_gain[GAIN_PLANE_KING][f ^ 56][t ^ 56]);
      ASSERT_EQ(quiet_gain[GAIN_PLANE_PAWN][f][t], quiet_gain[GAIN_PLANE_PAWN][f ^ 56][t ^ 56]);
    }
}

// Totals over the pattern pairs of a plane. The mean is 0 for an empty selection instead of a
// division by zero.
struct PlaneStats {
  int entries = 0, nonzero = 0, sum = 0;
  double mean() const { return entries ? static_cast<double>(sum) / entries : 0; }
};

// With NONE for the second argument every pattern of the plane counts. Another value picks one
// pattern, which plane 0 needs because knights, bishops and rooks share it.
PlaneStats stats_of(int plane, Pattern only = NONE) {
  PlaneStats s;
  for (Square f = 0; f < 64; ++f)
    for (Square t = 0; t < 64; ++t) {
      if (!in_pattern(plane, f, t) || (only != NONE && piece_pattern(f, t) != only)) continue;
      const int v = quiet_gain[plane][f][t];
      ++s.entries;
      s.nonzero += v > 0;
      s.sum += v;
    }
  return s;
}

// Entry counts are exact because geometry fixes them: 336 + 560 + 896 = 1792 for plane 0, and 560
// + 896 = 1456 for the queen. The pawn plane has 8 files * 12 pushes = 96 entries. PAWN_ROWS holds
// three zeros, doubled by the mirror, which leaves 90 nonzero.
TEST(QuietGainTable, SizesAndLevelsWithinTenPercent) {
  // The tolerance is a tenth of the target, not of the measured value: a target of 1458 admits
  // 1313 to 1603.
  auto near = [](double value, double target) { return std::abs(value - target) <= 0.1 * target; };
  EXPECT_EQ(stats_of(0).entries, 1792);
  EXPECT_EQ(stats_of(0, KNIGHT_JUMP).entries, 336);
  EXPECT_EQ(stats_of(0, DIAGONAL).entries, 560);
  EXPECT_EQ(stats_of(0, STRAIGHT).entries, 896);
  EXPECT_PRED2(near, stats_of(0).nonzero, 1458);
  EXPECT_PRED2(near, stats_of(0, KNIGHT_JUMP).mean(), 5.4);
  EXPECT_PRED2(near, stats_of(0, DIAGONAL).mean(), 4.5);
  EXPECT_PRED2(near, stats_of(0, STRAIGHT).mean(), 5.0);
  EXPECT_EQ(stats_of(1).entries, 1456);
  EXPECT_PRED2(near, stats_of(1).nonzero, 1367);
  EXPECT_PRED2(near, stats_of(1).mean(), 5.1);
  EXPECT_EQ(stats_of(4).entries, 420);
  EXPECT_PRED2(near, stats_of(4).nonzero, 416);
  EXPECT_PRED2(near, stats_of(4).mean(), 8.0);
  EXPECT_EQ(stats_of(5).entries, 96);
  EXPECT_EQ(stats_of(5).nonzero, 90);

  // Not the difference of two square values: for about four pattern pairs in
  // five a move and its reverse are both worth something.
  int pairs = 0, both = 0;
  // Starting t at f + 1 visits each unordered pair once. The pawn plane is left out because there
  // the reverse of a white push is a black push, e2-e3 against e3-e2.
  for (int plane : {0, 1, 4})
    for (Square f = 0; f < 64; ++f)
      for (Square t = f + 1; t < 64; ++t)
        if (in_pattern(plane, f, t)) {
          ++pairs;
          both += quiet_gain[plane][f][t] > 0 && quiet_gain[plane][t][f] > 0;
        }
  EXPECT_PRED2(near, static_cast<double>(both) / pairs, 0.8);

  // The queen's side and the king's side differ as a rule.
  int compared = 0, differ = 0;
  // XOR with 7 flips the file. Limiting f to files a to d compares each move with its mirror image
  // once, not twice.
  for (int plane : {0, 1, 4})
    for (Square f = 0; f < 64; ++f)
      for (Square t = 0; t < 64; ++t)
        if (in_pattern(plane, f, t) && file_of(f) < 4) {
          ++compared;
          differ += quiet_gain[plane][f][t] != quiet_gain[plane][f ^ 7][t ^ 7];
        }
  EXPECT_GT(differ, compared / 2);
}

// ------------------------------------------------------------------ generator

std::string gain_list(MaterialClass instance, int threshold, Bitboard enemy_attacks, Move preferred) {
  // The slack behind the bound and the 0xDEAD filling let a write past the terminator be seen
  // without leaving the array.
  Move list[GAIN_LIST_MAX + 4];
  std::fill(std::begin(list), std::end(list), 0xDEADu);
  dispatch_material_class(instance, [&]<MaterialClass M>() {
    dispatch_colour(side_to_move, [&]<Colour Us>() {
      generate_quiet_moves_by_gain<M, Us>(list, threshold, enemy_attacks, preferred);
    });
  });
  // The count excludes the terminator, so a full list holds at most GAIN_LIST_MAX - 1 moves. The
  // slot after the terminator must still hold the filler, which means the generator may not use it
  // as scratch space either.
  int n = 0;
  while (list[n] != MOVE_NONE) ++n;
  EXPECT_LT(n, GAIN_LIST_MAX);
  EXPECT_EQ(list[n + 1], 0xDEADu) << "written past the terminator";
  return list_text(list);
}

// Resets the general instance's table alone. A test that writes another instance's table has to
// restore that one itself.
void reset_history() {
  std::fill(std::begin(history_table<MATERIAL_CLASS_GENERAL>), std::end(history_table<MATERIAL_CLASS_GENERAL>),
            HISTORY_AT_REST);
}

// Sorted by falling gain, from g1f3 (15) down to d2d4 and d2d3 (0). Equal gains keep generation
// order: h2h4, h2h3 and g1h3 are all worth 2, with the double push before the single one and pawns
// before knights.
constexpr const char* START_WHITE_ALL =
    "g1f3 b1c3 b2b3 c2c4 g2g4 c2c3 f2f3 g2g3 b2b4 f2f4 e2e4 b1a3 a2a4 h2h4 h2h3 g1h3 a2a3 e2e3 d2d4 d2d3";

// The attack set is handed in, not derived from the position, so a case can bar a king square that
// no enemy man attacks. A preferred move of 0 means none.
struct GainCase {
  const char* what;
  MaterialClass instance;
  const char* fen;
  int threshold;
  Bitboard enemy_attacks;
  Move preferred;
  const char* expected;
};

// Must stay defined above GAIN_CASES, which keeps a pointer into this string. Mirroring White's
// list works because the start position has no king moves, the ones Black orders by history.
const std::string START_BLACK_ALL = mirror_move_text(START_WHITE_ALL);
constexpr const char* KINGS_W = "4k3/8/8/8/8/8/8/4K3 w - -";
constexpr const char* KINGS_B = "4k3/8/8/8/8/8/8/4K3 b - -";
constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;

// The two-king cases show both scorings. White's e1 row gives f1 12, f2 11, d1 7, d2 5, e2 2, and
// that is the order. Black's mirrored gains only decide what passes: threshold 6 drops d7 (5) and
// e7 (2), and the rest stay in to-square order while their histories are equal. At threshold 8 the
// preferred e8d8 (7) is dropped as well.
const GainCase GAIN_CASES[] = {
    {"start position, threshold 8", GENERAL, START_POSITION_FEN, 8, 0, 0, "g1f3 b1c3 b2b3"},
    {"start position, threshold 0", GENERAL, START_POSITION_FEN, 0, 0, 0, START_WHITE_ALL},
    {"start position, Black, threshold 8", GENERAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 8, 0, 0,
     "g8f6 b8c6 b7b6"},
    {"start position, Black, threshold 0", GENERAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 0, 0, 0,
     START_BLACK_ALL.c_str()},
    {"kings, White by gain", GENERAL, KINGS_W, 0, 0, 0, "e1f1 e1f2 e1d1 e1d2 e1e2"},
    {"kings, Black by history, generation order", GENERAL, KINGS_B, 0, 0, 0, "e8d7 e8e7 e8f7 e8d8 e8f8"},
    {"kings, White, threshold 6", GENERAL, KINGS_W, 6, 0, 0, "e1f1 e1f2 e1d1"},
    {"kings, Black, threshold 6", GENERAL, KINGS_B, 6, 0, 0, "e8f7 e8d8 e8f8"},
    {"a preferred move comes first", GENERAL, START_POSITION_FEN, 0, 0, mv("d2d3"),
     "d2d3 g1f3 b1c3 b2b3 c2c4 g2g4 c2c3 f2f3 g2g3 b2b4 f2f4 e2e4 b1a3 a2a4 h2h4 h2h3 g1h3 a2a3 e2e3 d2d4"},
    {"a preferred move under the threshold is not listed", GENERAL, KINGS_B, 8, 0, mv("e8d8"), "e8f7 e8f8"},
    {"a preferred move that is not generated changes nothing", GENERAL, START_POSITION_FEN, 8, 0, mv("e2e5"),
     "g1f3 b1c3 b2b3"},
    {"threshold 16", GENERAL, START_POSITION_FEN, 16, 0, 0, ""},
    {"a negative threshold acts as 0", GENERAL, START_POSITION_FEN, -7, 0, 0, START_WHITE_ALL},
    {"pawns on the seventh, blocked, half blocked", GENERAL, "4k3/P7/8/8/3p4/1p6/1P1P4/4K3 w - -", 0,
     square_bit(C3) | square_bit(E3) | square_bit(A2) | square_bit(C2), 0, "e1f1 e1f2 e1d1 e1e2 d2d3"},
    {"Black pawn on its second rank", GENERAL, "4k3/8/8/8/8/8/p7/4K3 b - -", 0, 0, 0, "e8d7 e8e7 e8f7 e8d8 e8f8"},
    {"a king destination in enemy_attacks", GENERAL, KINGS_W, 0, square_bit(F1), 0, "e1f2 e1d1 e1d2 e1e2"},
    {"enemy_attacks do not stop other men", GENERAL, "4k3/8/8/8/8/8/8/4K1N1 w - -", 10, square_bit(F3), 0,
     "g1f3 e1f1 e1f2"},
    {"pawns: a promoted queen gets no moves", MATERIAL_CLASS_PAWNS, "4k3/8/8/8/8/8/8/3QK3 w - -", 8, 0, 0, "e1f1 e1f2"},
    {"general: the queen moves", GENERAL, "4k3/8/8/8/8/8/8/3QK3 w - -", 11, 0, 0, "d1d4 d1g4 e1f1 e1f2"},
};

// History is reset first, since the Black king lists are right only while all its squares have
// equal history.
TEST(QuietMovesByGain, ExactListsByThresholdAndPreferredMove) {
  reset_history();
  for (const GainCase& c : GAIN_CASES) {
    set_position_fen(c.fen);
    EXPECT_EQ(gain_list(c.instance, c.threshold, c.enemy_attacks, c.preferred), c.expected) << c.what;
  }
}

// One raised entry moves e8f8 from last place to first. It is written to the general table alone,
// so the rooks instance must still give the order at rest.
TEST(QuietMovesByGain, BlackKingMovesFollowHistory) {
  reset_history();
  set_position_fen(KINGS_B);
  history_table<GENERAL>[(BLACK_KING - 2) * 64 + F8] = 300;
  EXPECT_EQ(gain_list(GENERAL, 0, 0, 0), "e8f8 e8d7 e8e7 e8f7 e8d8");
  // Another instance reads its own table.
  EXPECT_EQ(gain_list(MATERIAL_CLASS_ROOKS, 0, 0, 0), "e8d7 e8e7 e8f7 e8d8 e8f8");
  // White's king is scored by gain whatever its history.
  history_table<GENERAL>[(WHITE_KING - 2) * 64 + E2] = 5000;
  set_position_fen(KINGS_W);
  EXPECT_EQ(gain_list(GENERAL, 0, 0, 0), "e1f1 e1f2 e1d1 e1d2 e1e2");
  // Without this the raised entries would carry over into later tests in the same process.
  reset_history();
}

// The list by brute force: the instance's quiet moves in generation order
// (pawn pushes by target with the double push first, then knights, queens,
// bishops and rooks by from-square and to-square, then the king), kept when
// their gain reaches the threshold, stably sorted by score.
template <MaterialClass M, Colour Us>
std::vector<Move> expected_gain_list(int threshold, Bitboard enemy_attacks, Move preferred) {
  const Position& pos = g_position;
  const int dir = Us == WHITE ? 1 : -1;
  std::vector<std::pair<Move, std::uint32_t>> moves;
  auto consider = [&](int plane, Square f, Square t, bool by_history) {
    // The threshold is tested before the preferred move is recognised, so being preferred lifts a
    // move to the front but never saves it from being dropped.
    const int gain = quiet_gain[plane][f][t];
    if (gain < threshold) return;
    const Move m = make_move_word(f, t);
    std::uint32_t score = static_cast<std::uint32_t>(gain);
    // The preferred score lies above every gain, which ends at 15. History values such as the 256
    // to 259 used below also exceed every gain, so Black's king moves then precede all other moves
    // except a preferred one.
    if (m == preferred)
      score = 0x7FFFFFFF;
    else if (by_history)
      score = history_table<M>[(BLACK_KING - 2) * 64 + t];
    moves.push_back({m, score});
  };
  // Walks over the single push's target and looks back one rank for the pawn. The range test on f
  // must precede the board lookup, because the first rank in the direction of play has no square
  // behind it.
  for (Square t = 0; t < 64; ++t) {
    const Square f = t - 8 * dir;
    if (f < 0 || f > 63 || pos.board[f] != make_piece(PAWN, Us) || pos.board[t] != EMPTY) continue;
    if (rank_of(f) == (Us == WHITE ? 6 : 1)) continue;
    // The double push is considered at the single push's target, whose emptiness was checked
    // above. For a pawn on e2, t is e3, and e4 enters the list before e3; this decides their order
    // when the gains are equal.
    if (rank_of(f) == (Us == WHITE ? 1 : 6) && pos.board[t + 8 * dir] == EMPTY)
      consider(GAIN_PLANE_PAWN, f, t + 8 * dir, false);
    consider(GAIN_PLANE_PAWN, f, t, false);
  }
  for (PieceType kind : {KNIGHT, QUEEN, BISHOP, ROOK}) {
    // Piece types the instance does not handle are skipped, which is why a queen gets no moves in
    // the pawns instance.
    if (!is_class_piece(M, Us, kind)) continue;
    const int plane = kind == QUEEN ? (Us == WHITE ? GAIN_PLANE_WHITE_QUEEN : GAIN_PLANE_BLACK_QUEEN)
                                    : (Us == WHITE ? GAIN_PLANE_WHITE_PIECES : GAIN_PLANE_BLACK_PIECES);
    for (Square f = 0; f < 64; ++f) {
      if (pos.board[f] != make_piece(kind, Us)) continue;
      const Bitboard to_set = man_attacks(pos.board[f], f, pos.occupied) & ~pos.occupied;
      for (Square t = 0; t < 64; ++t)
        if (to_set & square_bit(t)) consider(plane, f, t, false);
    }
  }
  const Square king = lsb(pos.pieces[make_piece(KING, Us)]);
  // Only the king is kept off attacked squares; other men may move onto them.
  const Bitboard king_to = leaps(king, KING_STEPS) & ~pos.occupied & ~enemy_attacks;
  for (Square t = 0; t < 64; ++t)
    if (king_to & square_bit(t)) consider(GAIN_PLANE_KING, king, t, Us == BLACK);
  // Must be stable: equal scores are common, and the generator is expected to leave them in
  // generation order.
  std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<Move> out;
  for (const auto& m : moves) out.push_back(m.first);
  return out;
}

TEST(QuietMovesByGain, MatchesBruteForceOverPositions) {
  // The fixed seed gives the same histories and preferred moves on every run, so a failure can be
  // repeated.
  std::mt19937 rng(99);
  long positions = 0;
  for (const CorpusPosition& p : corpus()) {
    set_position_fen(p.fen.c_str());
    // Only four different history values are used, so ties among the king's moves come up often
    // and test the stable order too.
    dispatch_material_class(p.instance, [&]<MaterialClass M>() {
      // Black king moves read history: give them varied values.
      for (Square t = 0; t < 64; ++t) history_table<M>[(BLACK_KING - 2) * 64 + t] = 256 + rng() % 4;
      dispatch_colour(side_to_move, [&]<Colour Us>() {
        // The attack maps have to be computed before the enemy's attacks can be read from the ply
        // record.
        PlyRecord ply{};
        compute_attack_maps<M>(ply);
        const Bitboard enemy_attacks = enemy_attacks_of(Us, ply);
        // The full list at threshold 0 supplies the candidates for the preferred move. One picked
        // from it may fall below a higher threshold, which covers the dropped case as well.
        const std::vector<Move> all = expected_gain_list<M, Us>(0, enemy_attacks, 0);
        for (int threshold : {-1, 0, 3, 6, 9, 12, 16}) {
          // About a third of the draws use no preferred move. The test for an empty list comes
          // first and prevents a modulo by zero.
          const Move preferred = all.empty() || rng() % 3 == 0 ? Move{0} : all[rng() % all.size()];
          const std::vector<Move> expected = expected_gain_list<M, Us>(threshold, enemy_attacks, preferred);
          Move list[GAIN_LIST_MAX];
          generate_quiet_moves_by_gain<M, Us>(list, threshold, enemy_attacks, preferred);
          std::vector<Move> got;
          for (const Move* l = list; *l != MOVE_NONE; ++l) got.push_back(*l);
          ASSERT_EQ(got, expected) << material_class_name(M) << " " << p.fen << " threshold " << threshold;
        }
      });
      // A failed ASSERT above leaves only the inner lambda, so this reset still runs and the next
      // position of this instance starts from rest.
      std::fill(std::begin(history_table<M>), std::end(history_table<M>), HISTORY_AT_REST);
    });
    ++positions;
  }
  // Guards against a missing or shortened corpus, with which the loop would pass after checking
  // little or nothing.
  EXPECT_GT(positions, 20000);
}

// Nine queens, two rooks, bishops and knights in the open (found by a search
// for long lists): over 200 quiet moves, inside the bound, nothing written
// past the terminator (checked by gain_list).
TEST(QuietMovesByGain, CrowdedPositionStaysInsideTheBound) {
  set_position_fen("k3N1B1/1R2Q3/N1Q4Q/B4Q2/3Q4/1Q4Q1/K3Q3/2Q4R w - -");
  ASSERT_TRUE(position_is_valid());
  const std::string text = gain_list(GENERAL, 0, 0, 0);
  // Moves are separated by single spaces, so the number of moves is the number of spaces plus one.
  EXPECT_GT(std::count(text.begin(), text.end(), ' ') + 1, 200);
}

}  // namespace
