// Quiet moves whose positional gain reaches a threshold, best first.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"

// Room a caller must provide for generate_quiet_moves_by_gain, in words, the
// terminator included, and the size of the generator's own score array. The
// list holds quiet moves only (pawn pushes without promotion, moves to empty
// squares), so a man contributes at most its moves on an empty board: a
// queen 27, a rook 14, a bishop 13, a knight 8, the king 8, a pawn 2. Under
// the bounds of position_is_valid (at most 16 men a side, at most 8 pawns,
// no more promoted extras than missing pawns) the most a side can field is
// the king and 15 men with every pawn promoted to a queen: 9 queens, 2 rooks,
// 2 bishops, 2 knights, so at most 9 * 27 + 2 * 14 + 2 * 13 + 2 * 8 + 8 = 321
// moves and the terminator. This exceeds a move array of 256 words: callers
// size their lists from this constant.
inline constexpr int GAIN_LIST_MAX = 322;

// Writes the quiet moves of side Us whose gain (quiet_gain) is at least
// threshold (signed) into list, sorted by a stable insertion sort into
// descending order of unsigned scores, ended by MOVE_NONE. Scores: the gain,
// 0x7FFFFFFF for preferred_move, and for the Black king's moves the
// instance's history value of the to-square. The king never moves onto a
// square of enemy_attacks. Pseudo-legal: pins are not looked at.
template <MaterialClass M, Colour Us>
void generate_quiet_moves_by_gain(Move* list, std::int32_t threshold, Bitboard enemy_attacks, Move preferred_move);
