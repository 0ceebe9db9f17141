/*
 * Draws the keys at compile time from one seeded generator in a fixed order: piece squares, single
 * castling rights, en-passant files. The exported key tables are copies or xors of that one set,
 * while the rights masks are built apart from it. Adding or moving a draw changes the keys drawn
 * after it.
 */
#include "tables/keys.h"

namespace {

// A fixed pseudo-random sequence, so the keys are the same in every build.
struct KeyStream {
  std::uint64_t state;
  constexpr std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
};

struct KeySet {
  std::array<std::array<std::uint64_t, 64>, 12> pieces{};
  std::array<std::uint64_t, 16> castle{};
  std::array<std::uint64_t, 8> ep{};
};

constexpr KeySet make_keys() {
  KeySet k;
  KeyStream rng{0x56616E746F72ULL};
  for (auto& row : k.pieces)
    for (auto& key : row) key = rng.next();
  // Overwrites a drawn key after the loop, so the stream keeps its place and later keys do not
  // shift.
  k.pieces[WHITE_PAWN - 2][A1] = PAWN_KEY_SEED;
  // Only the four single rights are free; every other set is their xor.
  std::uint64_t single[4];
  for (auto& key : single) key = rng.next();
  // Rights 5, for example, get single[0] ^ single[2], and the empty set stays 0.
  for (unsigned rights = 0; rights < 16; ++rights)
    for (int bit = 0; bit < 4; ++bit)
      if (rights & (1u << bit)) k.castle[rights] ^= single[bit];
  for (auto& key : k.ep) key = rng.next();
  return k;
}

constexpr KeySet KEYS = make_keys();

}  // namespace

constexpr std::array<std::array<std::uint64_t, 64>, 12> piece_square_keys = KEYS.pieces;
constexpr std::array<std::uint64_t, 16> castle_keys = KEYS.castle;
constexpr std::array<std::uint64_t, 8> ep_keys = KEYS.ep;

constexpr std::array<std::uint64_t, 4> CASTLE_ROOK_KEYS = {
    KEYS.pieces[WHITE_ROOK - 2][H1] ^ KEYS.pieces[WHITE_ROOK - 2][F1],
    KEYS.pieces[WHITE_ROOK - 2][A1] ^ KEYS.pieces[WHITE_ROOK - 2][D1],
    KEYS.pieces[BLACK_ROOK - 2][H8] ^ KEYS.pieces[BLACK_ROOK - 2][F8],
    KEYS.pieces[BLACK_ROOK - 2][A8] ^ KEYS.pieces[BLACK_ROOK - 2][D8],
};

// The mask of the entered square covers a rook captured at home: a move onto h8 clears Black's
// short right just as the rook's leaving does.
constexpr std::array<std::uint32_t, 64> castle_rights_mask = [] {
  std::array<std::uint32_t, 64> m{};
  for (auto& v : m) v = 15;
  m[A1] = 15 & ~CASTLE_WHITE_LONG;
  m[E1] = 15 & ~(CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG);
  m[H1] = 15 & ~CASTLE_WHITE_SHORT;
  m[A8] = 15 & ~CASTLE_BLACK_LONG;
  m[E8] = 15 & ~(CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
  m[H8] = 15 & ~CASTLE_BLACK_SHORT;
  return m;
}();
