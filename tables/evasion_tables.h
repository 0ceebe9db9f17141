// Line geometry between a king and the man that checks it, and the pawn
// capturer squares, read by the evasion generator (and the capturer squares
// also by the capture generator's en passant). One copy serves every
// instance and side: the values do not depend on either.
#pragma once

#include <array>

#include "core/types.h"
#include "tables/attacks.h"

struct CheckBlock {
  // The checker's square and, when checker and king share a line, every
  // square strictly between them: where a capture or an interposition ends
  // the check.
  Bitboard block;
  // Every square but the one next to the king on the far side from the
  // checker along their common line: the king cannot step back along the
  // line it is checked on, since its own square shadows that square in the
  // enemy attack set. All squares when the two share no line or the square
  // lies off the board.
  Bitboard king_escape;
};

// [king square][checker square]
extern const std::array<std::array<CheckBlock, 64>, 64> check_block;

// By PieceCode: all squares for either pawn, none for the other codes. A
// pawn's check casts no shadow behind the king, so joining this to
// king_escape lifts the restriction for pawn checkers.
extern const std::array<Bitboard, 14> pawn_checker_escape;

// [side to move][square s]: the square from which a pawn of that side
// captures onto s coming from the neighbouring file toward the a-file
// (west) or toward the h-file (east); empty where that square is off the
// board. White pawns capture from one rank below, Black pawns from above.
extern const std::array<SquareTable, 2> pawn_capturer_west;
extern const std::array<SquareTable, 2> pawn_capturer_east;
