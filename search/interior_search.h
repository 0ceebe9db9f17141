// The interior nodes of the search, per engine instance and side to move:
// the principal-variation node and the four zero-window kinds (with and
// without check, deep and near the leaves). Each takes the node's record in
// search_stack, already filled for its position by the parent (attack sets,
// static_eval from the side to move's view), and returns a fail-soft score
// from the side to move's view. The quiescence kinds are in qsearch.h.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/ply_record.h"
#include "search/qsearch.h"

// A node on the principal variation, with the window (alpha, beta) and the
// remaining depth in half-plies; in_check tells whether the side to move is
// in check. Leaves its best move in node_best_move (0 when none raised
// alpha or a tablebase value answered).
template <MaterialClass M, Colour Us>
int search_pv(int alpha, int beta, int depth, bool in_check, PlyRecord& rec);

// Zero-window nodes: does the score reach beta? A result >= beta is a lower
// bound, one below beta an upper bound. flags are the node_flags
// (NODE_REDUCED_SIDE, NODE_EXPECTED_CUT).

// Not in check, depth 6 or more.
template <MaterialClass M, Colour Us>
int search_zw(int beta, int depth, PlyRecord& rec, std::uint32_t flags);

// In check, any depth (below 1 it probes and stores as depth 1).
template <MaterialClass M, Colour Us>
int search_zw_in_check(int beta, int depth, PlyRecord& rec, std::uint32_t flags);

// Not in check, depth 2 to 5.
template <MaterialClass M, Colour Us>
int search_zw_shallow(int beta, int depth, PlyRecord& rec, std::uint32_t flags);

// In check, depth 5 or less (below 1 it probes and stores as depth 1).
template <MaterialClass M, Colour Us>
int search_zw_shallow_in_check(int beta, int depth, PlyRecord& rec, std::uint32_t flags);
