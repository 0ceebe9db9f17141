#include "eval/evaluate.h"

#include <algorithm>
#include <bit>

#include "eval/material_table.h"
#include "eval/pawns.h"
#include "position/attack_maps.h"
#include "position/instance_men.h"
#include "position/lookups.h"
#include "position/position.h"
#include "tables/attacks.h"
#include "tables/eval_tables.h"

std::int32_t lazy_eval_low = -500;
std::int32_t lazy_eval_high = 500;

// One body serves all twelve instances: what an instance keeps, drops or
// changes is read from RULES<M> (and from its class pieces) at compile time.
// Sums are in 1/32 units; White's terms are added, Black's subtracted, so
// every per-colour helper carries the sign S of its colour.

namespace {

template <typename... Squares>
constexpr Bitboard squares(Squares... s) {
  return (Bitboard{0} | ... | square_bit(s));
}

constexpr Square msb(Bitboard b) { return 63 - std::countl_zero(b); }

// Whether C has any class piece: without one the defender cannot stop a
// passed pawn by the instance's rules (in the pawn instance never).
template <MaterialClass M, Colour C>
bool has_class_piece(const Position& pos) {
  return (class_men<M, C, KNIGHT>(pos) | class_men<M, C, BISHOP>(pos) | class_men<M, C, ROOK>(pos) |
          class_men<M, C, QUEEN>(pos)) != 0;
}

struct SideAttacks {
  Bitboard attacks;  // every square the side attacks
  Bitboard threats;  // lesser-piece threats on the other side's men
  int attackers;     // men reaching the enemy king zone, pawns counting once
  std::int32_t zone_weight;
};

// The sums of one evaluation; the opening sum stays unused in the endgame
// instances.
struct Sums {
  std::int32_t opening;
  std::int32_t endgame;
};

template <MaterialClass M, int S>
void add(Sums& sums, EvalPair value) {
  if constexpr (RULES<M>.eval_opening) sums.opening += S * value.opening;
  sums.endgame += S * value.endgame;
}

// The attack sets, threats, king-zone count, mobility and rook and queen
// terms of colour C's pieces.
template <MaterialClass M, Colour C>
SideAttacks piece_terms(const Position& pos, Square enemy_king, std::uint32_t flags, Sums& sums) {
  constexpr Colour E = opposite(C);
  constexpr bool OPENING = RULES<M>.eval_opening;
  constexpr int S = C == WHITE ? 1 : -1;
  constexpr std::uint32_t KING_ATTACK = C == WHITE ? MAT_WHITE_KING_ATTACK : MAT_BLACK_KING_ATTACK;
  constexpr Bitboard SEVENTH = rank_bits(C == WHITE ? 6 : 1);
  constexpr Bitboard EIGHTH = rank_bits(C == WHITE ? 7 : 0);

  const Bitboard own = pos.pieces[C];
  const Bitboard own_pawns = pos.pieces[make_piece(PAWN, C)];
  const Bitboard enemy_pawns = pos.pieces[make_piece(PAWN, E)];
  const Bitboard enemy_king_bit = square_bit(enemy_king);
  const Bitboard enemy_zone = king_attacks[enemy_king];
  const Bitboard rooks_queens = class_men<M, E, ROOK>(pos) | class_men<M, E, QUEEN>(pos);
  const bool seventh_target = (enemy_pawns & SEVENTH) != 0 || (enemy_king_bit & EIGHTH) != 0;

  SideAttacks side;
  side.attacks = pawn_attack_set<C>(own_pawns);
  side.threats = side.attacks & (class_men<M, E, KNIGHT>(pos) | class_men<M, E, BISHOP>(pos) | rooks_queens);
  side.attackers = OPENING && (side.attacks & enemy_zone) != 0 ? 1 : 0;
  side.zone_weight = 0;

  // Each piece counts once however many zone squares it reaches.
  auto zone = [&](Bitboard a, std::int32_t weight) {
    if constexpr (OPENING) {
      if (a & enemy_zone) {
        ++side.attackers;
        side.zone_weight += weight;
      }
    }
  };
  // Empty squares and enemy men count alike.
  auto mobility = [&](Bitboard a, EvalPair weight) {
    const int m = popcount(a & ~own);
    add<M, S>(sums, {m * weight.opening, m * weight.endgame});
  };

  for (Bitboard b = pos.pieces[make_piece(KNIGHT, C)]; b;) {
    const Bitboard a = knight_attacks[pop_lsb(b)];
    side.attacks |= a;
    side.threats |= a & rooks_queens;
    zone(a, KNIGHT_ZONE_WEIGHT);
    if constexpr (CLASS_PIECE<M, C, KNIGHT>) mobility(a, KNIGHT_MOBILITY);
  }
  for (Bitboard b = handled_men<M, C, BISHOP>(pos); b;) {
    const Bitboard a = bishop_attacks(pop_lsb(b), pos);
    side.attacks |= a;
    side.threats |= a & rooks_queens;
    zone(a, BISHOP_ZONE_WEIGHT);
    if constexpr (CLASS_PIECE<M, C, BISHOP>) mobility(a, BISHOP_MOBILITY);
  }
  for (Bitboard b = handled_men<M, C, ROOK>(pos); b;) {
    const Square s = pop_lsb(b);
    const Bitboard a = rook_attacks(s, pos);
    side.attacks |= a;
    side.threats |= a & class_men<M, E, QUEEN>(pos);
    zone(a, ROOK_ZONE_WEIGHT);
    if constexpr (CLASS_PIECE<M, C, ROOK>) {
      mobility(a, ROOK_MOBILITY);
      const Bitboard ahead = C == WHITE ? north_span[s] : south_span[s];
      if ((ahead & own_pawns) == 0) {
        add<M, S>(sums, ROOK_HALF_OPEN_FILE_BONUS);
        if ((ahead & enemy_pawns) == 0) add<M, S>(sums, ROOK_OPEN_FILE_BONUS);
        if constexpr (OPENING) {
          if ((flags & KING_ATTACK) && (ahead & enemy_zone)) {
            sums.opening += S * ROOK_KING_FILE_BONUS;
            if (ahead & enemy_king_bit) sums.opening += S * ROOK_KING_ON_FILE_BONUS;
          }
        }
      }
      if ((square_bit(s) & SEVENTH) && seventh_target) add<M, S>(sums, ROOK_SEVENTH_BONUS);
    }
  }
  for (Bitboard b = pos.pieces[make_piece(QUEEN, C)]; b;) {
    const Square s = pop_lsb(b);
    const Bitboard a = queen_attacks(s, pos);
    side.attacks |= a;
    zone(a, QUEEN_ZONE_WEIGHT);
    if constexpr (CLASS_PIECE<M, C, QUEEN>) {
      mobility(a, QUEEN_MOBILITY);
      if ((square_bit(s) & SEVENTH) && seventh_target) sums.endgame += S * QUEEN_SEVENTH_BONUS;
    }
  }
  side.attacks |= king_attacks[lsb(pos.pieces[make_piece(KING, C)])];
  return side;
}

// C's attack on the enemy king and the enemy's shelter, as a positive amount
// for C.
template <MaterialClass M, Colour C>
std::int32_t king_attack(const SideAttacks& side, const std::int16_t (&enemy_shelter)[3], Square enemy_king,
                         std::uint32_t castling) {
  constexpr std::uint32_t SHORT = C == WHITE ? CASTLE_BLACK_SHORT : CASTLE_WHITE_SHORT;
  constexpr std::uint32_t LONG = C == WHITE ? CASTLE_BLACK_LONG : CASTLE_WHITE_LONG;
  // Counts past the table cannot arise from a standard set of men; they
  // read the last entry.
  const int count = std::min(side.attackers, KING_ATTACKERS_MAX);
  std::int32_t amount = (king_attack_scale[count] * side.zone_weight) >> EVAL_FRACTION_BITS;
  const std::int32_t current = enemy_shelter[king_zone_by_square[enemy_king]];
  std::int32_t best = current;
  if constexpr (RULES<M>.eval_shelter_castling) {
    // A right left lets the king still reach the castled shelter.
    if (castling & SHORT) best = std::min<std::int32_t>(best, enemy_shelter[2]);
    if (castling & LONG) best = std::min<std::int32_t>(best, enemy_shelter[0]);
  }
  amount += (current + best) >> 1;
  return amount;
}

// Colour C's passed pawns from the entry's file bits.
template <MaterialClass M, Colour C>
void passed_pawns(const Position& pos, std::uint32_t files, Colour side, Bitboard own_attacks, Bitboard enemy_attacks,
                  Square own_king, Square enemy_king, Sums& sums) {
  constexpr Colour E = opposite(C);
  constexpr int S = C == WHITE ? 1 : -1;
  const Bitboard own_pawns = pos.pieces[make_piece(PAWN, C)];
  for (; files; files &= files - 1) {
    const Bitboard on_file = own_pawns & file_masks[first_file_table[files]];
    // A file bit without a pawn can only come from another structure that
    // shares the slot and its check word; there is nothing to score.
    if (on_file == 0) continue;
    const Square s = C == WHITE ? msb(on_file) : lsb(on_file);
    const int r = C == WHITE ? rank_of(s) : 7 - rank_of(s);
    const Bitboard path = C == WHITE ? north_span[s] : south_span[s];
    add<M, S>(sums, {passed_pawn_table[PASSED_OPENING][r], passed_pawn_table[PASSED_ENDGAME][r]});

    bool path_terms = true;
    if constexpr (RULES<M>.eval_unstoppable_passers) {
      if (!has_class_piece<M, E>(pos)) {
        path_terms = false;
        if ((path & pos.pieces[C]) == 0 && (square_rule_masks[C][s][side] & square_bit(enemy_king)))
          sums.endgame += S * UNSTOPPABLE_PASSER_BONUS;
        if (key_square_masks[C][s] & square_bit(own_king)) sums.endgame += S * UNSTOPPABLE_PASSER_BONUS;
      }
    }
    if (path_terms) {
      if ((path & pos.pieces[C]) == 0) sums.endgame += S * passed_pawn_table[PASSED_PATH_FREE_OF_OWN][r];
      if ((path & pos.pieces[E]) == 0) sums.endgame += S * passed_pawn_table[PASSED_PATH_FREE_OF_ENEMY][r];
      if ((path & enemy_attacks & ~own_attacks) == 0) sums.endgame += S * passed_pawn_table[PASSED_PATH_SAFE][r];
    }
    // A pawn set up on its last rank has no square in front: it measures from
    // its own square instead of from outside the board.
    const Square front = r == 7 ? s : C == WHITE ? s + 8 : s - 8;
    sums.endgame += S * (king_distance[front][enemy_king] * passed_pawn_table[PASSED_ENEMY_KING_DISTANCE][r] -
                         king_distance[front][own_king] * passed_pawn_table[PASSED_OWN_KING_DISTANCE][r]);
  }
}

// A bishop shut in on the enemy's rook-pawn side, counted once per colour.
template <MaterialClass M>
void trapped_bishops(const Position& pos, Sums& sums) {
  if constexpr (CLASS_PIECE<M, WHITE, BISHOP>) {
    const Bitboard b = pos.pieces[WHITE_BISHOP], p = pos.pieces[BLACK_PAWN];
    auto trap = [&](Square bishop, Square pawn) { return (b & square_bit(bishop)) && (p & square_bit(pawn)); };
    if (trap(A6, B5) || trap(A7, B6) || trap(B8, C7) || trap(H6, G5) || trap(H7, G6) || trap(G8, F7))
      add<M, -1>(sums, TRAPPED_BISHOP_PENALTY);
  }
  if constexpr (CLASS_PIECE<M, BLACK, BISHOP>) {
    const Bitboard b = pos.pieces[BLACK_BISHOP], p = pos.pieces[WHITE_PAWN];
    auto trap = [&](Square bishop, Square pawn) { return (b & square_bit(bishop)) && (p & square_bit(pawn)); };
    if (trap(A3, B4) || trap(A2, B3) || trap(B1, C2) || trap(H3, G4) || trap(H2, G3) || trap(G1, F2))
      add<M, 1>(sums, TRAPPED_BISHOP_PENALTY);
  }
}

// Bishops walled in by their own centre pawns and rooks shut in by their own
// uncastled king; opening sum only, each pattern once.
std::int32_t blocked_pieces(const Position& pos) {
  const Bitboard* p = pos.pieces;
  const Bitboard occ = pos.occupied;
  auto on = [](Bitboard set, Bitboard where) { return (set & where) != 0; };
  int white = 0, black = 0;
  white += on(p[WHITE_BISHOP], squares(C1)) && on(p[WHITE_PAWN], squares(D2)) && on(occ, squares(D3));
  white += on(p[WHITE_BISHOP], squares(F1)) && on(p[WHITE_PAWN], squares(E2)) && on(occ, squares(E3));
  black += on(p[BLACK_BISHOP], squares(C8)) && on(p[BLACK_PAWN], squares(D7)) && on(occ, squares(D6));
  black += on(p[BLACK_BISHOP], squares(F8)) && on(p[BLACK_PAWN], squares(E7)) && on(occ, squares(E6));
  white += on(p[WHITE_ROOK], squares(A1, B1, A2)) && on(p[WHITE_KING], squares(B1, C1));
  white += on(p[WHITE_ROOK], squares(G1, H1, H2)) && on(p[WHITE_KING], squares(F1, G1));
  black += on(p[BLACK_ROOK], squares(A8, B8, A7)) && on(p[BLACK_KING], squares(B8, C8));
  black += on(p[BLACK_ROOK], squares(G8, H8, H7)) && on(p[BLACK_KING], squares(F8, G8));
  return (black - white) * BLOCKED_PIECE_PENALTY;
}

// A rook pawn with a bishop that does not control the queening corner,
// against a king in that corner: a draw. white_ahead picks which side's two
// tests run.
template <MaterialClass M>
void rook_pawn_draw(const Position& pos, bool white_ahead, PlyRecord& out) {
  if (white_ahead) {
    const Bitboard pawns = pos.pieces[WHITE_PAWN], bishops = handled_men<M, WHITE, BISHOP>(pos);
    const Bitboard king = pos.pieces[BLACK_KING];
    if ((pawns & ~FILE_A) == 0 && (king & squares(A7, B7, A8, B8)) && (bishops & LIGHT_SQUARES) == 0)
      out.static_eval = 0;
    if ((pawns & ~FILE_H) == 0 && (king & squares(G7, H7, G8, H8)) && (bishops & DARK_SQUARES) == 0)
      out.static_eval = 0;
  } else {
    const Bitboard pawns = pos.pieces[BLACK_PAWN], bishops = handled_men<M, BLACK, BISHOP>(pos);
    const Bitboard king = pos.pieces[WHITE_KING];
    if ((pawns & ~FILE_A) == 0 && (king & squares(A1, B1, A2, B2)) && (bishops & DARK_SQUARES) == 0)
      out.static_eval = 0;
    if ((pawns & ~FILE_H) == 0 && (king & squares(G1, H1, G2, H2)) && (bishops & LIGHT_SQUARES) == 0)
      out.static_eval = 0;
  }
}

}  // namespace

