#include "position/checks.h"

#include "position/exchange.h"
#include "position/lookups.h"
#include "position/position.h"
#include "tables/attacks.h"
#include "tables/check_tables.h"

namespace {

// Which men of side Us give checks and which blockers move, from the class
// pieces of the side (knights and queens made by promotion in a class
// without them give no check there).
template <MaterialClass M, Colour Us>
struct CheckKinds {
  static constexpr bool KNIGHTS = CLASS_PIECE<M, Us, KNIGHT>;
  static constexpr bool BISHOPS = CLASS_PIECE<M, Us, BISHOP>;
  static constexpr bool ROOKS = CLASS_PIECE<M, Us, ROOK>;
  static constexpr bool QUEENS = CLASS_PIECE<M, Us, QUEEN>;
  static constexpr bool DIAGONAL_PASS = BISHOPS || QUEENS;
  static constexpr bool STRAIGHT_PASS = ROOKS || QUEENS;
};

// The square (df, dr) from k, with dr counted towards the mover's side of
// the king (down for White, up for Black); -1 when it is off the board.
template <Colour Us>
constexpr Square king_relative(Square k, int df, int dr) {
  const int f = file_of(k) + df;
  const int r = Us == WHITE ? rank_of(k) + dr : rank_of(k) - dr;
  return f >= 0 && f < 8 && r >= 0 && r < 8 ? make_square(f, r) : -1;
}

}  // namespace

