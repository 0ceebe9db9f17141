/*
 * Recomputes from the board what a position otherwise carries along: piece-square sums, bitboards,
 * keys and material figures. init_position_from_board stores them all, while the compute functions
 * only return values, so they can also check stored ones. Board, castling, ep_square and
 * side_to_move must be set beforehand, because the hash key reads all four.
 */
#include "position/position.h"

#include "tables/attacks.h"
#include "tables/keys.h"
#include "tables/psq.h"

Position g_position;
Colour side_to_move = WHITE;

std::int32_t psq_total_opening(const Position& pos) {
  std::int32_t sum = 0;
  for (Square s = 0; s < 64; ++s)
    if (pos.board[s] != EMPTY) sum += psq(pos.board[s], s).opening;
  return sum;
}

std::int32_t psq_total_endgame(const Position& pos) {
  std::int32_t sum = 0;
  for (Square s = 0; s < 64; ++s)
    if (pos.board[s] != EMPTY) sum += psq(pos.board[s], s).endgame;
  return sum;
}

std::uint64_t compute_hash_key(const Position& pos) {
  std::uint64_t key = 0;
  for (Square s = 0; s < 64; ++s)
    if (pos.board[s] != EMPTY) key ^= piece_key(pos.board[s], s);
  key ^= castle_keys[pos.castling & 15];
  // Only the file enters the key: square 20 (e3) picks entry 4. Zero means no square.
  if (pos.ep_square != 0) key ^= ep_keys[pos.ep_square & 7];
  if (side_to_move == WHITE) key ^= SIDE_KEY;
  return key;
}

std::uint64_t compute_pawn_key(const Position& pos) {
  std::uint64_t key = PAWN_KEY_SEED;
  // Masking off the colour bit leaves 2 for codes 2 and 3, the pawns of both sides.
  for (Square s = 0; s < 64; ++s)
    if ((pos.board[s] & 0xE) == 2) key ^= piece_key(pos.board[s], s);
  return key;
}

std::uint32_t compute_material_index(const Position& pos) {
  std::uint32_t index = 0;
  for (PieceCode c = WHITE_PAWN; c <= BLACK_QUEEN; ++c)
    index += material_index_delta[c - 2] * static_cast<std::uint32_t>(popcount(pos.pieces[c]));
  return index;
}

std::int32_t compute_material_balance(const Position& pos) {
  std::int32_t balance = 0;
  for (PieceCode c = WHITE_PAWN; c <= BLACK_QUEEN; ++c)
    balance += material_balance_delta[c - 2] * popcount(pos.pieces[c]);
  return balance;
}

void init_position_from_board(Position& pos) {
  pos.psq_opening = psq_total_opening(pos);
  pos.psq_endgame = psq_total_endgame(pos);
  // The loop below only adds bits, so leftovers from an earlier position must go first.
  for (auto& set : pos.pieces) set = 0;
  pos.occupied = pos.occupied_r90 = pos.occupied_a8h1 = pos.occupied_a1h8 = 0;
  for (Square s = 0; s < 64; ++s) {
    const PieceCode c = pos.board[s];
    if (c == EMPTY) continue;
    pos.pieces[c & 1] |= square_bit(s);
    pos.pieces[c] |= square_bit(s);
    pos.occupied |= square_bit(s);
    pos.occupied_r90 |= rotated_bit_r90[s];
    pos.occupied_a8h1 |= rotated_bit_a8h1[s];
    pos.occupied_a1h8 |= rotated_bit_a1h8[s];
  }
  pos.key = compute_hash_key(pos);
  pos.pawn_key = compute_pawn_key(pos);
  // Both material figures count the piece sets, not the board, so they must follow the loop.
  pos.material_index = compute_material_index(pos);
  pos.material_balance = compute_material_balance(pos);
}
