/*
 * Takes back a move on g_position, given the same side and the undo record filled when it was
 * made. Mailbox, piece sets and occupancy are reversed step by step; the remaining state is copied
 * back whole.
 */
#include <cstring>

#include "position/make_move.h"
#include "tables/attacks.h"

template <Colour Us>
void unmake_castling_rook(Square king_to) {
  const CastlingRookSquares rook = castling_rook_squares<Us>(king_to);
  shift_castling_rook<Us>(rook.castled, rook.home);
}

template <MaterialClass M, Colour Us>
void unmake_move(Move move, const UndoRecord& undo) {
  constexpr Colour Them = opposite(Us);
  constexpr PieceCode own_pawn = make_piece(PAWN, Us);
  Position& pos = g_position;

  const Square to = move_to(move);
  const Square from = move_from(move);
  PieceCode man = pos.board[to];
  // Turn the promoted man back into a pawn on the to-square first; the shared XOR below then
  // carries that pawn home.
  if (move & MOVE_PROMOTION_MASK) {
    pos.pieces[promoted_piece<M, Us>(move)] ^= square_bit(to);
    pos.pieces[own_pawn] |= square_bit(to);
    man = own_pawn;
  }
  const auto captured = static_cast<PieceCode>(undo.captured);
  pos.board[from] = man;
  pos.board[to] = captured;
  const Bitboard both = square_bit(from) | square_bit(to);
  pos.pieces[Us] ^= both;
  pos.pieces[man] ^= both;
  toggle_occupancy(pos, from);

  if (captured != EMPTY) {
    pos.pieces[Them] |= square_bit(to);
    pos.pieces[captured] |= square_bit(to);
  } else {
    // Only without a capture does the to-square become empty; after one, the captured man keeps it
    // occupied.
    toggle_occupancy(pos, to);
    if constexpr (RULES<M>.castling) {
      if (move & MOVE_CASTLING) unmake_castling_rook<Us>(to);
    }
    if (move & MOVE_EN_PASSANT) {
      constexpr PieceCode enemy_pawn = make_piece(PAWN, Them);
      // The pawn taken en passant stood one rank behind the target: 44 gives 36, and 19 gives 27.
      const Square cap = to ^ 8;
      pos.board[cap] = enemy_pawn;
      pos.pieces[Them] ^= square_bit(cap);
      pos.pieces[enemy_pawn] ^= square_bit(cap);
      toggle_occupancy(pos, cap);
    }
  }
  // A raw copy: the fields from castling onwards must match the start of UndoRecord in order and
  // size.
  std::memcpy(&pos.castling, &undo, STATE_BLOCK_SIZE);
}

template void unmake_castling_rook<WHITE>(Square);
template void unmake_castling_rook<BLACK>(Square);

#define INSTANTIATE(M)                                          \
  template void unmake_move<M, WHITE>(Move, const UndoRecord&); \
  template void unmake_move<M, BLACK>(Move, const UndoRecord&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
