/*
 * Plays a move or a null move on g_position, adjusting board, bitboards, occupancies, keys,
 * piece-square sums and material step by step instead of recomputing them. make_move saves the old
 * state in the undo record, lifts the mover, removes a victim, sets the mover down and then
 * handles the pawn specials. The side comes from the template argument Us, which has to match the
 * man on the from-square.
 */
#include "position/make_move.h"

#include <cstring>

#include "core/engine_records.h"
#include "position/node_hook.h"
#include "tables/attacks.h"
#include "tables/keys.h"
#include "tables/psq.h"

namespace {

// End of a node block: poll the input, then abandon the search on a stop or
// when the time maximum has passed. Kept out of line: it runs once in 32,768
// moves.
template <bool Throttle>
[[gnu::noinline, gnu::cold]] void end_node_block() {
  ++node_blocks;
  node_countdown = NODE_BLOCK;
  engine_hooks.poll_input();
  const std::uint32_t elapsed = engine_hooks.tick_ms() - search_start_time;
  if (stop_now || (elapsed >= search_request.time_maximum && !search_request.no_time_stop)) {
    stop_after_iteration = true;
    throw SearchAborted{};
  }
  if constexpr (Throttle) {
    // A cpu_usage of 70 sleeps 30 ms per block; 100 skips the sleep.
    if (settings.cpu_usage < 100) engine_hooks.sleep_ms(static_cast<std::uint32_t>(100 - settings.cpu_usage));
  }
}

}  // namespace

template <Colour Us>
void make_castling_rook(Square king_to) {
  Position& pos = g_position;
  const CastlingRookSquares rook = castling_rook_squares<Us>(king_to);
  shift_castling_rook<Us>(rook.home, rook.castled);
  // The rook's opening values on its squares (its endgame values there are 0).
  const bool is_short = file_of(rook.home) == 7;
  constexpr int sign = Us == WHITE ? 1 : -1;
  // The sums are kept from White's side, so the value for Black's rook is subtracted.
  pos.psq_opening += sign * (is_short ? 208 : 312);
  if constexpr (Us == WHITE)
    pos.key ^= CASTLE_ROOK_KEYS[is_short ? CASTLE_ROOK_WHITE_SHORT : CASTLE_ROOK_WHITE_LONG];
  else
    pos.key ^= CASTLE_ROOK_KEYS[is_short ? CASTLE_ROOK_BLACK_SHORT : CASTLE_ROOK_BLACK_LONG];
  pos.rule50 = 0;
}

