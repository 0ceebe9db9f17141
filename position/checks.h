// Generation of quiet checks: direct checks of knights and sliders,
// discovered checks by a man that alone shields the enemy king from one of
// the mover's sliders, and pawn checks.
#pragma once

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/ply_record.h"

// Room a caller must provide for generate_checks, in words, the terminator
// included. Derivation under the bounds of position_is_valid (at most 16 men
// a side, at most 8 pawns, no more promoted extras than missing pawns):
//  - direct checks: a man checks directly only from squares where one of its
//    lines (or jumps) meets one of the enemy king's: a knight from at most 2
//    squares (two knight-jump sets share at most 2 squares), a bishop or rook
//    from at most 2, a queen from at most 12 (its 4 lines against the king's
//    4, less the 4 parallel pairs). With the king and at most 15 other men,
//    of which at most 9 queens (8 promoted), this is at most
//    9 * 12 + 2 * 2 + 2 * 2 + 2 * 2 = 120;
//  - discovered checks: at most one blocker on each of the 8 lines from the
//    king; on one of the 4 diagonal lines a rook blocker has the most moves
//    (14), on one of the 4 straight lines a bishop blocker (13): at most
//    4 * 14 + 4 * 13 = 108 (a shielding enemy pawn gives 1);
//  - pawn checks: a pawn stands on the from-square of at most 2 of the 8
//    rows of the pawn step (two rows share one), and every pawn takes the
//    place of a promoted queen counted with 12 above, so pawns never raise
//    the total;
//  - the two extra moves, each matching at most one blocker: 2.
// So at most 120 + 108 + 2 = 230 moves and the terminator: a caller's move
// array of 256 words always holds the list.
inline constexpr int CHECK_LIST_MAX = 231;
static_assert(CHECK_LIST_MAX <= 256, "a 256-word move array must hold every quiet check list");

// Writes the quiet checks of side Us into list, ended by MOVE_NONE, in
// generation order (not sorted; a move may stand twice). With pawn_targets,
// captures of enemy pawns that check join the list. ply supplies the enemy's
// attack set, which keeps a blocking king off attacked squares; extra_move_1
// and extra_move_2 are copied in, unexamined, at a blocker whose square is
// their from-square (NO_EXTRA_MOVE or MOVE_NONE match none). The instances
// whose men give no discovered checks (the pawn and knight classes) read
// neither ply nor the extra moves. Direct and pawn-push checks are listed
// only when see_not_losing passes. Preconditions: one king a side, the enemy
// king not attacked.
template <MaterialClass M, Colour Us>
void generate_checks(Move* list, bool pawn_targets, const PlyRecord& ply, Move extra_move_1, Move extra_move_2);
