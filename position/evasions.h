// Generation of the moves that may end a check.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"

// One entry of an evasion list: the move and an ordering score that the
// generator never writes (the search fills it).
struct ScoredMove {
  Move move;
  std::uint32_t score;
};

// Room an evasion list needs, the terminator included. In a double check
// only the king moves: at most 8 entries. In a single check the king has at
// most 8 steps; a pawn at most 6 entries (a capture of the checker and a
// push onto the checking line, each as three promotions when it reaches the
// last rank; a pawn cannot both push twice and once onto one line, and an en
// passant capture excludes the others); a queen at most 4 (each of its four
// lines crosses the checking line once, and a mover standing on the line is
// blocked by king or checker); a rook or bishop 2, and a knight 2 (its
// eight targets put at most two on any rank, file or diagonal). A position
// that position_is_valid accepts has at most 15 men a side besides the king,
// at most 8 of them pawns, and no more promoted extras (beyond one queen
// and two each of rooks, bishops and knights) than missing pawns. With p
// pawns and the extras taken as queens the most is
//   8 + 6p + 4 (1 + 8 - p) + 2 * 6 = 56 + 2p,
// largest at p = 8: 72 moves and the terminator.
inline constexpr int EVASION_LIST_MAX = 73;

// For side Us in check: lists king steps into king_allowed, and in a single
// check the captures of the checker and the interpositions, into list and
// closes it with MOVE_NONE. targets limits the destinations of every move
// but pawn captures of the checker and en passant (all squares for the full
// list, the enemy men for captures only). Returns the number of moves
// written, 0 when there is none. Pseudo-legal: a pinned man may be listed.
template <MaterialClass M, Colour Us>
int generate_evasions(ScoredMove* list, Bitboard king_allowed, Bitboard targets);
