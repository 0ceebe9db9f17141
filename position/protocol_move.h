// Moves of the `position` command, applied to the mailbox and the key.
#pragma once

#include <cstdint>

#include "core/types.h"

inline constexpr InputMove INPUT_PROMOTE_QUEEN = 0x1000;
inline constexpr InputMove INPUT_PROMOTE_ROOK = 0x2000;
inline constexpr InputMove INPUT_PROMOTE_BISHOP = 0x4000;
inline constexpr InputMove INPUT_PROMOTE_KNIGHT = 0x8000;
inline constexpr InputMove INPUT_PROMOTION_MASK = 0xF000;
inline constexpr InputMove INPUT_CASTLING = 0x10000;
inline constexpr InputMove INPUT_EN_PASSANT = 0x20000;

// Plays one protocol move on g_position: the mailbox, rights, en-passant
// square, reversible count, key history, key and side_to_move. The piece
// sets and other derived fields are rebuilt by init_position_from_board once
// the list is done. Returns false, changing nothing, when the from-square is
// empty or the key history is full: the caller stops applying the list.
bool apply_position_move(InputMove move);