template <MaterialClass M, Colour Us>
void generate_checks(Move* list, bool pawn_targets, const PlyRecord& ply, Move extra_move_1, Move extra_move_2) {
  using K = CheckKinds<M, Us>;
  constexpr Colour Them = opposite(Us);
  constexpr PieceCode own_pawn = make_piece(PAWN, Us);
  constexpr PieceCode enemy_pawn = make_piece(PAWN, Them);
  constexpr int FORWARD = Us == WHITE ? 8 : -8;
  const Position& pos = g_position;

  const Square k = lsb(pos.pieces[make_piece(KING, Them)]);
  const Bitboard enemy_pawns = pawn_targets ? pos.pieces[enemy_pawn] : 0;
  const Bitboard empty = ~pos.occupied;
  const Bitboard target = empty | enemy_pawns;
  Move* out = list;

  auto add = [&out](Square from, Square to) { *out++ = make_move_word(from, to); };
  auto add_if_safe = [&out](Square from, Square to) {
    const Move m = make_move_word(from, to);
    if (see_not_losing<M, Us>(m)) *out++ = m;
  };
  auto add_all = [&add](Square from, Bitboard to_set) {
    while (to_set) add(from, pop_lsb(to_set));
  };
  auto add_all_if_safe = [&add_if_safe](Square from, Bitboard to_set) {
    while (to_set) add_if_safe(from, pop_lsb(to_set));
  };

  // 1. Knights onto the squares from which a knight checks.
  if constexpr (K::KNIGHTS) {
    for (Bitboard b = pos.pieces[make_piece(KNIGHT, Us)]; b;) {
      const Square s = pop_lsb(b);
      add_all_if_safe(s, knight_attacks[s] & knight_attacks[k] & target);
    }
  }

  if constexpr (K::DIAGONAL_PASS || K::STRAIGHT_PASS) {
    const Bitboard enemy_attacks = Us == WHITE ? ply.attacked_by_black : ply.attacked_by_white;
    // A ray from the king runs to its first man and keeps him only when he
    // is the mover's or a shielding enemy pawn under the flag.
    const Bitboard open = ~pos.pieces[Them] | enemy_pawns;
    const Bitboard ray_a8h1 = attacks_a8h1[k][(pos.occupied_a8h1 >> shift_a8h1[k]) & 63] & open;
    const Bitboard ray_a1h8 = attacks_a1h8[k][(pos.occupied_a1h8 >> shift_a1h8[k]) & 63] & open;
    const Bitboard ray_rank = attacks_rank[k][(pos.occupied >> shift_rank[k]) & 63] & open;
    const Bitboard ray_file = attacks_file[k][(pos.occupied_r90 >> shift_file[k]) & 63] & open;

    auto extra_moves = [&](Square b) {
      if (move_from(extra_move_1) == b) *out++ = extra_move_1;
      if (move_from(extra_move_2) == b) *out++ = extra_move_2;
    };
    // A blocking pawn's pushes (never a promotion) and, under the flag, its
    // captures of enemy pawns, toward the h-file first.
    auto pawn_pushes = [&](Square b) {
      constexpr int SECOND_RANK = Us == WHITE ? 1 : 6;
      constexpr int SEVENTH_RANK = Us == WHITE ? 6 : 1;
      if (rank_of(b) == SEVENTH_RANK || pos.board[b + FORWARD] != EMPTY) return;
      add(b, b + FORWARD);
      if (rank_of(b) == SECOND_RANK && pos.board[b + 2 * FORWARD] == EMPTY) add(b, b + 2 * FORWARD);
    };
    auto pawn_captures = [&](Square b) {
      if (!pawn_targets) return;
      if (file_of(b) < 7 && pos.board[b + FORWARD + 1] == enemy_pawn) add(b, b + FORWARD + 1);
      if (file_of(b) > 0 && pos.board[b + FORWARD - 1] == enemy_pawn) add(b, b + FORWARD - 1);
    };

    // 2. Diagonal pass over bishops and queens together.
    if constexpr (K::DIAGONAL_PASS) {
      Bitboard sliders = 0;
      if constexpr (K::BISHOPS) sliders |= pos.pieces[make_piece(BISHOP, Us)];
      if constexpr (K::QUEENS) sliders |= pos.pieces[make_piece(QUEEN, Us)];
      while (sliders) {
        const Square s = pop_lsb(sliders);
        const Bitboard s_a8h1 = attacks_a8h1[s][(pos.occupied_a8h1 >> shift_a8h1[s]) & 63];
        const Bitboard s_a1h8 = attacks_a1h8[s][(pos.occupied_a1h8 >> shift_a1h8[s]) & 63];
        const Bitboard blocker = (s_a8h1 & ray_a8h1) | (s_a1h8 & ray_a1h8);
        if (blocker) {
          const Square b = lsb(blocker);
          extra_moves(b);
          const PieceCode man = pos.board[b];
          if (man == enemy_pawn) {
            add_if_safe(s, b);
          } else if (man == own_pawn) {
            pawn_pushes(b);
            pawn_captures(b);
          } else if (K::KNIGHTS && man == make_piece(KNIGHT, Us)) {
            add_all(b, knight_attacks[b] & target);
          } else if (K::ROOKS && man == make_piece(ROOK, Us)) {
            add_all(b, rook_attacks(b, pos) & target);
          } else if (man == make_piece(KING, Us)) {
            add_all(b, king_attacks[b] & off_bishop_lines[k] & ~enemy_attacks & target);
          }
          continue;
        }
        Bitboard checks = (s_a8h1 & ray_a1h8) | (s_a1h8 & ray_a8h1);
        if (K::QUEENS && pos.board[s] == make_piece(QUEEN, Us))
          checks |= (rook_attacks(s, pos) & (ray_a8h1 | ray_a1h8)) | ((s_a8h1 | s_a1h8) & (ray_rank | ray_file));
        add_all_if_safe(s, checks & target);
      }
    }

    // 3. Straight pass over rooks and queens together.
    if constexpr (K::STRAIGHT_PASS) {
      Bitboard sliders = 0;
      if constexpr (K::ROOKS) sliders |= pos.pieces[make_piece(ROOK, Us)];
      if constexpr (K::QUEENS) sliders |= pos.pieces[make_piece(QUEEN, Us)];
      while (sliders) {
        const Square s = pop_lsb(sliders);
        const Bitboard s_rank = attacks_rank[s][(pos.occupied >> shift_rank[s]) & 63];
        const Bitboard s_file = attacks_file[s][(pos.occupied_r90 >> shift_file[s]) & 63];
        const Bitboard blocker = (s_file & ray_file) | (s_rank & ray_rank);
        if (blocker) {
          const Square b = lsb(blocker);
          extra_moves(b);
          const PieceCode man = pos.board[b];
          if (man == enemy_pawn) {
            add_if_safe(s, b);
          } else if (man == own_pawn) {
            // A push along a file stays on the line.
            if (s_rank & square_bit(b)) pawn_pushes(b);
            pawn_captures(b);
          } else if (K::KNIGHTS && man == make_piece(KNIGHT, Us)) {
            add_all(b, knight_attacks[b] & target);
          } else if (K::BISHOPS && man == make_piece(BISHOP, Us)) {
            add_all(b, bishop_attacks(b, pos) & target);
          } else if (man == make_piece(KING, Us)) {
            add_all(b, king_attacks[b] & off_rook_lines[k] & ~enemy_attacks & target);
          }
          continue;
        }
        add_all_if_safe(s, ((s_rank & ray_file) | (s_file & ray_rank)) & target);
      }
    }
  } else {
    (void)ply, (void)extra_move_1, (void)extra_move_2;
  }

  // 4. Pawn checks, onto the squares diagonally in front of the king on the
  // mover's side, the pawn toward the h-file first.
  auto pawn_on = [&](Square s) { return s >= 0 && pos.board[s] == own_pawn; };
  auto push_check = [&](int df) {
    const Square from = king_relative<Us>(k, df, -2), to = king_relative<Us>(k, df, -1);
    if (pawn_on(from) && pos.board[to] == EMPTY) add_if_safe(from, to);
  };
  auto capture_check = [&](int from_df, int to_df) {
    const Square from = king_relative<Us>(k, from_df, -2), to = king_relative<Us>(k, to_df, -1);
    if (pawn_on(from) && to >= 0 && pos.board[to] == enemy_pawn) add(from, to);
  };
  auto double_push_check = [&](int df) {
    constexpr int KING_RANK = Us == WHITE ? 4 : 3;
    if (rank_of(k) != KING_RANK) return;
    const Square from = king_relative<Us>(k, df, -3), middle = king_relative<Us>(k, df, -2),
                 to = king_relative<Us>(k, df, -1);
    if (pawn_on(from) && pos.board[middle] == EMPTY && pos.board[to] == EMPTY) add_if_safe(from, to);
  };
  push_check(+1);
  push_check(-1);
  if (pawn_targets) {
    capture_check(+2, +1);
    capture_check(0, -1);
    capture_check(0, +1);
    capture_check(-2, -1);
  }
  double_push_check(+1);
  double_push_check(-1);

  *out = MOVE_NONE;
}

#define INSTANTIATE(M)                                                                \
  template void generate_checks<M, WHITE>(Move*, bool, const PlyRecord&, Move, Move); \
  template void generate_checks<M, BLACK>(Move*, bool, const PlyRecord&, Move, Move);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
