#include "position/position_check.h"

// The one include that points up the layers: whether the side not to move is
// in check is judged with the general evaluation's attack sets, so that the
// check and the search agree on what "attacked" means.
#include "eval/evaluate.h"  // layer-exception: position check uses the evaluation
#include "position/ply_record.h"
#include "position/position.h"

namespace {

// Bounds that keep every fixed-size list and table downstream in range: at
// most 16 men and 8 pawns a side, no more promoted extras than missing pawns,
// and no pawn on the first or last rank.
bool material_is_reachable(const Position& pos) {
  for (Colour c : {WHITE, BLACK}) {
    if (popcount(pos.pieces[c]) > 16) return false;
    const int pawns = popcount(pos.pieces[make_piece(PAWN, c)]);
    if (pawns > 8) return false;
    auto extra = [&](PieceType t, int normal) {
      const int n = popcount(pos.pieces[make_piece(t, c)]);
      return n > normal ? n - normal : 0;
    };
    if (extra(QUEEN, 1) + extra(ROOK, 2) + extra(BISHOP, 2) + extra(KNIGHT, 2) > 8 - pawns) return false;
  }
  return ((pos.pieces[WHITE_PAWN] | pos.pieces[BLACK_PAWN]) & (RANK_1 | RANK_8)) == 0;
}

}  // namespace

bool position_is_valid() {
  const Position& pos = g_position;
  if (side_to_move != WHITE && side_to_move != BLACK) return false;

  const auto* b = pos.board;
  if ((pos.castling & CASTLE_WHITE_SHORT) && (b[E1] != WHITE_KING || b[H1] != WHITE_ROOK)) return false;
  if ((pos.castling & CASTLE_WHITE_LONG) && (b[E1] != WHITE_KING || b[A1] != WHITE_ROOK)) return false;
  if ((pos.castling & CASTLE_BLACK_SHORT) && (b[E8] != BLACK_KING || b[H8] != BLACK_ROOK)) return false;
  if ((pos.castling & CASTLE_BLACK_LONG) && (b[E8] != BLACK_KING || b[A8] != BLACK_ROOK)) return false;

  if (pos.ep_square != 0) {
    const Square e = static_cast<Square>(pos.ep_square);
    if (e > 63) return false;
    // The square passed over and the pawn's origin must both be empty.
    if (side_to_move == WHITE) {
      if (rank_of(e) != 5 || b[e - 8] != BLACK_PAWN) return false;
      if (!((file_of(e) > 0 && b[e - 9] == WHITE_PAWN) || (file_of(e) < 7 && b[e - 7] == WHITE_PAWN))) return false;
      if (b[e] != EMPTY || b[e + 8] != EMPTY) return false;
    } else {
      if (rank_of(e) != 2 || b[e + 8] != WHITE_PAWN) return false;
      if (!((file_of(e) > 0 && b[e + 7] == BLACK_PAWN) || (file_of(e) < 7 && b[e + 9] == BLACK_PAWN))) return false;
      if (b[e] != EMPTY || b[e - 8] != EMPTY) return false;
    }
  }

  if (pos.history_count < pos.rule50) return false;
  if (compute_hash_key(pos) != pos.key || compute_pawn_key(pos) != pos.pawn_key ||
      compute_material_index(pos) != pos.material_index || compute_material_balance(pos) != pos.material_balance)
    return false;
  if (popcount(pos.pieces[WHITE_KING]) != 1 || popcount(pos.pieces[BLACK_KING]) != 1) return false;
  if (!material_is_reachable(pos)) return false;

  // The general evaluation fills the attack sets of record 0; its score is
  // kept in the side to move's view, as the search keeps every record.
  PlyRecord& rec = search_stack[0];
  evaluate<MATERIAL_CLASS_GENERAL>(side_to_move, rec);
  if (side_to_move == BLACK) rec.static_eval = -rec.static_eval;
  const Bitboard attackers = side_to_move == WHITE ? rec.attacked_by_white : rec.attacked_by_black;
  const Bitboard enemy_king = pos.pieces[make_piece(KING, opposite(side_to_move))];
  return (attackers & enemy_king) == 0;
}
