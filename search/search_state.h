// The state of the search shared by every engine instance: the root-level
// globals of one search, the out-value of the last node, the node flags and
// the score constants of the search.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/captures.h"
#include "position/quiet_moves.h"

// The root window bound of each instance.
template <MaterialClass M>
inline constexpr int SCORE_INFINITY = RULES<M>.score_infinity;

// node_flags, the fourth argument of the zero-window node kinds.
inline constexpr std::uint32_t NODE_REDUCED_SIDE = 1;  // an odd number of plies below the nearest PV node
inline constexpr std::uint32_t NODE_EXPECTED_CUT = 2;  // expected to fail high

// Room in the root list, the terminator included. The root lists the
// captures and then the quiet moves before it drops the illegal ones, so the
// list must hold both generators' worst cases, not only the legal moves.
inline constexpr int ROOT_MOVES_MAX = (CAPTURE_LIST_MAX - 1) + QUIET_LIST_MAX;

// Root-level state of one search: written by the go command (reset), the
// root search and the root move loop, read by the best-move report.
extern Move best_move;                                // best root move so far; 0 when the root has no legal move
extern std::int32_t best_score;                       // its score, side to move's view
extern std::int32_t best_move_iteration;              // iteration (half-plies) that last set best_move
extern std::int32_t last_iteration_score;             // best_score after the last completed iteration
extern bool score_dropped;                            // this iteration's best-move change came with a score drop
extern bool score_dropped_last;                       // score_dropped of the iteration just completed
extern bool best_changed;                             // a scout search at the root failed high this iteration
extern bool best_changed_last;                        // best_changed of the iteration before
extern bool easy_move;                                // the first root move led the second clearly after iteration one
extern Move root_moves[ROOT_MOVES_MAX];               // legal root moves in search order, 0-terminated
extern std::uint32_t root_move_keys[ROOT_MOVES_MAX];  // one sort key per root move, larger first
extern Move root_hash_move;                           // move of the root position's table entry, 0 = none
extern std::int32_t display_factor;                   // shown centipawns = score * display_factor / 32, 16..32
extern bool pv_line_printed;                          // a principal-variation line went out in this search

// Moves the White make-move counted since the counters were last fresh
// (node_blocks 1, node_countdown NODE_BLOCK).
std::uint64_t counted_moves();

// What go resets before every search: no stop, fresh node counters (a
// block already begun, so a fresh count shows 8 nodes), no best move and
// score, the iteration flags clear, no line printed yet. The limits in
// SearchRequest are go's own.
void reset_search_state();

// The out-value of the last call of search_zw, search_zw_shallow or
// search_pv; read only right after an internal iterative deepening call.
extern Move node_best_move;

// The state nodes find at the start of a search after "ucinewgame" and a go
// without limits: the table and the pawn hash empty, the instance's history
// at rest, the stack zeroed, the lazy window at +-500, fresh node counters
// (a whole block to go), no time stop and no stop flag. For the tools and
// tests that call nodes without a root search.
template <MaterialClass M>
void reset_search_state_for_new_game();
