// Set-up of the global position from FEN text.
#pragma once

#include <string>

inline constexpr const char* START_POSITION_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Replaces the whole position and side_to_move with what the text says:
// placement, side to move, castling rights, en-passant square (kept only when
// a pawn of the side to move can take there). Move counters are not read.
// Reads the text by position and validates almost nothing; never reads past
// its terminating zero or outside the board.
void set_position_fen(const char* text);

// The FEN text of g_position and side_to_move: placement, side to move,
// castling rights and en-passant square (the four fields set_position_fen
// reads; no move counters).
std::string position_to_fen();
