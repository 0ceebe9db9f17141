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

// Root: a first iteration that leaves the best move this far ahead of the
// second (in sort keys, that is in score) makes an easy move, which may
// stop at a fifth of the target time.
inline constexpr std::uint32_t EASY_MOVE_MARGIN = 200;
// Root: a new best move scoring more than this below the last iteration's
// score is a score drop, which keeps the search going for its full time.
inline constexpr int SCORE_DROP_MARGIN = 50;
