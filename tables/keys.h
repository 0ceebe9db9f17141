// Zobrist keys and castling-rights masks, shared by every engine instance and
// the front end (their incremental keys must agree with each other).
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

inline constexpr std::uint64_t SIDE_KEY = 0x2B5F86B85A7D3E98ULL;  // in the key when White is to move
// Start value of every pawn key; also the key of a white pawn on a1, a
// square no pawn can stand on.
inline constexpr std::uint64_t PAWN_KEY_SEED = 0x27C06528B11258B9ULL;

// [code - 2][square]
extern const std::array<std::array<std::uint64_t, 64>, 12> piece_square_keys;
// Indexed by a set of rights; linear under xor, so a move updates the key by
// castle_keys[old ^ new].
extern const std::array<std::uint64_t, 16> castle_keys;
// Indexed by the file of the en-passant square.
extern const std::array<std::uint64_t, 8> ep_keys;

// The key change of the rook's part of each castling: white short, white
// long, black short, black long.
enum { CASTLE_ROOK_WHITE_SHORT, CASTLE_ROOK_WHITE_LONG, CASTLE_ROOK_BLACK_SHORT, CASTLE_ROOK_BLACK_LONG };
extern const std::array<std::uint64_t, 4> CASTLE_ROOK_KEYS;

// The rights that survive a move leaving or entering each square.
extern const std::array<std::uint32_t, 64> castle_rights_mask;

inline std::uint64_t piece_key(PieceCode code, Square s) { return piece_square_keys[code - 2][s]; }
