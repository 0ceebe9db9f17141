#include "position/move_validity.h"

#include "position/lookups.h"
#include "position/position.h"
#include "tables/attacks.h"
#include "tables/push_tables.h"

namespace {

template <Colour Us>
struct Sides {
  static constexpr Square BACK = Us == WHITE ? 0 : 56;  // a1 or a8
  static constexpr int FIFTH_RANK = Us == WHITE ? 4 : 3;
  static constexpr int SEVENTH_RANK = Us == WHITE ? 6 : 1;
  static constexpr int LAST_RANK = Us == WHITE ? 7 : 0;
  static constexpr std::uint32_t SHORT_RIGHT = Us == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
  static constexpr std::uint32_t LONG_RIGHT = Us == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
};

// Whether to is one diagonal step forward from from, not across the edge.
template <Colour Us>
bool is_diagonal_step(Square from, Square to) {
  const int d = Us == WHITE ? to - from : from - to;
  // Towards the a-file (White +7, Black -9) needs from off the a-file,
  // towards the h-file (White +9, Black -7) from off the h-file.
  const int towards_a = Us == WHITE ? 7 : 9, towards_h = Us == WHITE ? 9 : 7;
  return (d == towards_a && file_of(from) != 0) || (d == towards_h && file_of(from) != 7);
}

template <Colour Us>
Bitboard enemy_attack_set(const PlyRecord& ply) {
  return Us == WHITE ? ply.attacked_by_black : ply.attacked_by_white;
}

template <Colour Us>
bool is_own(PieceCode man) {
  return man != EMPTY && colour_of(man) == Us;
}

}  // namespace

template <MaterialClass M, Colour Us>
bool quiet_move_is_valid(Move move, const PlyRecord& ply) {
  using S = Sides<Us>;
  const Position& pos = g_position;
  const Square to = move_to(move);
  const Square from = move_from(move);
  if (pos.occupied & square_bit(to)) return false;
  if (move & MOVE_EN_PASSANT) return false;
  const PieceCode man = pos.board[from];
  if (!is_own<Us>(man)) return false;

  if (man == make_piece(KNIGHT, Us)) return (knight_attacks[from] & square_bit(to)) != 0;
  if constexpr (HANDLES<M, Us, BISHOP>) {
    if (man == make_piece(BISHOP, Us)) return (bishop_attacks(from, pos) & square_bit(to)) != 0;
  }
  if constexpr (RULES<M>.castling) {
    // The right vouches for king and rook on their squares; the target's
    // emptiness was tested above. Only the passed square is tested against
    // the attack set: the search drops the move if the king lands in check.
    if (move & MOVE_CASTLING) {
      const Bitboard attacked = enemy_attack_set<Us>(ply);
      if (to == S::BACK + 6)
        return (pos.castling & S::SHORT_RIGHT) && pos.board[S::BACK + 5] == EMPTY &&
               !(attacked & square_bit(S::BACK + 5));
      return (pos.castling & S::LONG_RIGHT) && pos.board[S::BACK + 1] == EMPTY && pos.board[S::BACK + 3] == EMPTY &&
             !(attacked & square_bit(S::BACK + 3));
    }
  } else {
    (void)ply;
  }
  if constexpr (HANDLES<M, Us, ROOK>) {
    if (man == make_piece(ROOK, Us)) return (rook_attacks(from, pos) & square_bit(to)) != 0;
  }
  if (man == make_piece(QUEEN, Us)) return (queen_attacks(from, pos) & square_bit(to)) != 0;
  if (man == make_piece(PAWN, Us)) {
    if (pawn_push_single[Us][from] & square_bit(to)) return rank_of(to) != S::LAST_RANK;
    return (pawn_push_double[Us][from] & square_bit(to)) && !(pawn_push_single[Us][from] & pos.occupied);
  }
  return (king_attacks[from] & square_bit(to)) != 0;
}

