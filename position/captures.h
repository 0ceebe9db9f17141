// Generation of captures and promotions with their ordering keys.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/ply_record.h"

// Room a capture list needs, the terminator included. Per mover, at most: a
// pawn before its promotion rank 9 entries (three promotion pushes and three
// promotions by capture on each side), any other pawn 3 (two captures and
// one en passant), a knight, queen or king 8, a bishop or rook 4 (the first
// man on each of its four rays). A position that position_is_valid accepts
// has a king and at most 15 other men a side, at most 8 of them pawns, and
// no more promoted extras (beyond one queen and two each of rooks, bishops
// and knights) than missing pawns. With p pawns the most is
//   9p + (8 + 4 + 4 + 4 + 4 + 8 + 8) + 8 (8 - p) + 8 = p + 112,
// the extras taken as queens or knights, which is largest at p = 8: 120
// moves and the terminator.
inline constexpr int CAPTURE_LIST_MAX = 121;

// Caller-owned parallel arrays of one capture list: moves ended by
// MOVE_NONE and one ordering key per move (the terminator has none).
struct CaptureList {
  Move moves[CAPTURE_LIST_MAX];
  std::uint32_t keys[CAPTURE_LIST_MAX];
};

// A key with one of these bits set belongs to a capture that cannot lose
// material; the pickers skip the exchange test for it.
inline constexpr std::uint32_t CAPTURE_KEY_SKIP_SEE_MASK = 7;
inline constexpr std::uint32_t CAPTURE_KEY_EN_PASSANT = 193;
inline constexpr std::uint32_t CAPTURE_KEY_QUEEN_PUSH = 128;
inline constexpr std::uint32_t CAPTURE_KEY_UNDER_PUSH = 0;
inline constexpr std::uint32_t CAPTURE_KEY_UNDER_CAPTURE = 1;

// Lists the captures of the men in targets (enemy men only) and every
// promotion of side Us into moves/keys, ended by MOVE_NONE. King captures
// avoid the enemy attack set of rec, which must describe g_position.
// Pseudo-legal otherwise: pins and checks are the caller's business.
template <MaterialClass M, Colour Us>
void generate_captures(Move* moves, std::uint32_t* keys, Bitboard targets, const PlyRecord& rec);
