// The men of a position as each engine instance sees them: its class pieces,
// the men it handles, and whether it can run on the position at all. The
// traits these apply are those of core/instance_rules.h.
#pragma once

#include "core/instance_rules.h"
#include "position/position.h"

// C's men of kind T when Seen, else none (a constant the compiler drops).
template <bool Seen, Colour C, PieceType T>
inline Bitboard men_if(const Position& pos) {
  if constexpr (Seen)
    return pos.pieces[make_piece(T, C)];
  else
    return 0;
}

// C's men of kind T when they are class pieces of the instance, else none:
// the threat terms and the evaluation's piece terms name only these.
template <MaterialClass M, Colour C, PieceType T>
inline Bitboard class_men(const Position& pos) {
  return men_if<CLASS_PIECE<M, C, T>, C, T>(pos);
}

// C's men of kind T when the instance handles them (its attacks count), else
// none.
template <MaterialClass M, Colour C, PieceType T>
inline Bitboard handled_men(const Position& pos) {
  return men_if<HANDLES<M, C, T>, C, T>(pos);
}

// Whether instance m handles every man on the board.
inline bool instance_handles_men(MaterialClass m, const Position& pos = g_position) {
  for (Colour c : {WHITE, BLACK})
    for (PieceType t = PAWN; t <= KING; ++t)
      if (!handles(m, c, t) && pos.pieces[make_piece(t, c)]) return false;
  return true;
}

// Whether instance m can run on pos: it handles every man, and castling
// rights are left only where the instance castles.
inline bool instance_accepts_position(MaterialClass m, const Position& pos = g_position) {
  return instance_handles_men(m, pos) && (pos.castling == 0 || instance_rules(m).castling);
}
