// The material table: every entry follows from the men counts alone, so the
// whole table is filled once at start-up from material_rule().
#include "eval/material_table.h"

#include <algorithm>
#include <cstdint>

MaterialEntry material_table[MATERIAL_TABLE_SIZE];

namespace {

// Men of one side, without the king.
struct SideCounts {
  int queens;
  int rooks;
  int bishops;
  int knights;
  int pawns;
};

// One pawn of Position.material_balance in 1/32 units.
constexpr std::int32_t PAWN_UNIT = 3717;
constexpr std::int32_t BISHOP_PAIR_BONUS = 1858;
constexpr std::int32_t KNIGHT_PER_OWN_PAWN = 232;
constexpr std::int32_t ROOK_PER_OWN_PAWN = 465;
constexpr int PHASE_MAX = 64;

// Pieces in pawns, pawns left out: the phase and the pawnless-lead test
// measure the pieces only.
constexpr int piece_points(const SideCounts& s) { return 3 * (s.knights + s.bishops) + 5 * s.rooks + 10 * s.queens; }

constexpr int material_points(const SideCounts& s) { return piece_points(s) + s.pawns; }

// The terms one side earns, from its own view.
constexpr std::int32_t side_terms(const SideCounts& s) {
  std::int32_t t = 0;
  // Two bishops cover both square colours and work together.
  if (s.bishops == 2) t += BISHOP_PAIR_BONUS;
  // Knights want outposts among many pawns; rooks want the files the pawns
  // have left. Five own pawns is the neutral count.
  t += KNIGHT_PER_OWN_PAWN * s.knights * (s.pawns - 5);
  t -= ROOK_PER_OWN_PAWN * s.rooks * (s.pawns - 5);
  return t;
}

// The whole rule, for one material.
constexpr MaterialEntry material_rule(const SideCounts& w, const SideCounts& b) {
  const int balance = material_points(w) - material_points(b);

  const int phase = PHASE_MAX - std::min(PHASE_MAX, piece_points(w) + piece_points(b));
  std::uint32_t flags = static_cast<std::uint32_t>(phase) << MAT_PHASE_SHIFT;

  std::int32_t score = side_terms(w) - side_terms(b);

  // A side without pawns that is ahead by at most a minor piece in pieces
  // rarely wins: keep about a quarter of its material. Since the leader has
  // no pawns and balance > 0 from its view, its piece lead is at least the
  // balance and thus positive; a signed and an absolute difference agree.
  // The division truncates toward zero, so both colours come out mirrored.
  if (balance != 0) {
    const SideCounts& leader = balance > 0 ? w : b;
    const SideCounts& other = balance > 0 ? b : w;
    if (leader.pawns == 0 && piece_points(leader) - piece_points(other) <= 3) {
      const std::int32_t base = balance * PAWN_UNIT + score;
      score -= (3 * base) / 4;
    }
  }

  // Material that cannot win: the evaluation then scores material alone,
  // and a base of exactly 0 makes that a draw. "Two knights against a bare
  // king" is read as: the knights' side has nothing else, pawns included,
  // and the other side has no man at all besides the king.
  const bool pawnless = w.pawns == 0 && b.pawns == 0;
  const bool lone_minors = pawnless && w.queens + w.rooks == 0 && b.queens + b.rooks == 0 &&
                           w.bishops + w.knights <= 1 && b.bishops + b.knights <= 1;
  const auto two_knights_only = [](const SideCounts& s) {
    return s.knights == 2 && s.bishops + s.rooks + s.queens + s.pawns == 0;
  };
  const auto bare = [](const SideCounts& s) { return material_points(s) == 0; };
  const bool knights_vs_bare = (two_knights_only(w) && bare(b)) || (two_knights_only(b) && bare(w));
  if (lone_minors || knights_vs_bare) {
    score = -balance * PAWN_UNIT;
    flags |= MAT_MATERIAL_ONLY;
  }

  // A king attack needs the queen and at least one more piece to join her.
  if (w.queens > 0 && w.rooks + w.bishops + w.knights > 0) flags |= MAT_WHITE_KING_ATTACK;
  if (b.queens > 0 && b.rooks + b.bishops + b.knights > 0) flags |= MAT_BLACK_KING_ATTACK;

  // Lone bishops (pawns aside): if they run on different colours, the
  // evaluation halves its sums. The flags are independent of the
  // material-only byte, so KB vs KB carries this flag too.
  const auto lone_bishop = [](const SideCounts& s) { return s.bishops == 1 && s.knights + s.rooks + s.queens == 0; };
  if (lone_bishop(w) && lone_bishop(b)) flags |= MAT_OPPOSITE_BISHOPS;

  // Pawns with at most a bishop: a rook pawn with a bishop of the wrong
  // colour may be a draw; the evaluation checks the squares.
  const auto bishop_at_most = [](const SideCounts& s) { return s.bishops <= 1 && s.knights + s.rooks + s.queens == 0; };
  if (!pawnless && bishop_at_most(w) && bishop_at_most(b)) flags |= MAT_ROOK_PAWN_DRAW;

  return MaterialEntry{score, flags};
}

// No game reaches an index past the decodable range: it takes all sixteen
// pawns plus pieces beyond the starting set, which only a set-up position can
// hold. Such a board is crowded: middlegame phase, no correction, both king
// attacks possible.
constexpr MaterialEntry BEYOND_DIGITS_ENTRY{0, MAT_WHITE_KING_ATTACK | MAT_BLACK_KING_ATTACK};

// Counts of a decodable index: digits wq, bq (radix 2), wr, br, wb, bb, wn,
// bn (radix 3), wp, bp (radix 9), lowest first.
constexpr void decode(std::uint32_t index, SideCounts& w, SideCounts& b) {
  const auto digit = [&index](std::uint32_t radix) {
    const int d = static_cast<int>(index % radix);
    index /= radix;
    return d;
  };
  w.queens = digit(2);
  b.queens = digit(2);
  w.rooks = digit(3);
  b.rooks = digit(3);
  w.bishops = digit(3);
  b.bishops = digit(3);
  w.knights = digit(3);
  b.knights = digit(3);
  w.pawns = digit(9);
  b.pawns = digit(9);
}

}  // namespace

void init_material_table() {
  for (std::uint32_t index = 0; index < MATERIAL_INDEX_DECODABLE; ++index) {
    SideCounts w{}, b{};
    decode(index, w, b);
    material_table[index] = material_rule(w, b);
  }
  for (std::uint32_t index = MATERIAL_INDEX_DECODABLE; index < MATERIAL_TABLE_SIZE; ++index)
    material_table[index] = BEYOND_DIGITS_ENTRY;
}