template <MaterialClass M, Colour Us>
void make_move(Move move, UndoRecord& undo) {
  constexpr Colour Them = opposite(Us);
  constexpr PieceCode own_pawn = make_piece(PAWN, Us);
  constexpr PieceCode enemy_pawn = make_piece(PAWN, Them);

  if constexpr (Us == WHITE) {
    // The countdown runs before the position is touched, so an abort thrown from here leaves this
    // move unplayed, with nothing of it to take back.
    if (--node_countdown == 0) [[unlikely]]
      end_node_block<RULES<M>.cpu_throttle>();
  }

  Position& pos = g_position;
  // Copies the block of fields that begins at castling; it must precede every change below, or the
  // old values would be lost.
  std::memcpy(&undo, &pos.castling, STATE_BLOCK_SIZE);
  pos.key_history[pos.history_count++] = pos.key;

  const Square to = move_to(move);
  const Square from = move_from(move);
  const PieceCode mover = pos.board[from];
  pos.rule50 += 1;

  if constexpr (RULES<M>.castling) {
    // A right survives only if the masks of both squares keep it: a rook going from a1 to a8 can
    // end one right of each side. The key entry is chosen by the rights just lost, index 0 when
    // there are none.
    const std::uint32_t rights = pos.castling & castle_rights_mask[from] & castle_rights_mask[to];
    pos.key ^= castle_keys[pos.castling ^ rights];
    pos.castling = rights;
  }
  if (pos.ep_square != 0) {
    pos.key ^= ep_keys[pos.ep_square & 7];
    pos.ep_square = 0;
  }

  // Lift the mover.
  pos.board[from] = EMPTY;
  pos.pieces[Us] ^= square_bit(from);
  pos.pieces[mover] ^= square_bit(from);
  toggle_occupancy(pos, from);

  const PsqValue& psq_from = psq(mover, from);
  const PsqValue& psq_to = psq(mover, to);
  if constexpr (RULES<M>.carries_psq_opening) pos.psq_opening += psq_to.opening - psq_from.opening;
  pos.psq_endgame += psq_to.endgame - psq_from.endgame;
  const std::uint64_t mover_keys = piece_key(mover, from) ^ piece_key(mover, to);
  pos.key ^= mover_keys;
  if (mover == own_pawn) pos.pawn_key ^= mover_keys;

  const PieceCode victim = pos.board[to];
  // En passant finds this square empty, so captured records EMPTY and the pawn is removed further
  // down.
  undo.captured = static_cast<std::uint32_t>(victim);
  if (victim != EMPTY) {
    pos.pieces[Them] ^= square_bit(to);
    pos.pieces[victim] ^= square_bit(to);
    pos.psq_opening -= psq(victim, to).opening;
    pos.psq_endgame -= psq(victim, to).endgame;
    pos.key ^= piece_key(victim, to);
    if (victim == enemy_pawn) pos.pawn_key ^= piece_key(victim, to);
    pos.material_index -= material_index_delta[victim - 2];
    pos.material_balance -= material_balance_delta[victim - 2];
    pos.rule50 = 0;
  } else {
    // On a capture the square stays occupied, so only a move to an empty square toggles it.
    toggle_occupancy(pos, to);
    if constexpr (RULES<M>.castling) {
      if (move & MOVE_CASTLING) make_castling_rook<Us>(to);
    }
  }

  pos.board[to] = mover;
  pos.pieces[Us] |= square_bit(to);
  pos.pieces[mover] |= square_bit(to);

  if (mover == own_pawn) {
    pos.rule50 = 0;
    if (move & MOVE_EN_PASSANT) {
      // The taken pawn stands one rank behind the to-square: for d6 (43) that is d5 (35), for d3
      // (19) it is d4 (27).
      const Square cap = to ^ 8;
      pos.board[cap] = EMPTY;
      pos.pieces[Them] ^= square_bit(cap);
      pos.pieces[enemy_pawn] ^= square_bit(cap);
      toggle_occupancy(pos, cap);
      pos.psq_opening -= psq(enemy_pawn, cap).opening;
      pos.psq_endgame -= psq(enemy_pawn, cap).endgame;
      pos.key ^= piece_key(enemy_pawn, cap);
      pos.pawn_key ^= piece_key(enemy_pawn, cap);
      pos.material_index -= material_index_delta[enemy_pawn - 2];
      pos.material_balance -= material_balance_delta[enemy_pawn - 2];
    }
    if (move & MOVE_PROMOTION_MASK) {
      const PieceCode promoted = promoted_piece<M, Us>(move);
      // The pawn has already been set down here, so its bitboard entry, scores and keys on this
      // square are exchanged for those of the new piece; occupancy and pieces[Us] need no change.
      pos.board[to] = promoted;
      pos.pieces[own_pawn] ^= square_bit(to);
      pos.pieces[promoted] |= square_bit(to);
      pos.psq_opening += psq(promoted, to).opening - psq(own_pawn, to).opening;
      pos.psq_endgame += psq(promoted, to).endgame - psq(own_pawn, to).endgame;
      pos.key ^= piece_key(promoted, to) ^ piece_key(own_pawn, to);
      pos.pawn_key ^= piece_key(own_pawn, to);
      pos.material_index += material_index_delta[promoted - 2] - material_index_delta[own_pawn - 2];
      pos.material_balance += material_balance_delta[promoted - 2] - material_balance_delta[own_pawn - 2];
    }
    // Among pawn moves only a double step gives 16: e2 (12) to e4 (28), with e3 (20) between. The
    // square and its key are set only when an enemy pawn stands ready to take, so that otherwise
    // equal positions get equal keys.
    if ((to ^ from) == 16 && (ep_capturer_masks[Us][to & 7] & pos.pieces[enemy_pawn])) {
      pos.ep_square = static_cast<std::uint32_t>((from + to) / 2);
      pos.key ^= ep_keys[pos.ep_square & 7];
    }
  }

  pos.key ^= SIDE_KEY;
}

template <MaterialClass M, Colour Us>
void make_null_move(NullMoveUndo& undo) {
  Position& pos = g_position;
  // Besides the added history entry, a null move changes only these three fields, so the full
  // state block is not saved.
  undo.ep_square = pos.ep_square;
  undo.rule50 = pos.rule50;
  undo.key = pos.key;
  pos.key_history[pos.history_count++] = pos.key;
  pos.key ^= SIDE_KEY;
  if constexpr (RULES<M>.null_move_resets_rule50) pos.rule50 = 0;
  if (pos.ep_square != 0) {
    pos.key ^= ep_keys[pos.ep_square & 7];
    pos.ep_square = 0;
  }
}

template void make_castling_rook<WHITE>(Square);
template void make_castling_rook<BLACK>(Square);

#define INSTANTIATE(M)                                   \
  template void make_move<M, WHITE>(Move, UndoRecord&);  \
  template void make_move<M, BLACK>(Move, UndoRecord&);  \
  template void make_null_move<M, WHITE>(NullMoveUndo&); \
  template void make_null_move<M, BLACK>(NullMoveUndo&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
