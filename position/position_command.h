// The `position` command: its line, its set-up and its move texts.
#pragma once

#include <cstddef>
#include <string_view>

#include "position/protocol_move.h"

// Returned by parse_move_text for a text that names no pair of squares.
inline constexpr InputMove INPUT_MOVE_UNREADABLE = 0xFFFFFFFF;

// Parses the move text at text (four characters, an optional promotion
// letter) against the current position. Returns INPUT_MOVE_UNREADABLE when
// the text is shorter than four characters or names a square off the board;
// reads nothing past the text's end.
InputMove parse_move_text(std::string_view text);

// Sets up the position a `position` line describes (the line ends at its
// first zero byte, if any): always the start position first, then the FEN
// text after "fen" (up to "moves"), then the moves after "moves" until the
// first that cannot be read, is not a legal move of the position reached
// (every move of a position that is not valid is such a move) or cannot be
// played. A promotion letter on a move by a man other than a pawn is
// ignored. Returns the offset in line of the first move text not played,
// or std::string_view::npos when every move was played. Sends nothing.
std::size_t set_position_from_command(std::string_view line);

// The `position` handler's part of this command: cuts the line at its first
// zero byte, strips its end (and a bare trailing " moves"), saves it in
// protocol_state.position_line and sets the position up from it. When move
// text is left that was not played, one "info string" line names it.
void position_command(std::string_view line);
