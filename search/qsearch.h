// The quiescence search: the tactical tail of every line, in two node kinds
// (not in check, in check), per engine instance and side to move.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/ply_record.h"
#include "search/tuning.h"

// A node whose side to move is not in check. rec is the node's record in
// search_stack, filled for the position (attack sets, static_eval from the
// side to move's view). Fail-soft: returns the score found, which may lie
// outside (alpha, beta). qdepth 1 enters from PV nodes, 0 from zero-window
// nodes; every child gets one less.
template <MaterialClass M, Colour Us>
int qsearch(int alpha, int beta, int qdepth, PlyRecord& rec);

// A node whose side to move is in check: every evasion, or only capturing
// ones far below alpha. A single evasion keeps the quiescence depth.
template <MaterialClass M, Colour Us>
int qsearch_in_check(int alpha, int beta, int qdepth, PlyRecord& rec);

// The gain a quiet move of the first quiescence level must bring: the
// missing amount below alpha (less the tempo) over QS_GAIN_DIVISOR, divided
// toward zero; negative, and so admitting every move, once the evaluation is
// above alpha - 10.
constexpr int qsearch_gain_threshold(int alpha, int static_eval) {
  return (alpha - static_eval - TEMPO_BONUS) / QS_GAIN_DIVISOR;
}

// The ordering key of an evasion from the codes of its victim (0 for an
// empty square, en passant included) and its mover: bigger victims first,
// and of one victim the smaller mover first.
constexpr std::uint32_t evasion_order_key(PieceCode victim, PieceCode mover) {
  return static_cast<std::uint32_t>(victim * (16 * victim - mover));
}
