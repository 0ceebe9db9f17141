#include "tables/attacks.h"

namespace {

constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The squares of the line through s in direction (df, dr), ordered from one
// end to the other.
struct Line {
  Square squares[8];
  int length;
};

constexpr Line line_through(Square s, int df, int dr) {
  int f = file_of(s), r = rank_of(s);
  while (on_board(f - df, r - dr)) f -= df, r -= dr;
  Line line{};
  for (; on_board(f, r); f += df, r += dr) line.squares[line.length++] = make_square(f, r);
  return line;
}

// Builds the table for one line direction: for every square and every six
// occupancy bits (starting at the shift bit of the rotated layout), the
// squares a slider reaches along the line up to and including the first man.
template <typename Index>
constexpr LineTable make_line_table(int df, int dr, Index rotated_index, const std::array<std::int32_t, 64>& shift) {
  LineTable table{};
  for (Square s = 0; s < 64; ++s) {
    const Line line = line_through(s, df, dr);
    int pos = 0;
    while (line.squares[pos] != s) ++pos;
    for (int bits = 0; bits < 64; ++bits) {
      // Which squares of the line count as occupied under these six bits;
      // only the inner squares matter, and only those the bits reach.
      bool occupied[8] = {};
      for (int i = 1; i + 1 < line.length; ++i) {
        const int offset = rotated_index(line.squares[i]) - shift[s];
        if (offset >= 0 && offset < 6 && (bits >> offset & 1)) occupied[i] = true;
      }
      Bitboard attacks = 0;
      for (int i = pos + 1; i < line.length; ++i) {
        attacks |= square_bit(line.squares[i]);
        if (occupied[i]) break;
      }
      for (int i = pos - 1; i >= 0; --i) {
        attacks |= square_bit(line.squares[i]);
        if (occupied[i]) break;
      }
      table[s][bits] = attacks;
    }
  }
  return table;
}

// Shift of a line: one past the bit of its first square, or 0 for lines too
// short to have inner squares.
template <typename Index>
constexpr std::array<std::int32_t, 64> make_shift(int df, int dr, Index rotated_index) {
  std::array<std::int32_t, 64> shift{};
  for (Square s = 0; s < 64; ++s) {
    const Line line = line_through(s, df, dr);
    shift[s] = line.length >= 3 ? rotated_index(line.squares[0]) + 1 : 0;
  }
  return shift;
}

constexpr int plain_index(Square s) { return s; }

template <typename Index>
constexpr SquareTable make_rotated_bits(Index rotated_index) {
  SquareTable t{};
  for (Square s = 0; s < 64; ++s) t[s] = square_bit(rotated_index(s));
  return t;
}

constexpr SquareTable make_leaper(const int (&steps)[8][2]) {
  SquareTable t{};
  for (Square s = 0; s < 64; ++s)
    for (const auto& step : steps)
      if (on_board(file_of(s) + step[0], rank_of(s) + step[1]))
        t[s] |= square_bit(make_square(file_of(s) + step[0], rank_of(s) + step[1]));
  return t;
}

constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

}  // namespace

constexpr SquareTable rotated_bit_r90 = make_rotated_bits(rotated_index_r90);
constexpr SquareTable rotated_bit_a8h1 = make_rotated_bits(rotated_index_a8h1);
constexpr SquareTable rotated_bit_a1h8 = make_rotated_bits(rotated_index_a1h8);

// The a8h1 diagonals run (file + 1, rank - 1), the a1h8 ones (file + 1, rank + 1).
constexpr std::array<std::int32_t, 64> shift_rank = make_shift(1, 0, plain_index);
constexpr std::array<std::int32_t, 64> shift_file = make_shift(0, -1, rotated_index_r90);
constexpr std::array<std::int32_t, 64> shift_a8h1 = make_shift(1, -1, rotated_index_a8h1);
constexpr std::array<std::int32_t, 64> shift_a1h8 = make_shift(1, 1, rotated_index_a1h8);

constexpr LineTable attacks_rank = make_line_table(1, 0, plain_index, shift_rank);
constexpr LineTable attacks_file = make_line_table(0, -1, rotated_index_r90, shift_file);
constexpr LineTable attacks_a8h1 = make_line_table(1, -1, rotated_index_a8h1, shift_a8h1);
constexpr LineTable attacks_a1h8 = make_line_table(1, 1, rotated_index_a1h8, shift_a1h8);

constexpr SquareTable knight_attacks = make_leaper(KNIGHT_STEPS);
constexpr SquareTable king_attacks = make_leaper(KING_STEPS);

constexpr std::array<SquareTable, 2> pawn_attacks = [] {
  std::array<SquareTable, 2> t{};
  for (Square s = 0; s < 64; ++s)
    for (int df : {-1, 1}) {
      const int f = file_of(s) + df;
      if (f < 0 || f > 7) continue;
      if (rank_of(s) < 7) t[WHITE][s] |= square_bit(make_square(f, rank_of(s) + 1));
      if (rank_of(s) > 0) t[BLACK][s] |= square_bit(make_square(f, rank_of(s) - 1));
    }
  return t;
}();

constexpr SquareTable north_span = [] {
  SquareTable t{};
  for (Square s = 0; s < 64; ++s)
    for (Square above = s + 8; above < 64; above += 8) t[s] |= square_bit(above);
  return t;
}();

constexpr SquareTable south_span = [] {
  SquareTable t{};
  for (Square s = 0; s < 64; ++s)
    for (Square below = s - 8; below >= 0; below -= 8) t[s] |= square_bit(below);
  return t;
}();

constexpr std::array<std::array<Bitboard, 8>, 2> ep_capturer_masks = [] {
  std::array<std::array<Bitboard, 8>, 2> t{};
  for (int f = 0; f < 8; ++f) {
    Bitboard beside = 0;
    if (f > 0) beside |= file_bits(f - 1);
    if (f < 7) beside |= file_bits(f + 1);
    t[WHITE][f] = beside & rank_bits(3);
    t[BLACK][f] = beside & rank_bits(4);
  }
  return t;
}();
