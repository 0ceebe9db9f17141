// Generation of quiet moves, sorted by the running instance's history.
#pragma once

#include "core/instance_rules.h"
#include "core/types.h"

// Room a quiet move list needs, the terminator included. Per mover, at
// most: a queen 27 quiet moves (from a centre square of an empty board), a
// rook 14, a bishop 13, a knight 8, a pawn 2 (a double and a single push;
// none from the rank before promotion), the king 8 (with a castling right
// it stands on its first rank: 5 steps and 2 castlings). A position that
// position_is_valid accepts has a king and at most 15 other men a side, at
// most 8 of them pawns, and no more promoted extras (beyond one queen and
// two each of rooks, bishops and knights) than missing pawns. With p pawns
// and the extras taken as queens the most is
//   2p + (27 + 2 * 14 + 2 * 13 + 2 * 8) + 27 (8 - p) + 8 = 321 - 25p,
// largest at p = 0: 321 moves and the terminator. (No real position comes
// near it, since the men block each other, but the bound needs no search.)
inline constexpr int QUIET_LIST_MAX = 322;

// A word no generated move equals: passed in all five excluded slots, the
// generator leaves every move in.
inline constexpr Move NO_EXCLUDED_MOVE = 0xFFFFFFFF;

// Lists every quiet move of side Us (castling, pawn pushes short of
// promotion, moves of the other men to empty squares) into list, ended by
// MOVE_NONE, in descending order of history_table<M>, equal values in
// generation order. King steps and castling avoid enemy_attacks; castling is
// tested only where the instance has it. A move equal to one of the five
// excluded words is left out (NO_EXCLUDED_MOVE, 0 or a capture in a slot
// leaves nothing out). Pseudo-legal otherwise; not for a side in
// check.
template <MaterialClass M, Colour Us>
void generate_quiet_moves(Move* list, Bitboard enemy_attacks, Move excluded0, Move excluded1, Move excluded2,
                          Move excluded3, Move excluded4);
