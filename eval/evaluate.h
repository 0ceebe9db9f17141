// The static evaluation of every engine instance.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/ply_record.h"

// Window on Position.material_balance outside which the evaluation takes its
// material-only exit; the root search narrows or widens it.
extern std::int32_t lazy_eval_low;
extern std::int32_t lazy_eval_high;

// The instances with an unstoppable-passer test read the side to move (for
// the square rule); the castling and mixed ones have no use for it, and
// their evaluate takes the record alone.
template <MaterialClass M>
inline constexpr bool EVALUATE_TAKES_SIDE = RULES<M>.eval_unstoppable_passers;

// The two sums an evaluation ended with, for tools and tests: on the full
// path the opening and endgame sums after the opposite-bishop step (the
// endgame instances keep no opening sum: 0), on the material-only path the
// material base in both.
struct EvalSums {
  bool material_only;
  std::int32_t opening;
  std::int32_t endgame;
};

// Scores g_position and fills out's four attack and threat sets and its
// static_eval (White's view). side is the side to move. Requires exactly one
// king of each colour. Detailed only selects whether the sums are returned.
template <MaterialClass M, bool Detailed>
EvalSums evaluate_position(Colour side, PlyRecord& out);

template <MaterialClass M>
requires EVALUATE_TAKES_SIDE<M>
inline void evaluate(Colour side, PlyRecord& out) { evaluate_position<M, false>(side, out); }

template <MaterialClass M>
requires(!EVALUATE_TAKES_SIDE<M>) inline void evaluate(PlyRecord& out) { evaluate_position<M, false>(WHITE, out); }

// For code written once over every class: the side is passed on where the
// instance reads it.
template <MaterialClass M>
inline void evaluate_node(Colour side, PlyRecord& out) {
  if constexpr (EVALUATE_TAKES_SIDE<M>)
    evaluate<M>(side, out);
  else
    evaluate<M>(out);
}

template <MaterialClass M>
inline EvalSums evaluate_sums(Colour side, PlyRecord& out) {
  return evaluate_position<M, true>(side, out);
}

// The evaluation of the instance m chosen at run time (tools and tests).
inline EvalSums evaluate_instance(MaterialClass m, Colour side, PlyRecord& out) {
  return dispatch_material_class(m, [&]<MaterialClass M>() { return evaluate_sums<M>(side, out); });
}