template <MaterialClass M, bool Detailed>
EvalSums evaluate_position(Colour side, PlyRecord& out) {
  constexpr InstanceRules R = RULES<M>;
  const Position& pos = g_position;
  const MaterialEntry& entry = material_entry(pos.material_index);
  const std::uint32_t flags = entry.flags;
  const std::int32_t base = pos.material_balance * EVAL_MATERIAL_UNIT + entry.score;

  // Material alone: outside the lazy window, or where the table says the
  // material decides. The attack sets are still needed at every node.
  if (pos.material_balance <= lazy_eval_low || pos.material_balance >= lazy_eval_high || (flags & MAT_MATERIAL_ONLY)) {
    out.static_eval = base >> EVAL_FRACTION_BITS;
    if constexpr (R.eval_rook_pawn_draw) {
      if (flags & MAT_ROOK_PAWN_DRAW) rook_pawn_draw<M>(pos, base > 0, out);
    }
    compute_attack_maps<M>(out);
    return {true, base, base};
  }

  const Square white_king = lsb(pos.pieces[WHITE_KING]);
  const Square black_king = lsb(pos.pieces[BLACK_KING]);
  Sums sums{R.eval_opening ? base + pos.psq_opening : 0, base + pos.psq_endgame};

  const SideAttacks white = piece_terms<M, WHITE>(pos, black_king, flags, sums);
  const SideAttacks black = piece_terms<M, BLACK>(pos, white_king, flags, sums);

  const PawnHashEntry& pawns = eval_pawn_structure<M>();
  if constexpr (R.eval_opening) sums.opening += pawns.score_opening;
  sums.endgame += pawns.score_endgame;

  if constexpr (R.eval_opening) {
    if (flags & MAT_WHITE_KING_ATTACK)
      sums.opening += king_attack<M, WHITE>(white, pawns.shelter_black, black_king, pos.castling);
    if (flags & MAT_BLACK_KING_ATTACK)
      sums.opening -= king_attack<M, BLACK>(black, pawns.shelter_white, white_king, pos.castling);
  }

  passed_pawns<M, WHITE>(pos, pawns.passed_white, side, white.attacks, black.attacks, white_king, black_king, sums);
  passed_pawns<M, BLACK>(pos, pawns.passed_black, side, black.attacks, white.attacks, black_king, white_king, sums);

  trapped_bishops<M>(pos, sums);
  if constexpr (R.eval_opening) sums.opening += blocked_pieces(pos);

  if constexpr (R.eval_opposite_bishops) {
    if (flags & MAT_OPPOSITE_BISHOPS) {
      const Bitboard bishops = handled_men<M, WHITE, BISHOP>(pos) | handled_men<M, BLACK, BISHOP>(pos);
      if ((bishops & LIGHT_SQUARES) && (bishops & DARK_SQUARES)) {
        sums.opening /= 2;
        sums.endgame /= 2;
      }
    }
  }

  std::int32_t v;
  if constexpr (R.eval_opening) {
    const PhaseWeight w = phase_weights[(flags & MAT_PHASE_MASK) >> MAT_PHASE_SHIFT];
    v = (w.opening * sums.opening + w.endgame * sums.endgame) >> (8 + EVAL_FRACTION_BITS);
  } else {
    v = sums.endgame >> EVAL_FRACTION_BITS;
  }
  // Drawishness: scores near zero shrink in proportion to the favoured
  // side's scale, larger ones lose a fixed amount.
  if (v > 0)
    v -= (pawns.scale_white * std::min(v, DRAWISH_CLAMP)) >> 8;
  else
    v -= (pawns.scale_black * std::max(v, -DRAWISH_CLAMP)) >> 8;
  out.static_eval = v * EVAL_OUTPUT_SCALE_NUM / EVAL_OUTPUT_SCALE_DEN;

  out.attacked_by_white = white.attacks;
  out.attacked_by_black = black.attacks;
  out.threatened_black = white.threats | (pos.pieces[BLACK] & white.attacks & ~black.attacks);
  out.threatened_white = black.threats | (pos.pieces[WHITE] & black.attacks & ~white.attacks);

  if constexpr (R.eval_rook_pawn_draw) {
    if (flags & MAT_ROOK_PAWN_DRAW) rook_pawn_draw<M>(pos, sums.endgame > 0, out);
  }
  if constexpr (Detailed)
    return {false, sums.opening, sums.endgame};
  else
    return {};
}

#define INSTANTIATE(M)                                               \
  template EvalSums evaluate_position<M, false>(Colour, PlyRecord&); \
  template EvalSums evaluate_position<M, true>(Colour, PlyRecord&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
