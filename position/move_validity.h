// Validity tests of stored moves (hash move, killers, line moves): can the
// move be made in the current position? Pins are not tested; a true result
// promises only that make_move can play the move correctly.
#pragma once

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/ply_record.h"

// For a killer (a quiet move kept from a sibling node). ply is the current
// node's record; only the instances with castling read its enemy attack set.
// Promotion flags are not examined. Call only when the side to move is not in
// check.
template <MaterialClass M, Colour Us>
bool quiet_move_is_valid(Move move, const PlyRecord& ply);

// For a hash move or a move of a stored line. ply is the current node's
// record, whose enemy attack set keeps the king and castling off attacked
// squares. In the instances that promote 0x8000 to a knight, a word with
// 0x8000 alone (a rook promotion of the general instance, met through the
// shared transposition table) is refused: it would be played as a knight
// while its text says rook. Call only when the side to move is not in check.
template <MaterialClass M, Colour Us>
bool move_is_valid(Move move, const PlyRecord& ply);
