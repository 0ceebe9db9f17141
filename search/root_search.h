// The root search: one whole search of the position on the board by
// iterative deepening, in every engine instance and for either side to
// move, and the table of the 24 entry points the go command chooses from.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/ply_record.h"

// Iteration k counts half-plies: k = 2, 4, ... while below MAX_ITERATION.
inline constexpr int MAX_ITERATION = 126;
// With at most one legal root move a timed search goes this deep at most.
inline constexpr std::int32_t SINGLE_MOVE_DEPTH_LIMIT = 8;
// The lazy-evaluation window at the start of a search, in pawns.
inline constexpr std::int32_t LAZY_WINDOW_INITIAL = 500;
// From this iteration on the lazy window follows the root score.
inline constexpr int LAZY_WINDOW_MIN_ITERATION = 12;
inline constexpr int LAZY_WINDOW_DIVISOR = 3399;
// Progress lines: the depth line and the end-of-iteration line from this
// iteration, the current-move lines once a best move was set this late.
inline constexpr int PROGRESS_MIN_ITERATION = 10;
inline constexpr int CURRMOVE_MIN_ITERATION = 24;
inline constexpr int REFUTATION_MIN_ITERATION = 28;
// Sort keys of the root moves: 32500 + score, clamped to the root window.
inline constexpr std::uint32_t ROOT_KEY_OFFSET = 32500;
// The ordering of the root list before the first iteration: the hash move,
// then captures by victim and smaller mover, then the rest in list order.
inline constexpr std::uint32_t ROOT_HASH_MOVE_KEY = 0x7FFFFFFF;
inline constexpr std::uint32_t ROOT_CAPTURE_KEY_BASE = 0x7FFFFEFF;

// Runs one search for side Us in instance M on g_position: builds and
// orders the legal root list (filtered by SearchRequest.search_moves),
// deepens under the depth, node, mate and time limits, prints the progress
// lines, and leaves best_move, best_score, best_move_iteration,
// last_iteration_score and ClockMemory.last_search_ms behind. When a node
// block abandons the search (SearchAborted), the board is rebuilt from
// ProtocolState.position_line and the search returns at once, without a
// closing line and without last_search_ms. Expects the go command's reset
// (reset_search_state) and a filled SearchRequest.
template <MaterialClass M, Colour Us>
void root_search();

// What the root search does before its first iteration: a new table
// generation, the lazy window, a clean stack and history, the root record
// evaluated, the root list (mated roots score -MATE_SCORE), the MultiPV
// table, the hash move and the first ordering, the display factor.
// Returns the number of root moves.
template <MaterialClass M, Colour Us>
int prepare_root_search();

// One iteration: a pass over the root moves, then the mate stop and the
// lazy window. Returns the best score of the pass (NO_SCORE with no move).
template <MaterialClass M, Colour Us>
int root_iteration(int k);

// One pass over the root moves at iteration k: searches each, keeps the
// best move, the MultiPV lines (general instance), prints the progress
// lines, and re-sorts the root list for the next iteration.
template <MaterialClass M, Colour Us>
int search_root_moves(int k);

// The 24 entry points, [class][side to move].
using RootSearch = void (*)();
extern const RootSearch ROOT_SEARCH[MATERIAL_CLASS_COUNT][2];
inline RootSearch root_search_entry(MaterialClass m, Colour side) { return ROOT_SEARCH[m][side]; }

// --- Steps of the root search, for its tests ----------------------------

// The moves of side Us in the position rec describes, into root_moves,
// 0-terminated and not yet tested for legality: the evasions when Us is in
// check, else the captures and then the quiet moves, each in generator
// order. Returns their number.
template <MaterialClass M, Colour Us>
int list_candidate_moves(const PlyRecord& rec, bool in_check);

// Preparation steps 5 to 7 for side Us, with the root record
// (search_stack[1]) already evaluated: the legal root moves into
// root_moves (0-terminated), the search-move filter, the single-move depth
// limit and the default best move. Returns the number of moves kept;
// legal_count gets the number of legal moves before the search-move filter.
template <MaterialClass M, Colour Us>
int list_root_moves(bool in_check, int& legal_count);

// Orders the count root moves before the first iteration: the hash move
// first, then captures (bigger victims, then smaller movers), then the
// rest, equal keys in list order.
void order_root_moves(int count);

// Sorts root_moves and root_move_keys together by key, descending,
// unsigned and stable (equal keys keep their order).
void sort_root_moves(int count);

// The sort key of a root move with score f searched against alpha.
template <MaterialClass M>
std::uint32_t root_sort_key(int f, int alpha);

// The half-plies added to every scout search at the root for an Outlook
// value: Neutral 0, Slightly Optimistic 1, Very Optimistic 2, any other 4.
int outlook_bonus(std::int32_t outlook);

// The checks after iteration k of a root list of count moves: the depth,
// node and mate limits, the easy move, the time rules. Sets stop_now and
// stop_after_iteration as they say and records last_iteration_score.
// Returns whether the deepening ends.
template <MaterialClass M>
bool deepening_ends(int k, int count);