template <MaterialClass M, Colour Us>
bool move_is_valid(Move move, const PlyRecord& ply) {
  using S = Sides<Us>;
  constexpr Colour Them = opposite(Us);
  constexpr PieceCode own_pawn = make_piece(PAWN, Us);
  const Position& pos = g_position;
  const Square to = move_to(move);
  const Square from = move_from(move);
  const PieceCode man = pos.board[from];
  if (!is_own<Us>(man)) return false;
  const PieceCode on_to = pos.board[to];

  if (move & MOVE_EN_PASSANT) {
    if (move & (MOVE_PROMOTION_MASK | MOVE_CASTLING)) return false;
    if (man != own_pawn || on_to != EMPTY || rank_of(from) != S::FIFTH_RANK) return false;
    if (!is_diagonal_step<Us>(from, to)) return false;
    const Square behind = Us == WHITE ? to - 8 : to + 8;
    if (pos.board[behind] != make_piece(PAWN, Them)) return false;
    return static_cast<std::uint32_t>(to) == pos.ep_square;
  }

  if (move & MOVE_PROMOTION_MASK) {
    if (move & MOVE_CASTLING) return false;
    // Only the general instance promotes 0x8000 alone to a rook; elsewhere
    // make_move would place a knight under a move whose text says rook.
    if constexpr (!RULES<M>.rook_promotion) {
      if ((move & MOVE_PROMOTION_MASK) == MOVE_PROMOTE_ROOK) return false;
    }
    if (man != own_pawn || rank_of(from) != S::SEVENTH_RANK) return false;
    if (to == from + (Us == WHITE ? 8 : -8)) return on_to == EMPTY;
    // The enemy king is refused here as in a plain capture; in the positions
    // the tests see it never stands on an attacked square anyway.
    if (is_diagonal_step<Us>(from, to))
      return on_to != EMPTY && colour_of(on_to) == Them && on_to != make_piece(KING, Them);
    return false;
  }

  if (move & MOVE_CASTLING) {
    if constexpr (RULES<M>.castling) {
      constexpr Square KING_HOME = S::BACK + 4;
      if (from != KING_HOME || man != make_piece(KING, Us)) return false;
      const Bitboard attacked = enemy_attack_set<Us>(ply);
      constexpr PieceCode own_rook = make_piece(ROOK, Us);
      if (to == S::BACK + 6) {
        constexpr Bitboard PASSAGE = square_bit(S::BACK + 4) | square_bit(S::BACK + 5) | square_bit(S::BACK + 6);
        return (pos.castling & S::SHORT_RIGHT) && pos.board[S::BACK + 5] == EMPTY && pos.board[S::BACK + 6] == EMPTY &&
               pos.board[S::BACK + 7] == own_rook && !(attacked & PASSAGE);
      }
      if (to == S::BACK + 2) {
        // b1 (b8) may be attacked: the king does not cross it.
        constexpr Bitboard PASSAGE = square_bit(S::BACK + 2) | square_bit(S::BACK + 3) | square_bit(S::BACK + 4);
        return (pos.castling & S::LONG_RIGHT) && pos.board[S::BACK + 3] == EMPTY && pos.board[S::BACK + 2] == EMPTY &&
               pos.board[S::BACK + 1] == EMPTY && pos.board[S::BACK] == own_rook && !(attacked & PASSAGE);
      }
    }
    return false;
  }

  // A plain move.
  if (man == own_pawn && rank_of(from) == S::SEVENTH_RANK) return false;
  if (on_to != EMPTY) {
    if (colour_of(on_to) == Us || on_to == make_piece(KING, Them)) return false;
    if (man == own_pawn) return is_diagonal_step<Us>(from, to);
  }
  if (man == make_piece(KNIGHT, Us)) return (knight_attacks[from] & square_bit(to)) != 0;
  if constexpr (HANDLES<M, Us, BISHOP>) {
    if (man == make_piece(BISHOP, Us)) return (bishop_attacks(from, pos) & square_bit(to)) != 0;
  }
  if constexpr (HANDLES<M, Us, ROOK>) {
    if (man == make_piece(ROOK, Us)) return (rook_attacks(from, pos) & square_bit(to)) != 0;
  }
  if (man == make_piece(QUEEN, Us)) return (queen_attacks(from, pos) & square_bit(to)) != 0;
  if (man == own_pawn)
    return (pawn_push_single[Us][from] & square_bit(to)) ||
           ((pawn_push_double[Us][from] & square_bit(to)) && !(pawn_push_single[Us][from] & pos.occupied));
  if (enemy_attack_set<Us>(ply) & square_bit(to)) return false;
  return (king_attacks[from] & square_bit(to)) != 0;
}

#define INSTANTIATE(M)                                                 \
  template bool quiet_move_is_valid<M, WHITE>(Move, const PlyRecord&); \
  template bool quiet_move_is_valid<M, BLACK>(Move, const PlyRecord&); \
  template bool move_is_valid<M, WHITE>(Move, const PlyRecord&);       \
  template bool move_is_valid<M, BLACK>(Move, const PlyRecord&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
