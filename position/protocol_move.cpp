#include "position/protocol_move.h"

#include "position/position.h"
#include "tables/keys.h"

namespace {

// The rook's half of a castling, when the move is one of the four castling
// king moves made by that side's king from its home square with its own rook
// in the corner and an empty square to land on. Anything else named castling
// is played as a plain king move.
bool move_castling_rook(Position& pos, PieceCode king, Square from, Square to) {
  struct Castle {
    PieceCode king;
    Square from, to, rook_from, rook_to;
    int key;
  };
  static constexpr Castle CASTLES[] = {
      {WHITE_KING, E1, G1, H1, F1, CASTLE_ROOK_WHITE_SHORT},
      {WHITE_KING, E1, C1, A1, D1, CASTLE_ROOK_WHITE_LONG},
      {BLACK_KING, E8, G8, H8, F8, CASTLE_ROOK_BLACK_SHORT},
      {BLACK_KING, E8, C8, A8, D8, CASTLE_ROOK_BLACK_LONG},
  };
  for (const Castle& c : CASTLES) {
    if (king != c.king || from != c.from || to != c.to) continue;
    const PieceCode rook = make_piece(ROOK, colour_of(king));
    // The rook must find its square empty, or a man would vanish under it.
    if (pos.board[c.rook_from] != rook || pos.board[c.rook_to] != EMPTY) return false;
    pos.board[c.rook_from] = EMPTY;
    pos.board[c.rook_to] = rook;
    pos.key ^= CASTLE_ROOK_KEYS[c.key];
    return true;
  }
  return false;
}

}  // namespace

bool apply_position_move(InputMove move) {
  Position& pos = g_position;
  const Square to = static_cast<Square>(move & 63);
  const Square from = static_cast<Square>((move >> 6) & 63);
  const PieceCode mover = pos.board[from];
  if (mover == EMPTY || pos.history_count >= PROTOCOL_MOVES_MAX) return false;

  pos.key_history[pos.history_count++] = pos.key;

  const std::uint32_t rights = pos.castling & castle_rights_mask[to] & castle_rights_mask[from];
  pos.key ^= castle_keys[pos.castling ^ rights];
  pos.castling = rights;
  pos.rule50 += 1;

  if (pos.ep_square != 0) {
    pos.key ^= ep_keys[pos.ep_square & 7];
    pos.ep_square = 0;
  }

  pos.board[from] = EMPTY;
  pos.key ^= piece_key(mover, from) ^ piece_key(mover, to);

  if (pos.board[to] != EMPTY) {
    pos.key ^= piece_key(pos.board[to], to);
    pos.rule50 = 0;
  } else if ((move & INPUT_CASTLING) && type_of(mover) == KING) {
    if (move_castling_rook(pos, mover, from, to)) pos.rule50 = 0;
  }

  pos.board[to] = mover;

  if (type_of(mover) == PAWN) {
    const Colour us = colour_of(mover);
    const PieceCode enemy_pawn = make_piece(PAWN, opposite(us));
    pos.rule50 = 0;
    // Only a pawn that stands behind the to-square can be taken en passant.
    if ((move & INPUT_EN_PASSANT) && pos.board[to ^ 8] == enemy_pawn) {
      pos.board[to ^ 8] = EMPTY;
      pos.key ^= piece_key(enemy_pawn, to ^ 8);
    }
    if (move & INPUT_PROMOTION_MASK) {
      const PieceType kind = (move & INPUT_PROMOTE_ROOK)     ? ROOK
                             : (move & INPUT_PROMOTE_BISHOP) ? BISHOP
                             : (move & INPUT_PROMOTE_KNIGHT) ? KNIGHT
                                                             : QUEEN;
      const PieceCode promoted = make_piece(kind, us);
      pos.board[to] = promoted;
      pos.key ^= piece_key(mover, to) ^ piece_key(promoted, to);
    }
    if ((to ^ from) == 16) {
      const bool capturer_beside =
          (file_of(to) > 0 && pos.board[to - 1] == enemy_pawn) || (file_of(to) < 7 && pos.board[to + 1] == enemy_pawn);
      if (capturer_beside) {
        pos.ep_square = static_cast<std::uint32_t>((from + to) / 2);
        pos.key ^= ep_keys[pos.ep_square & 7];
      }
    }
  }

  pos.key ^= SIDE_KEY;
  side_to_move = opposite(side_to_move);
  return true;
}
