// Tables of the quiet check generator: the squares off the lines through a
// king, where a blocking king may step without staying on the blocked line.
#pragma once

#include "tables/attacks.h"

// [k]: every square on neither the rank nor the file of k (k excluded).
extern const SquareTable off_rook_lines;
// [k]: every square on neither diagonal through k (k excluded).
extern const SquareTable off_bishop_lines;
