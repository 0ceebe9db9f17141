// The attack and threat sets of a ply record, per engine instance.
#pragma once

#include "core/instance_rules.h"
#include "position/position.h"
#include "position/ply_record.h"

// Pawn attacks of all pawns of colour C at once; nothing wraps round the
// a- and h-files.
template <Colour C>
constexpr Bitboard pawn_attack_set(Bitboard pawns) {
  if constexpr (C == WHITE)
    return ((pawns & ~FILE_H) << 9) | ((pawns & ~FILE_A) << 7);
  else
    return ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

// C's men of kind T when T is one of C's class pieces, else none: threat
// terms (and the evaluation's piece terms) name only men of the class.
template <MaterialClass M, Colour C, PieceType T>
inline Bitboard class_men(const Position& pos) {
  if constexpr (CLASS_PIECE<M, C, T>)
    return pos.pieces[make_piece(T, C)];
  else
    return 0;
}

// Fills the four attack and threat sets of rec from g_position, counting the
// attacks of the kinds of men the instance knows. Each side needs exactly one
// king. The general, castling and mixed instances compute the same sets.
template <MaterialClass M>
void compute_attack_maps(PlyRecord& rec);
