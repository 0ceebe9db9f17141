// The go command: one go line turned into one whole search, and its own
// steps: the go line read into SearchRequest and GoParameters, the strength
// limit, the search flags, and what is kept after the search. The time
// budget (time_budget.h) and the instance choice (instance_choice.h) stand
// beside them.
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/go_parameters.h"

inline constexpr std::int32_t MIN_CLOCK_MS = 300;
inline constexpr std::int32_t MAX_MOVESTOGO = 30;
inline constexpr int SEARCH_MOVES_MAX = 255;  // room in SearchRequest.search_moves before its 0

// Decimal values of the go line, read as the C library reads an integer
// (leading blanks, an optional sign, the digits up to any other character,
// 0 when there are none), but saturating instead of overflowing. A
// negative value reads as 0 for the unsigned form.
std::int32_t read_decimal_i32(std::string_view text);
std::uint64_t read_decimal_u64(std::string_view text);

// Resets SearchRequest to no limits and reads the tokens of a go line (the
// first, "go", skipped; tokens split at blanks) into it and into the
// returned parameters. A value keyword at the end of the line counts 0;
// search moves beyond SEARCH_MOVES_MAX are dropped.
GoParameters read_go_line(std::string_view line);

// With UCI_LimitStrength on and no "infinite", the depth for UCI_Elo
// replaces any depth the line gave.
void apply_strength_limit(const GoParameters& go);

// SearchRequest's mode, the protocol flags of a running search and the
// tablebase men this search may probe.
void set_search_flags(const GoParameters& go);

// Everything from the reset of SearchRequest to the flags: read_go_line,
// apply_strength_limit, compute_time_budget, set_search_flags.
GoParameters prepare_search(std::string_view line);

// Keeps the root score of the search just ended, newest first, five at most.
void update_root_score_history(std::int32_t score);

// The search has returned: clears the searching flag and, when the best
// move is held for "stop" or "ponderhit", marks it pending. Returns whether
// the best move is to be reported now.
bool finish_search_protocol();

// From the end of a search until the next accepted position line: the
// board is still the one the last search's best move belongs to.
extern bool search_result_on_board;

// An accepted position line (from the command loop or the timing test):
// kept as the position line, which an aborted search restores, and set up;
// the last search's move no longer belongs to the board.
void accept_position_line(std::string_view line);

// Runs one go line (the command loop calls it only while no search runs
// and no best move is pending): "bestmove a1a1" for a position that is not
// valid; otherwise the search-state reset, prepare_search, the instance's
// root search for the side to move, the root score kept, and the best move
// reported unless it is held for "stop" or "ponderhit".
void go_command(std::string_view line);
