// Make and unmake of engine moves and the null move, per engine instance and
// colour twin. Moves are trusted: they come from the generators or passed
// the validity tests; nothing is checked here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/position.h"

// What unmake_move needs to take one move back. The first ten fields mirror
// the state block of Position, so each side is one block copy.
struct UndoRecord {
  std::uint32_t castling;
  std::uint32_t ep_square;
  std::uint32_t rule50;
  std::uint32_t history_count;
  std::int32_t psq_opening;
  std::int32_t psq_endgame;
  std::uint64_t key;
  std::uint64_t pawn_key;
  std::uint32_t material_index;
  std::int32_t material_balance;
  std::uint32_t captured;  // the man on the to-square before the move (EMPTY for en passant)
};
static_assert(offsetof(UndoRecord, castling) == 0 && offsetof(UndoRecord, material_balance) + 4 == STATE_BLOCK_SIZE &&
                  offsetof(UndoRecord, key) == offsetof(Position, key) - STATE_BLOCK_OFFSET &&
                  offsetof(UndoRecord, material_index) == offsetof(Position, material_index) - STATE_BLOCK_OFFSET,
              "UndoRecord must start with the state block's layout");

// The caller's save area of one null move.
struct NullMoveUndo {
  std::uint32_t ep_square;
  std::uint32_t rule50;
  std::uint64_t key;
};

// Plays move for side Us on g_position and fills undo. The White twin counts
// the move; at the end of a node block it polls the input and, on a stop or
// when the time is up, throws SearchAborted before the move is made.
template <MaterialClass M, Colour Us>
void make_move(Move move, UndoRecord& undo);

// Takes back the last move made, with the record make_move filled.
template <MaterialClass M, Colour Us>
void unmake_move(Move move, const UndoRecord& undo);

// The rook's half of a castling; the king's to-square selects which.
template <Colour Us>
void make_castling_rook(Square king_to);
template <Colour Us>
void unmake_castling_rook(Square king_to);

// Passes the move for side Us. There is no unmake: the caller restores the
// position with restore_null_move once the reply search has returned.
template <MaterialClass M, Colour Us>
void make_null_move(NullMoveUndo& undo);

inline void restore_null_move(const NullMoveUndo& undo) {
  g_position.history_count -= 1;
  g_position.ep_square = undo.ep_square;
  g_position.rule50 = undo.rule50;
  g_position.key = undo.key;
}

// The castling rook's home corner and castled square for the king's
// to-square: g1/g8 select the short castling, any other square the long one.
struct CastlingRookSquares {
  Square home;
  Square castled;
};
template <Colour Us>
constexpr CastlingRookSquares castling_rook_squares(Square king_to) {
  constexpr Square back = Us == WHITE ? 0 : 56;
  return king_to == back + 6 ? CastlingRookSquares{back + 7, back + 5} : CastlingRookSquares{back, back + 3};
}

// Moves Us's rook between two squares of the board, its sets and the
// occupancies; castling and its take-back use it in opposite directions.
template <Colour Us>
inline void shift_castling_rook(Square from, Square to) {
  constexpr PieceCode rook = make_piece(ROOK, Us);
  Position& pos = g_position;
  pos.board[from] = EMPTY;
  pos.board[to] = rook;
  const Bitboard both = square_bit(from) | square_bit(to);
  pos.pieces[Us] ^= both;
  pos.pieces[rook] ^= both;
  toggle_occupancy(pos, from);
  toggle_occupancy(pos, to);
}

// The promoted man of a move word with a promotion bit, for colour Us.
template <MaterialClass M, Colour Us>
constexpr PieceCode promoted_piece(Move move) {
  if constexpr (RULES<M>.rook_promotion) {
    const Move kind = move & MOVE_PROMOTION_MASK;
    if (kind == MOVE_PROMOTE_QUEEN) return make_piece(QUEEN, Us);
    return kind == MOVE_PROMOTE_KNIGHT ? make_piece(KNIGHT, Us) : make_piece(ROOK, Us);
  } else {
    return (move & 0x8000) ? make_piece(KNIGHT, Us) : make_piece(QUEEN, Us);
  }
}
