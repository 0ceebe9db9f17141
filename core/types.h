// Shared vocabulary of the engine core: squares, bitboards, colours, piece
// codes, the move word, material classes and score constants.
#pragma once

#include <bit>
#include <cstdint>

using Bitboard = std::uint64_t;
using Square = std::int32_t;     // a1 = 0, b1 = 1, ..., h8 = 63
using Colour = std::int32_t;     // WHITE 0, BLACK 1
using PieceCode = std::int32_t;  // mailbox content, see the table below
using Move = std::uint32_t;      // see the bit layout below
// The front end's word for a parsed long-algebraic move (flag bits in
// position/protocol_move.h). Shares only the square fields and the queen bit
// with Move, so the two never compare.
using InputMove = std::uint32_t;

inline constexpr Colour WHITE = 0;
inline constexpr Colour BLACK = 1;

constexpr Colour opposite(Colour c) { return c ^ 1; }

// Squares used by name.
// clang-format off
enum : Square {
  A1 = 0, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

constexpr int file_of(Square s) { return s & 7; }
constexpr int rank_of(Square s) { return s >> 3; }
constexpr Square make_square(int file, int rank) { return file + 8 * rank; }
constexpr Bitboard square_bit(Square s) { return Bitboard{1} << s; }

inline constexpr Bitboard FILE_A = 0x0101010101010101ULL;
inline constexpr Bitboard FILE_H = FILE_A << 7;
inline constexpr Bitboard RANK_1 = 0xFFULL;
inline constexpr Bitboard RANK_8 = RANK_1 << 56;
constexpr Bitboard rank_bits(int rank) { return RANK_1 << (8 * rank); }
constexpr Bitboard file_bits(int file) { return FILE_A << file; }

// Lowest square of a non-empty set.
constexpr Square lsb(Bitboard b) { return std::countr_zero(b); }
// Removes and returns the lowest square of a non-empty set.
constexpr Square pop_lsb(Bitboard& b) {
  const Square s = std::countr_zero(b);
  b &= b - 1;
  return s;
}
constexpr int popcount(Bitboard b) { return std::popcount(b); }

// Piece codes: code = 2 * type + colour. Codes 0 and 1 also index the two
// colour sets of Position.pieces.
// clang-format off
enum : PieceCode {
  EMPTY = 0,
  WHITE_PAWN = 2, BLACK_PAWN, WHITE_KNIGHT, BLACK_KNIGHT, WHITE_BISHOP, BLACK_BISHOP,
  WHITE_ROOK, BLACK_ROOK, WHITE_QUEEN, BLACK_QUEEN, WHITE_KING, BLACK_KING,
};
// clang-format on

using PieceType = std::int32_t;
enum : PieceType { PAWN = 1, KNIGHT, BISHOP, ROOK, QUEEN, KING };

constexpr PieceCode make_piece(PieceType t, Colour c) { return 2 * t + c; }
constexpr PieceType type_of(PieceCode p) { return p >> 1; }
constexpr Colour colour_of(PieceCode p) { return p & 1; }

// The move word. Only the low 16 bits carry meaning (the transposition table
// stores 16 bits):
//   bits 0-5   to-square
//   bits 6-11  from-square
//   0x1000     promotion to a queen
//   0x9000     promotion to a knight (0x1000 | 0x8000)
//   0x8000     promotion to a rook (general instance only; elsewhere a knight)
//   0x2000     castling (on the king's two-square move)
//   0x4000     en-passant capture (the victim stands on to ^ 8)
inline constexpr Move MOVE_NONE = 0;
inline constexpr Move MOVE_NULL = 11;
inline constexpr Move MOVE_TO_MASK = 0x3F;
inline constexpr int MOVE_FROM_SHIFT = 6;
inline constexpr Move MOVE_PROMOTE_QUEEN = 0x1000;
inline constexpr Move MOVE_PROMOTE_KNIGHT = 0x9000;
inline constexpr Move MOVE_PROMOTE_ROOK = 0x8000;
inline constexpr Move MOVE_PROMOTION_MASK = 0x9000;
inline constexpr Move MOVE_CASTLING = 0x2000;
inline constexpr Move MOVE_EN_PASSANT = 0x4000;
inline constexpr Move NO_EXTRA_MOVE = 0x1000;  // a1a1 with the queen bit: matches no move

inline constexpr Move MOVE_WHITE_CASTLE_SHORT = 0x2106;
inline constexpr Move MOVE_WHITE_CASTLE_LONG = 0x2102;
inline constexpr Move MOVE_BLACK_CASTLE_SHORT = 0x2F3E;
inline constexpr Move MOVE_BLACK_CASTLE_LONG = 0x2F3A;

constexpr Square move_to(Move m) { return m & MOVE_TO_MASK; }
constexpr Square move_from(Move m) { return (m >> MOVE_FROM_SHIFT) & 63; }
constexpr Move make_move_word(Square from, Square to, Move flags = 0) {
  return static_cast<Move>(to) | static_cast<Move>(from) << MOVE_FROM_SHIFT | flags;
}

// Castling rights bits of Position.castling.
inline constexpr std::uint32_t CASTLE_WHITE_SHORT = 1;
inline constexpr std::uint32_t CASTLE_WHITE_LONG = 2;
inline constexpr std::uint32_t CASTLE_BLACK_SHORT = 4;
inline constexpr std::uint32_t CASTLE_BLACK_LONG = 8;

// The twelve engine instances. PAWNS .. ROOKS_KNIGHTS are the endgame
// instances and stay contiguous, since several rules name them as a range.
enum MaterialClass : int {
  MATERIAL_CLASS_GENERAL,
  MATERIAL_CLASS_PAWNS,
  MATERIAL_CLASS_BISHOPS,
  MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS,
  MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS,
  MATERIAL_CLASS_KNIGHTS,
  MATERIAL_CLASS_QUEENS,
  MATERIAL_CLASS_ROOKS,
  MATERIAL_CLASS_ROOKS_BISHOPS,
  MATERIAL_CLASS_ROOKS_KNIGHTS,
  MATERIAL_CLASS_CASTLING,
  MATERIAL_CLASS_MIXED,
  MATERIAL_CLASS_COUNT
};

// Scores, in evaluation units.
inline constexpr int MATE_SCORE = 32000;
inline constexpr int MATE_THRESHOLD = 31000;
inline constexpr int TB_MATE_THRESHOLD = 31700;
inline constexpr int FLAT_MATE_SCORE = 31000;
inline constexpr int NO_SCORE = -32500;
inline constexpr int DRAW_SCORE = 0;
inline constexpr int TEMPO_BONUS = 10;
inline constexpr int ONE_PLY = 2;  // depths count half-plies
