// The attack and threat sets of a ply record, per engine instance.
#pragma once

#include "core/instance_rules.h"
#include "position/instance_men.h"
#include "position/ply_record.h"
#include "position/position.h"

// Pawn attacks of all pawns of colour C at once; nothing wraps round the
// a- and h-files.
template <Colour C>
constexpr Bitboard pawn_attack_set(Bitboard pawns) {
  if constexpr (C == WHITE)
    return ((pawns & ~FILE_H) << 9) | ((pawns & ~FILE_A) << 7);
  else
    return ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

// Fills the four attack and threat sets of rec from g_position, counting the
// attacks of the kinds of men the instance knows. Each side needs exactly one
// king. The general, castling and mixed instances compute the same sets.
template <MaterialClass M>
void compute_attack_maps(PlyRecord& rec);
