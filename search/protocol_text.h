// Small texts and figures shared by the progress lines of the search and
// the best-move report.
#pragma once

#include <cstdint>

#include "core/types.h"

// The displayed node count is the counted moves divided by this.
inline constexpr int NODE_DISPLAY_DIVISOR = 7;

// Text of a move for the "info currmove" lines: "null" for MOVE_NULL, else
// the move's coordinate text. Points to a buffer of its own that the next
// call overwrites.
const char* move_to_text_currmove(Move move);

// Expected result per mille from White's view for a score in centipawns
// from the view of side_to_move (|cp| below 31000): 500 for an even
// position, above 500 when White is better. Shown in the hashfull field.
std::int32_t win_per_mille(std::int32_t cp);

// Node count shown in the info lines and the report: the moves the
// White-to-move make-move has counted, divided by NODE_DISPLAY_DIVISOR.
std::uint64_t reported_node_count();
