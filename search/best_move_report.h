// The report that closes a search: time, nodes and speed, the score line
// when no line with the best move went out, and "bestmove" with a move to
// ponder on.
#pragma once

#include <cstdint>

// Prints the closing lines of the search just ended (after the root search
// has returned, or on "stop" or "ponderhit" for a held best move):
//   "info time T nodes N nps P \n";
//   "info score S pv M\n" when no principal-variation line was printed;
//   "bestmove M ponder P\n", or "bestmove M\n" without a ponder move
//   ("bestmove a1a1\n" when the root had no legal move).
// The ponder move is the move the table holds for the position after the
// best move, when it is playable there and leaves its own king safe; else
// the opponent's first legal reply (an evasion when the best move checks,
// else a capture, else a quiet move). Whatever instance searched, the
// report plays its moves with the general instance's functions and leaves
// the position as it found it. Sets pv_line_printed.
void report_best_move();

// The UCI score text of a best score (side to move's view): "cp C" with
// the shown centipawns for -31000..31000, else "mate N" in moves (negative
// when the side to move is mated). Points to a buffer the next call
// overwrites.
const char* score_to_text(std::int32_t score);
