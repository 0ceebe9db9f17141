#include "position/captures.h"

#include "position/lookups.h"
#include "position/position.h"
#include "tables/attacks.h"
#include "tables/evasion_tables.h"

namespace {

// Key of a capture of the man v by a mover of kind T: 32 points per victim
// code, so the victim decides first; then the cheaper mover. Black's keys
// sit 24 higher within a victim code, whose own codes are one lower.
template <Colour Us, PieceType T>
constexpr std::uint32_t capture_key(PieceCode v) {
  constexpr std::uint32_t base = Us == BLACK ? 24 : 0;
  const auto u = static_cast<std::uint32_t>(v);
  if constexpr (T == PAWN) return 32 * u + 105 + base;
  if constexpr (T == KNIGHT) return 32 * u + 96 + base + (u & 12);
  if constexpr (T == BISHOP) return 32 * u + 88 + base + (u & 12);
  if constexpr (T == ROOK) return 32 * u + 80 + base + (u & 8);
  if constexpr (T == QUEEN) return 32 * u + 72 + base + ((u - 2) & 8);
  return 32 * u + 64 + base;
}

}  // namespace

template <MaterialClass M, Colour Us>
void generate_captures(Move* moves, std::uint32_t* keys, Bitboard targets, const PlyRecord& rec) {
  constexpr Colour Them = opposite(Us);
  constexpr Bitboard PROMOTION_RANK_FROM = Us == WHITE ? rank_bits(6) : rank_bits(1);
  constexpr int FORWARD = Us == WHITE ? 8 : -8;
  constexpr int WEST = FORWARD - 1;  // capture toward the a-file
  constexpr int EAST = FORWARD + 1;  // capture toward the h-file
  const Position& pos = g_position;
  const PieceCode* board = pos.board;
  const Bitboard own_pawns = pos.pieces[make_piece(PAWN, Us)];
  int n = 0;
  auto add = [&](Square from, Square to, Move flags, std::uint32_t key) {
    moves[n] = make_move_word(from, to, flags);
    keys[n] = key;
    ++n;
  };
  auto shift = [](Bitboard b, int by) { return by > 0 ? b << by : b >> -by; };

  // 1. Pawn captures short of promotion, toward the a-file, then the h-file.
  const Bitboard pawns = own_pawns & ~PROMOTION_RANK_FROM;
  for (Bitboard b = shift(pawns & ~FILE_A, WEST) & targets; b;) {
    const Square to = pop_lsb(b);
    add(to - WEST, to, 0, capture_key<Us, PAWN>(board[to]));
  }
  for (Bitboard b = shift(pawns & ~FILE_H, EAST) & targets; b;) {
    const Square to = pop_lsb(b);
    add(to - EAST, to, 0, capture_key<Us, PAWN>(board[to]));
  }

  // 2. En passant, the pawn on the h-file side first.
  if (pos.ep_square != 0) {
    const Square ep = static_cast<Square>(pos.ep_square);
    if (const Bitboard east = pawn_capturer_east[Us][ep] & own_pawns)
      add(lsb(east), ep, MOVE_EN_PASSANT, CAPTURE_KEY_EN_PASSANT);
    if (const Bitboard west = pawn_capturer_west[Us][ep] & own_pawns)
      add(lsb(west), ep, MOVE_EN_PASSANT, CAPTURE_KEY_EN_PASSANT);
  }

  // 3. Knights, bishops, rooks, queens, each kind the instance knows.
  auto piece_captures = [&]<PieceType T>(auto attacks_from) {
    if constexpr (HANDLES<M, Us, T>) {
      for (Bitboard b = pos.pieces[make_piece(T, Us)]; b;) {
        const Square from = pop_lsb(b);
        for (Bitboard t = attacks_from(from) & targets; t;) {
          const Square to = pop_lsb(t);
          add(from, to, 0, capture_key<Us, T>(board[to]));
        }
      }
    }
  };
  piece_captures.template operator()<KNIGHT>([](Square s) { return knight_attacks[s]; });
  piece_captures.template operator()<BISHOP>([](Square s) { return bishop_attacks(s); });
  piece_captures.template operator()<ROOK>([](Square s) { return rook_attacks(s); });
  piece_captures.template operator()<QUEEN>([](Square s) { return queen_attacks(s); });

  // 4. The king, onto squares the enemy does not attack.
  {
    const Bitboard enemy_attacks = Us == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
    const Square from = lsb(pos.pieces[make_piece(KING, Us)]);
    for (Bitboard t = king_attacks[from] & targets & ~enemy_attacks; t;) {
      const Square to = pop_lsb(t);
      add(from, to, 0, capture_key<Us, KING>(board[to]));
    }
  }

  // 5. Promotions: per pawn the pushes, then the captures toward the a-file
  // and toward the h-file; queen, knight, rook within each group.
  if (const Bitboard promoting = own_pawns & PROMOTION_RANK_FROM) {
    const Bitboard enemy_king = pos.pieces[make_piece(KING, Them)];
    auto knight_allowed = [&](Square to) {
      if constexpr (RULES<M>.knight_promotion_checks)
        return (knight_attacks[to] & enemy_king) != 0;
      else
        return true;
    };
    auto promotions = [&](Square from, Square to, std::uint32_t queen_key, std::uint32_t under_key) {
      add(from, to, MOVE_PROMOTE_QUEEN, queen_key);
      if (knight_allowed(to)) add(from, to, MOVE_PROMOTE_KNIGHT, under_key);
      if constexpr (RULES<M>.rook_promotion) add(from, to, MOVE_PROMOTE_ROOK, under_key);
    };
    for (Bitboard b = promoting; b;) {
      const Square from = pop_lsb(b);
      const Square ahead = from + FORWARD;
      if (!(pos.occupied & square_bit(ahead))) promotions(from, ahead, CAPTURE_KEY_QUEEN_PUSH, CAPTURE_KEY_UNDER_PUSH);
      if (file_of(from) != 0 && (targets & square_bit(from + WEST)))
        promotions(from, from + WEST, capture_key<Us, PAWN>(board[from + WEST]), CAPTURE_KEY_UNDER_CAPTURE);
      if (file_of(from) != 7 && (targets & square_bit(from + EAST)))
        promotions(from, from + EAST, capture_key<Us, PAWN>(board[from + EAST]), CAPTURE_KEY_UNDER_CAPTURE);
    }
  }

  moves[n] = MOVE_NONE;
}

#define INSTANTIATE(M)                                                                          \
  template void generate_captures<M, WHITE>(Move*, std::uint32_t*, Bitboard, const PlyRecord&); \
  template void generate_captures<M, BLACK>(Move*, std::uint32_t*, Bitboard, const PlyRecord&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
