/*
 * Builds both sides' attack sets and the sets of men under threat for one ply record. side_attacks
 * runs once per colour on g_position; compute_attack_maps then joins the two results, because
 * whether a man is undefended depends on both runs.
 */
#include "position/attack_maps.h"

#include "position/lookups.h"

namespace {

// Attacks of colour C, and C's threat terms 1-4 against the other colour.
template <MaterialClass M, Colour C>
void side_attacks(const Position& pos, Bitboard& attacks, Bitboard& threats) {
  constexpr Colour E = opposite(C);
  const Bitboard rooks_queens = class_men<M, E, ROOK>(pos) | class_men<M, E, QUEEN>(pos);

  // Plain assignment starts both sets, which arrive uninitialised, so the pawn step must come
  // before the |= steps.
  attacks = pawn_attack_set<C>(pos.pieces[make_piece(PAWN, C)]);
  threats = attacks & (class_men<M, E, KNIGHT>(pos) | class_men<M, E, BISHOP>(pos) | rooks_queens);

  for (Bitboard b = pos.pieces[make_piece(KNIGHT, C)]; b;) {
    const Bitboard a = knight_attacks[pop_lsb(b)];
    attacks |= a;
    threats |= a & rooks_queens;
  }
  if constexpr (HANDLES<M, C, BISHOP>) {
    for (Bitboard b = pos.pieces[make_piece(BISHOP, C)]; b;) {
      const Bitboard a = bishop_attacks(pop_lsb(b), pos);
      attacks |= a;
      threats |= a & rooks_queens;
    }
  }
  if constexpr (HANDLES<M, C, ROOK>) {
    for (Bitboard b = pos.pieces[make_piece(ROOK, C)]; b;) {
      const Bitboard a = rook_attacks(pop_lsb(b), pos);
      attacks |= a;
      threats |= a & class_men<M, E, QUEEN>(pos);
    }
  }
  for (Bitboard b = pos.pieces[make_piece(QUEEN, C)]; b;) attacks |= queen_attacks(pop_lsb(b), pos);
  attacks |= king_attacks[lsb(pos.pieces[make_piece(KING, C)])];
}

}  // namespace

template <MaterialClass M>
void compute_attack_maps(PlyRecord& rec) {
  const Position& pos = g_position;
  Bitboard white_attacks, white_threats, black_attacks, black_threats;
  side_attacks<M, WHITE>(pos, white_attacks, white_threats);
  side_attacks<M, BLACK>(pos, black_attacks, black_threats);
  rec.attacked_by_white = white_attacks;
  rec.attacked_by_black = black_attacks;
  // Attack sets cover squares of the side's own men, so ~black_attacks leaves the undefended ones.
  // A black knight on c6, guarded by a pawn on b7, stays out when a bishop on b5 attacks it but is
  // in when a pawn on d5 does.
  rec.threatened_black = white_threats | (pos.pieces[BLACK] & white_attacks & ~black_attacks);
  rec.threatened_white = black_threats | (pos.pieces[WHITE] & black_attacks & ~white_attacks);
}

#define INSTANTIATE(M) template void compute_attack_maps<M>(PlyRecord&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
