// The margins and thresholds of the search, gathered in one place. Scores
// are in evaluation units, depths in half-plies.
#pragma once

#include <cstdint>

// Quiescence: delta cuts. When even the capture of a man of a kind cannot
// lift the stand-pat score to alpha, that kind is no longer a target; a
// pawn is worth this much as a floor once the pawns are given up.
inline constexpr int QS_PAWN_DELTA = 150;
inline constexpr int QS_MINOR_DELTA = 350;  // beyond the pawn floor: knights and bishops
inline constexpr int QS_ROOK_DELTA = 550;   // beyond the pawn floor: rooks

// Quiescence: quiet checks are tried down to this quiescence depth, and
// only while the static evaluation is within a margin of alpha that shrinks
// by a step for every level below the first.
inline constexpr int QS_CHECK_MIN_QDEPTH = -3;
inline constexpr int QS_CHECK_MARGIN = 410;
inline constexpr int QS_CHECK_MARGIN_STEP = 40;

// Quiescence: the quiet-move phase at the first level needs the static
// evaluation within this margin of alpha; a quiet move must bring at least
// the eighth of the missing amount as positional gain.
inline constexpr int QS_QUIET_MARGIN = 138;
inline constexpr int QS_GAIN_DIVISOR = 8;

// Quiescence in check: far below alpha only capturing evasions are tried;
// further below, pawns and then minor pieces stop counting as targets.
inline constexpr int QS_EVASION_PAWN_MARGIN = 235;
inline constexpr int QS_EVASION_MINOR_MARGIN = 510;

// Move picker, futility mode (gap = beta - static evaluation). Far enough
// below beta a losing capture is as good as any other try, so the exchange
// test is skipped; further below, checks may capture pawns, and further
// still, pawns are no longer worth capturing at all.
inline constexpr int PICKER_NO_EXCHANGE_TEST_GAP = 138;  // gap above this: no exchange test
inline constexpr int PICKER_PAWN_CHECKS_GAP = 300;       // gap from this: checking pawn captures listed
inline constexpr int PICKER_DROP_PAWNS_GAP = 310;        // gap from this: pawns no capture targets

// Zero-window nodes near the leaves (depth 2 to 5). At depth 3 or less a
// node whose evaluation lies below beta by more than the tempo is handed to
// quiescence at once (razoring), and one that lies this far above beta
// answers with its evaluation: so little depth is left that a search would
// rarely change the verdict.
inline constexpr int STATIC_CUT_MARGIN = 70;
inline constexpr int SHALLOW_STATIC_DEPTH = 3;  // razoring, static cut and restricted evasions up to here
// Farther below beta than this, only moves that change the material (and
// checks) are worth trying.
inline constexpr int SHALLOW_FUTILITY_MARGIN = 105;
// In check and far below beta, only the evasions that capture are tried.
inline constexpr int SHALLOW_EVASION_MARGIN = 85;
// Late quiet moves are pruned when the evaluation after them plus this
// margin stays below beta; indexed by depth / 2 (depths 2 to 5). At depth 2
// and 3 the margin is negative: the child goes straight into quiescence, so
// a move must come closer to beta to be worth it.
inline constexpr int SHALLOW_LATE_MOVE_MARGINS[3] = {0, -10, 0};
// Moves handled before late-move pruning starts (the first ones are always
// searched).
inline constexpr int SHALLOW_LATE_MOVE_COUNT = 6;

// Zero-window nodes from depth 6 on. The null move is answered at depth - 8;
// internal iterative deepening looks for a move at depth - 4 from depth 8 on,
// unless the table holds a lower bound nearly as deep, and at any evaluation
// from depth 12 on (below it only when the node is near or above beta).
inline constexpr int NULL_MOVE_REDUCTION = 8;
inline constexpr int IID_MIN_DEPTH = 8;
inline constexpr int IID_REDUCTION = 4;
inline constexpr int IID_ANY_EVAL_DEPTH = 12;
// Futility and late-move pruning margins by depth (6 and 7, 8 and 9, 10):
// the deeper, the more a move may still gain over its static value. From
// depth 11 on there is no futility mode and the pruning margin is out of
// reach of any normal score.
inline constexpr int ZW_FUTILITY_MARGINS[3] = {155, 205, 255};
inline constexpr int ZW_PRUNING_MARGINS[3] = {30, 60, 90};
inline constexpr int ZW_MARGIN_MAX_DEPTH = 10;
inline constexpr int ZW_PRUNING_MARGIN_DEEP = 16000;
inline constexpr int ZW_LATE_MOVE_COUNT = 7;  // moves handled before late-move pruning starts
// Late-move reductions: on the reduced side of the tree every late quiet
// move loses 6 half-plies, elsewhere 2 from the fourth move on, and one more
// from the ninth when the move gains less than this statically.
inline constexpr int LMR_REDUCED_SIDE = 6;
inline constexpr int LMR_OTHER_SIDE = 2;
inline constexpr int LMR_MIN_HANDLED = 3;
inline constexpr int LMR_EXTRA_HANDLED = 8;
inline constexpr int LMR_EXTRA_GAIN_LIMIT = 10;

// Zero-window nodes in check: the first two evasions of the ordered list
// lose one ply, the later ones two (searched again at one ply when they fail
// high).
inline constexpr int EVASION_FULL_COUNT = 2;
inline constexpr int LATE_EVASION_REDUCTION = 4;

// Principal-variation nodes: internal iterative deepening at depth - 2 from
// depth 4 on; a recapture is extended when the opponent's last move cost
// the side to move more than this (tempo included).
inline constexpr int PV_IID_MIN_DEPTH = 4;
inline constexpr int PV_IID_REDUCTION = 2;
inline constexpr int RECAPTURE_MARGIN = 60;

// Root: a first iteration that leaves the best move this far ahead of the
// second (in sort keys, that is in score) makes an easy move, which may
// stop at a fifth of the target time.
inline constexpr std::uint32_t EASY_MOVE_MARGIN = 200;
// Root: a new best move scoring more than this below the last iteration's
// score is a score drop, which keeps the search going for its full time.
inline constexpr int SCORE_DROP_MARGIN = 50;
