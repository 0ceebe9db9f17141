// The single global position record and the recomputation of everything
// that follows from its board.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "tables/attacks.h"

// Room in the key history. The longest `position` line (8,191 characters)
// carries at most about 1,640 moves, the search path adds at most
// SEARCH_PATH_KEYS more (moves and null moves), so no input can reach the end.
inline constexpr std::uint32_t SEARCH_PATH_KEYS = 256;
inline constexpr std::uint32_t PROTOCOL_MOVES_MAX = 8192 / 5 + 1;
inline constexpr std::uint32_t KEY_HISTORY_SIZE = 2048;
static_assert(PROTOCOL_MOVES_MAX + SEARCH_PATH_KEYS + 64 <= KEY_HISTORY_SIZE);

struct Position {
  PieceCode board[64];     // mailbox, EMPTY where no man stands
  Bitboard pieces[14];     // by code; [WHITE] and [BLACK] are the colour sets
  Bitboard occupied;       // all men, square order
  Bitboard occupied_r90;   // all men, file by file
  Bitboard occupied_a8h1;  // all men, by diagonals of constant rank + file
  Bitboard occupied_a1h8;  // all men, by diagonals of constant file - rank
  // State block: the ten fields make-move saves and unmake restores with one
  // block copy each; they stay together and in this order.
  std::uint32_t castling;         // CASTLE_* rights
  std::uint32_t ep_square;        // square passed by a double step, 0 for none
  std::uint32_t rule50;           // reversible half-move counter
  std::uint32_t history_count;    // keys held in key_history
  std::int32_t psq_opening;       // opening piece-square sum, White positive
  std::int32_t psq_endgame;       // endgame piece-square sum, White positive
  std::uint64_t key;              // Zobrist key
  std::uint64_t pawn_key;         // Zobrist key of the pawns alone
  std::uint32_t material_index;   // mixed-radix signature of the material
  std::int32_t material_balance;  // material in pawns, White minus Black
  // Keys of the positions before each move made since the set-up.
  std::uint64_t key_history[KEY_HISTORY_SIZE];
};

inline constexpr std::size_t STATE_BLOCK_OFFSET = offsetof(Position, castling);
inline constexpr std::size_t STATE_BLOCK_SIZE =
    offsetof(Position, material_balance) + sizeof(std::int32_t) - STATE_BLOCK_OFFSET;
static_assert(STATE_BLOCK_SIZE == 48, "state block: 4 x u32, 2 x i32, 2 x u64, u32, i32");

extern Position g_position;  // the position; written by set-up, make/unmake and protocol moves
extern Colour side_to_move;  // side to move at the root; the search never changes it

void init_position_from_board(Position& pos);
std::int32_t psq_total_opening(const Position& pos);
std::int32_t psq_total_endgame(const Position& pos);
std::uint64_t compute_hash_key(const Position& pos);
std::uint64_t compute_pawn_key(const Position& pos);
std::uint32_t compute_material_index(const Position& pos);
std::int32_t compute_material_balance(const Position& pos);

// Material index digit layout (queens 0..1, rooks, bishops, knights 0..2,
// pawns 0..8); the index of any material within those ranges is below this.
inline constexpr std::uint32_t MATERIAL_INDEX_DECODABLE = 236196;
inline constexpr std::uint32_t MATERIAL_INDEX_MASK = 0x3FFFF;

// Flips one square in the occupancy and in the three rotated occupancies.
inline void toggle_occupancy(Position& pos, Square s) {
  pos.occupied ^= square_bit(s);
  pos.occupied_r90 ^= rotated_bit_r90[s];
  pos.occupied_a8h1 ^= rotated_bit_a8h1[s];
  pos.occupied_a1h8 ^= rotated_bit_a1h8[s];
}
