#include "position/exchange.h"

#include "position/position.h"
#include "tables/attacks.h"
#include "tables/see_tables.h"

namespace {

// What an instance's exchange works with, from the pieces of its class
// (either colour): which kinds it collects and takes, and which slider sets
// it builds. Men of other kinds neither attack nor defend in its swap.
template <MaterialClass M>
struct ExchangeKinds {
  static constexpr bool KNIGHTS = CLASS_PIECE_OF_EITHER<M, KNIGHT>;
  static constexpr bool BISHOPS = CLASS_PIECE_OF_EITHER<M, BISHOP>;
  static constexpr bool ROOKS = CLASS_PIECE_OF_EITHER<M, ROOK>;
  static constexpr bool QUEENS = CLASS_PIECE_OF_EITHER<M, QUEEN>;
  static constexpr bool DIAGONAL = BISHOPS || QUEENS;  // bishops and queens collected
  static constexpr bool STRAIGHT = ROOKS || QUEENS;    // rooks and queens collected
};

constexpr int KING_CAPTURE_VALUE_ENEMY = 1999;
constexpr int KING_CAPTURE_VALUE_OWN = 2999;

}  // namespace

template <MaterialClass M, Colour Us>
bool see_not_losing(Move move) {
  using K = ExchangeKinds<M>;
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;
  const Square to = move_to(move);
  const Square from = move_from(move);

  const int victim_value = see_values[pos.board[to]];
  const int mover_value = see_values[pos.board[from]];
  if (victim_value >= mover_value || (move & MOVE_EN_PASSANT)) return true;
  // Whenever a pawn attacks the square, the pawn decides: an enemy one here,
  // an own one after the knight and bishop tests.
  if (pawn_attacks[Us][to] & pos.pieces[make_piece(PAWN, Them)]) return false;
  const int margin = mover_value - victim_value;

  Bitboard attackers = 0;
  if constexpr (K::KNIGHTS) {
    attackers = knight_attacks[to] & (pos.pieces[WHITE_KNIGHT] | pos.pieces[BLACK_KNIGHT]);
    // Above a margin of 3 the enemy's recapture with a minor piece costs more
    // than taking that piece back can win.
    if (margin > 3 && (attackers & pos.pieces[make_piece(KNIGHT, Them)])) return false;
  }

  // Line indices of the to-square's four lines, taken once: a shift is the
  // same for every square of a line, so they serve every lookup below.
  int index_a8h1 = 0, index_a1h8 = 0, index_rank = 0, index_file = 0;
  Bitboard diagonal_set = 0, straight_set = 0;
  if constexpr (K::DIAGONAL) {
    index_a8h1 = static_cast<int>((pos.occupied_a8h1 >> shift_a8h1[to]) & 63);
    index_a1h8 = static_cast<int>((pos.occupied_a1h8 >> shift_a1h8[to]) & 63);
    diagonal_set = pos.pieces[WHITE_QUEEN] | pos.pieces[BLACK_QUEEN];
    if constexpr (K::BISHOPS) diagonal_set |= pos.pieces[WHITE_BISHOP] | pos.pieces[BLACK_BISHOP];
    attackers |= (attacks_a8h1[to][index_a8h1] | attacks_a1h8[to][index_a1h8]) & diagonal_set;
    if constexpr (K::BISHOPS) {
      if (margin > 3 && (attackers & pos.pieces[make_piece(BISHOP, Them)])) return false;
    }
  }

  if (pawn_attacks[Them][to] & pos.pieces[make_piece(PAWN, Us)]) return true;

  if constexpr (K::STRAIGHT) {
    index_rank = static_cast<int>((pos.occupied >> shift_rank[to]) & 63);
    index_file = static_cast<int>((pos.occupied_r90 >> shift_file[to]) & 63);
    straight_set = pos.pieces[WHITE_QUEEN] | pos.pieces[BLACK_QUEEN];
    if constexpr (K::ROOKS) straight_set |= pos.pieces[WHITE_ROOK] | pos.pieces[BLACK_ROOK];
    attackers |= (attacks_rank[to][index_rank] | attacks_file[to][index_file]) & straight_set;
  }
  const Bitboard kings = pos.pieces[WHITE_KING] | pos.pieces[BLACK_KING];
  attackers |= king_attacks[to] & kings;
  attackers &= ~(square_bit(from) | square_bit(to));

  Bitboard candidates = ~(square_bit(from) | square_bit(to));

  // The first man beyond s on the line from s through the to-square, on the
  // side away from it, when it is a slider of that line's kind (either
  // colour) that has not been in the exchange yet. The lookups use the
  // position's occupancy throughout; the candidate mask keeps used men out.
  // A bishop always stands on a diagonal of the to-square and a rook on its
  // rank or file, so the slider set of the line is the set of the man's kind.
  auto beyond = [&](Square s) -> Bitboard {
    switch (see_line_type[s][to]) {
      case LINE_A8H1:
        if constexpr (K::DIAGONAL) return attacks_a8h1[s][index_a8h1] & diagonal_set & candidates;
        break;
      case LINE_A1H8:
        if constexpr (K::DIAGONAL) return attacks_a1h8[s][index_a1h8] & diagonal_set & candidates;
        break;
      case LINE_RANK:
        if constexpr (K::STRAIGHT) return attacks_rank[s][index_rank] & straight_set & candidates;
        break;
      case LINE_FILE:
        if constexpr (K::STRAIGHT) return attacks_file[s][index_file] & straight_set & candidates;
        break;
      default: break;
    }
    return 0;
  };
  attackers |= beyond(from);

  // Takes the side's least valuable capturer out of the attacker set, in the
  // order knight, bishop, rook, queen, king, lowest square first among men
  // of one kind; a slider lets the one behind it join. Kings never leave.
  // Returns the capturer's kind, 0 when the side has none left.
  auto take = [&](Colour side) -> PieceType {
    if constexpr (K::KNIGHTS) {
      if (const Bitboard b = attackers & pos.pieces[make_piece(KNIGHT, side)]) {
        attackers ^= b & -b;
        return KNIGHT;
      }
    }
    if constexpr (K::BISHOPS) {
      if (const Bitboard b = attackers & pos.pieces[make_piece(BISHOP, side)]) {
        const Square s = lsb(b);
        attackers ^= square_bit(s);
        attackers |= beyond(s);
        return BISHOP;
      }
    }
    if constexpr (K::ROOKS) {
      if (const Bitboard b = attackers & pos.pieces[make_piece(ROOK, side)]) {
        const Square s = lsb(b);
        attackers ^= square_bit(s);
        attackers |= beyond(s);
        return ROOK;
      }
    }
    if constexpr (K::QUEENS) {
      if (const Bitboard b = attackers & pos.pieces[make_piece(QUEEN, side)]) {
        const Square s = lsb(b);
        attackers ^= square_bit(s);
        attackers |= beyond(s);
        return QUEEN;
      }
    }
    if (attackers & pos.pieces[make_piece(KING, side)]) return KING;
    return 0;
  };
  constexpr int CAPTURE_VALUE[7] = {0, 1, 3, 3, 5, 10, 0};

  int balance = victim_value - mover_value;
  for (;;) {
    candidates &= ~attackers;
    const PieceType enemy = take(Them);
    if (enemy == 0) return true;
    balance += enemy == KING ? KING_CAPTURE_VALUE_ENEMY : CAPTURE_VALUE[enemy];
    if (balance < 0) return false;
    const PieceType own = take(Us);
    if (own == 0) return false;
    int value = CAPTURE_VALUE[own];
    if (own == KING) {
      if (balance > 1000) return true;
      value = KING_CAPTURE_VALUE_OWN;
    }
    balance -= value;
    if (balance >= 0) return true;
  }
}

#define INSTANTIATE(M)                               \
  template bool see_not_losing<M, WHITE>(Move move); \
  template bool see_not_losing<M, BLACK>(Move move);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
