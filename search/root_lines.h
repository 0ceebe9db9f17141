// What the root search shows its controller: the lines read back from the
// transposition table (the principal variation of a root move and its
// refutation), the progress lines with their score fields, and the MultiPV
// table of the general instance that keeps the best lines of a search.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"

// Room of a line text, the terminator included. A walk holds at most 48
// moves of at most five characters and a blank (288 bytes), and a whole
// progress line fits as well; anything longer is cut, never overrun.
inline constexpr int LINE_TEXT_SIZE = 512;

// A text that grows by appends and is cut at its end.
struct LineText {
  char text[LINE_TEXT_SIZE];
  int length;

  void clear() {
    length = 0;
    text[0] = '\0';
  }
  void append(const char* s) {
    while (*s != '\0' && length < LINE_TEXT_SIZE - 1) text[length++] = *s++;
    text[length] = '\0';
  }
};

// --- Line walks -----------------------------------------------------------

// The moves of a line after its root move are not kept by the search: a
// walk plays the line on the board, reading each next move from the table,
// and takes it all back.
inline constexpr int PV_WALK_MOVES = 14;
inline constexpr int PV_WALK_MOVES_LONG = 46;              // general instance, with tips or for a mate line
inline constexpr int PV_WALK_MOVES_LONG_SPECIALISED = 48;  // the other instances, with tips
inline constexpr int PV_WALK_MIN_MOVE_DEPTH = 14;          // stored move depth a PV step trusts
inline constexpr int REFUTATION_WALK_MOVES = 14;
inline constexpr int REFUTATION_MIN_MOVE_DEPTH = 12;
inline constexpr int WALK_MOVES_MAX = PV_WALK_MOVES_LONG_SPECIALISED;

// How a walk picks its next move from the bucket of the position reached:
// among the entries whose check word matches, those whose move depth
// (unsigned byte, so a mate-flagged depth always passes) is at least
// min_move_depth, or every matching entry with any_depth; the first of them
// in bucket order, or the last with take_last.
struct WalkRules {
  int max_moves;
  int min_move_depth;
  bool any_depth;
  bool take_last;
};

// Walks the line that starts with first (a legal move of side Us at the
// root, g_position) and writes its moves' texts, blank-separated, into out.
// Each step computes the attack sets of its position into search_stack[n +
// 1] and plays its move only when move_is_valid accepts it there; the node
// hook is kept inert throughout. Leaves the position as it found it and
// returns the number of moves written.
template <MaterialClass M, Colour Us>
int walk_line(Move first, const WalkRules& rules, LineText& out);

// The rules of the principal-variation walk of a line whose score is
// score, with the options as they are now.
template <MaterialClass M>
WalkRules pv_walk_rules(int score);
// The refutation walk: 14 moves, depth 12, the last qualifying entry.
inline constexpr WalkRules REFUTATION_WALK_RULES{REFUTATION_WALK_MOVES, REFUTATION_MIN_MOVE_DEPTH, false, true};

// --- Line figures -----------------------------------------------------------

// The time, node and speed fields every line shows: elapsed ms since the
// search started plus one (never 0), the displayed node count, and nodes *
// 1024 / elapsed.
struct LineFigures {
  std::uint64_t elapsed;
  std::uint64_t nodes;
  std::uint64_t nps;
};
LineFigures line_figures();

// The shown iteration depth: k / 2 - 3.
inline constexpr int DEPTH_DISPLAY_OFFSET = 3;
constexpr int shown_depth(int k) { return k / 2 - DEPTH_DISPLAY_OFFSET; }
constexpr int shown_depth_at_least_1(int k) { return shown_depth(k) < 1 ? 1 : shown_depth(k); }

// The mate distance in moves of a mate score (31000 or beyond, either
// sign): a root score of 32000 - p, a mate in p plies, gives (p + 1) / 2;
// a loss gives a negative count.
int mate_in_moves(int score);

// The display scale for the men on the board (kings included): 16 with
// all 32, rising as men leave, 32 from 16 men down.
constexpr int display_factor_for_men(int men) { return 48 - men < 32 ? 48 - men : 32; }

// Shown centipawns of a score: score * display_factor / 32, toward zero.
int display_cp(int score);

// The hashfull field: with "Win Percentage to Hash Usage" the expected
// result per mille from White's view, of the shown centipawns or, for a
// mate, 1000 when White is the side that mates and 0 when Black is; else 0.
int hashfull_of_cp(int cp);
int hashfull_of_mate(int score);

// --- The MultiPV table (general instance) -----------------------------------

inline constexpr int MULTIPV_MAX = 100;
inline constexpr std::int32_t MULTIPV_EMPTY_SCORE = 32500;

// One kept line: its root move, its score and its text without "info ".
struct MultiPvLine {
  std::int32_t score;
  Move move;
  char text[LINE_TEXT_SIZE];
};

// Records 0..99 hold lines; record 100 is room for the one a full table
// pushes out, which is never printed.
extern MultiPvLine multipv_table[MULTIPV_MAX + 1];
// Records filled in the current pass.
extern int multipv_count;

// Score 32500, no move, no text in records 0..99 (the start of a search).
void reset_multipv_table();

// Offers root move m with score f to the table (records stay in
// descending order of score; a new line goes before the first weaker one).
// Returns the record that took it or -1. Once the table holds as many lines
// as MultiPV asks for, alpha rises to the weakest of them.
int offer_multipv_line(Move m, int f, int& alpha);

// Formats the record's text for iteration k from its score and the walk:
// "depth D score cp C hashfull H time T nodes N nps P pv ..." or with
// "score mate M". Sets pv_line_printed.
void format_multipv_line(MultiPvLine& line, int k, const char* walk);

// Prints the kept lines: record 0 as "info TEXT" with MultiPV 1; otherwise
// every record up to MultiPV with a move and a text, as "info multipv R
// TEXT".
void send_multipv_lines();

// --- Lines sent at once -----------------------------------------------------

// The specialised instances' progress line for best_score at
// best_move_iteration with the walk's text. Only scores beyond +-31000
// show as mates there, so the instances' own flat mates read as
// centipawns. Sets pv_line_printed.
void send_instance_pv_line(const char* walk);

// "info depth D time T nodes N nps P \n" after each iteration from k = 10.
void send_iteration_end_line(int k);

// The root search's closing line when no principal-variation line went
// out: best_move at depth best_move_iteration / 2 - 3 (at least 1), its
// score scaled by a further 116/128, or its mate distance, and with "Win
// Percentage to Hash Usage" a hashfull line after it. Sets pv_line_printed.
void send_closing_line();
