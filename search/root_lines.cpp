/*
 * Rebuilds lines of play from the transposition table, turns scores into the fields a controller
 * reads, and sends the result. In the general instance, offer_multipv_line ranks a root move,
 * walk_line supplies its moves as text, format_multipv_line stores the finished line in the record
 * and send_multipv_lines prints the table. The specialised instances pass their walk straight to
 * send_instance_pv_line. Walks play on g_position and overwrite search_stack from record 1 up, so
 * the board must stand at the root when one starts.
 */
#include "search/root_lines.h"

#include <cinttypes>
#include <cstdio>

#include "core/engine_records.h"
#include "core/protocol_output.h"
#include "position/attack_maps.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/move_validity.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "search/protocol_text.h"
#include "search/search_state.h"
#include "search/tt.h"

MultiPvLine multipv_table[MULTIPV_MAX + 1] = {};
int multipv_count = 0;

namespace {

// The next move of a walk from the bucket of the position reached, 0 when
// no entry qualifies.
Move next_walk_move(const WalkRules& rules) {
  const TtEntry* bucket = tt_bucket(g_position.key);
  // Different positions share a bucket, so the upper half of the key tells this position's entries
  // from the others.
  const std::uint32_t check = static_cast<std::uint32_t>(g_position.key >> 32);
  Move move = MOVE_NONE;
  for (int i = 0; i < TT_BUCKET_SIZE; ++i) {
    const TtEntry& e = bucket[i];
    if (e.check != check || !(rules.any_depth || e.move_depth >= rules.min_move_depth)) continue;
    move = e.move;
    if (!rules.take_last) break;
  }
  return move;
}

bool is_mate_score(int s) { return s >= MATE_THRESHOLD || s <= -MATE_THRESHOLD; }

}  // namespace

int mate_in_moves(int s) { return ((s >= MATE_THRESHOLD ? MATE_SCORE + 1 : -MATE_SCORE - 1) - s) / 2; }

template <MaterialClass M, Colour Us>
int walk_line(Move first, const WalkRules& rules, LineText& out) {
  constexpr Colour Them = opposite(Us);
  // One slot longer than undo: after the last permitted move the next one is still read from the
  // table and stored, at line[48] for a full 48-move walk.
  Move line[WALK_MOVES_MAX + 1];
  UndoRecord undo[WALK_MOVES_MAX];
  // The clamp keeps line and undo within bounds whatever the rules ask for. It also ends a line
  // that repeats itself, as nothing else here looks for repetitions.
  const int max_moves = rules.max_moves < WALK_MOVES_MAX ? rules.max_moves : WALK_MOVES_MAX;
  out.clear();
  line[0] = first;
  int n = 0;
  while (n < max_moves) {
    PlyRecord& rec = search_stack[n + 1];
    compute_attack_maps<M>(rec);
    const bool ours = (n & 1) == 0;
    // A table move may not fit this position, and making it would corrupt the board. The first
    // move is tested too, so a rejected one gives an empty text and a count of 0.
    if (!(ours ? move_is_valid<M, Us>(line[n], rec) : move_is_valid<M, Them>(line[n], rec))) break;
    if (out.length != 0) out.append(" ");
    // Repeated before each make_move, because a node block that ended during a walk could abandon
    // the search just for the sake of a printed line.
    keep_node_hook_inert();
    if (ours)
      make_move<M, Us>(line[n], undo[n]);
    else
      make_move<M, Them>(line[n], undo[n]);
    char text[6];
    move_to_text(line[n], text);
    out.append(text);
    // Read only after the move is made, since the lookup uses the key of the position now on the
    // board.
    line[n + 1] = next_walk_move(rules);
    ++n;
    if (line[n] == MOVE_NONE) break;
  }
  // Undone in reverse order, the parity of i giving the side that moved. n counts only moves
  // actually made, so a rejected or empty move at line[n] is left alone.
  for (int i = n - 1; i >= 0; --i) {
    if ((i & 1) == 0)
      unmake_move<M, Us>(line[i], undo[i]);
    else
      unmake_move<M, Them>(line[i], undo[i]);
  }
  return n;
}

template <MaterialClass M>
WalkRules pv_walk_rules(int score) {
  // Without tips, a general-instance line scored 100 gets 14 moves from entries of move depth 14
  // or more, while one scored 31990 gets 46 moves from any matching entry.
  WalkRules rules{PV_WALK_MOVES, PV_WALK_MIN_MOVE_DEPTH, false, false};
  if (settings.display_pv_tips) rules.min_move_depth = 1;
  if constexpr (RULES<M>.multipv) {
    // A mate line is followed to its end through any stored move.
    if (settings.display_pv_tips || is_mate_score(score)) rules.max_moves = PV_WALK_MOVES_LONG;
    rules.any_depth = score > MATE_THRESHOLD || score < -MATE_THRESHOLD;
  } else {
    if (settings.display_pv_tips) rules.max_moves = PV_WALK_MOVES_LONG_SPECIALISED;
  }
  return rules;
}

LineFigures line_figures() {
  LineFigures f;
  f.elapsed = static_cast<std::uint64_t>(engine_hooks.tick_ms() - search_start_time) + 1;
  f.nodes = reported_node_count();
  // Multiplying before dividing keeps the precision: 50000 nodes in 100 ms give 512000.
  f.nps = f.nodes * 1024 / f.elapsed;
  return f;
}

// With all 32 men the factor is 16, so a score of 100 shows as 50; from 16 men down it shows as
// 100.
int display_cp(int score) { return score * display_factor / 32; }

int hashfull_of_cp(int cp) { return settings.win_percentage_to_hash_usage ? win_per_mille(cp) : 0; }

int hashfull_of_mate(int score) {
  if (!settings.win_percentage_to_hash_usage) return 0;
  return (score > 0) == (side_to_move == WHITE) ? 1000 : 0;
}

void reset_multipv_table() {
  // multipv_count is not touched here; search_root_moves zeroes it at the start of each pass.
  for (int r = 0; r < MULTIPV_MAX; ++r) {
    multipv_table[r].score = MULTIPV_EMPTY_SCORE;
    multipv_table[r].move = MOVE_NONE;
    multipv_table[r].text[0] = '\0';
  }
}

// With MultiPV 3 and scores 50, 30, 10, an offer of 40 passes the 50, moves 30 and 10 down one
// record and takes record 1. The 10 lands in record 3, outside the lines kept, and alpha rises to
// 30. An equal score goes behind the one already there.
int offer_multipv_line(Move m, int f, int& alpha) {
  // The option is at most 100 when set through the protocol; the bound
  // keeps any other value inside the table.
  const int wanted = settings.multi_pv < MULTIPV_MAX ? static_cast<int>(settings.multi_pv) : MULTIPV_MAX;
  int j = 0;
  while (j < multipv_count && multipv_table[j].score >= f) ++j;
  int slot = -1;
  if (j < multipv_count) {
    // multipv_count never exceeds MULTIPV_MAX, so the last record moved
    // lands at most on the spare one.
    for (int r = multipv_count; r > j; --r) multipv_table[r] = multipv_table[r - 1];
    if (multipv_count < wanted) ++multipv_count;
    slot = j;
  } else if (multipv_count < wanted) {
    slot = multipv_count++;
  }
  if (slot >= 0) {
    // Only move and score are set here; the text is written later by format_multipv_line, if the
    // caller finds a line due.
    multipv_table[slot].move = m;
    multipv_table[slot].score = f;
  }
  // Until the table is full, alpha stays put, so with fewer root moves than lines wanted it never
  // rises through this function.
  if (multipv_count == wanted) {
    int low = MULTIPV_EMPTY_SCORE;
    for (int r = 0; r < wanted; ++r)
      if (multipv_table[r].score < low) low = multipv_table[r].score;
    if (low > alpha) alpha = low;
  }
  return slot;
}

void format_multipv_line(MultiPvLine& line, int k, const char* walk) {
  const LineFigures fig = line_figures();
  const int s = line.score;
  // root_search sends its closing line only while this flag is unset.
  pv_line_printed = true;
  const int depth = shown_depth_at_least_1(k);
  if (s > -MATE_THRESHOLD && s < MATE_THRESHOLD) {
    const int cp = display_cp(s);
    std::snprintf(line.text, sizeof line.text,
                  "depth %d score cp %d hashfull %d time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " %spv %s", depth,
                  cp, hashfull_of_cp(cp), fig.elapsed, fig.nodes, fig.nps, "", walk);
  } else {
    std::snprintf(line.text, sizeof line.text,
                  "depth %d score mate %d hashfull %d time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " %spv %s",
                  depth, mate_in_moves(s), hashfull_of_mate(s), fig.elapsed, fig.nodes, fig.nps, "", walk);
  }
}

void send_multipv_lines() {
  if (settings.multi_pv == 1) {
    send_line("info %s\n", multipv_table[0].text);
    return;
  }
  const int shown = settings.multi_pv < MULTIPV_MAX ? static_cast<int>(settings.multi_pv) : MULTIPV_MAX;
  // The bound is the option and not multipv_count, so during a pass the records not yet refilled
  // still show their lines from the pass before.
  for (int r = 0; r < shown; ++r)
    if (multipv_table[r].move != MOVE_NONE && multipv_table[r].text[0] != '\0')
      send_line("info multipv %d %s\n", r + 1, multipv_table[r].text);
}

// The caller must store best_score and best_move_iteration first, as both are read from the shared
// state.
void send_instance_pv_line(const char* walk) {
  const LineFigures fig = line_figures();
  const int s = best_score;
  pv_line_printed = true;
  const int depth = shown_depth_at_least_1(best_move_iteration);
  if (s > MATE_THRESHOLD || s < -MATE_THRESHOLD) {
    const int mate = ((s > MATE_THRESHOLD ? MATE_SCORE : -MATE_SCORE) - s) / 2;
    send_line("info depth %d score mate %d hashfull %d time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " %spv %s\n",
              depth, mate, hashfull_of_mate(s), fig.elapsed, fig.nodes, fig.nps, "", walk);
  } else {
    const int cp = display_cp(s);
    send_line("info depth %d score cp %d hashfull %d time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " %spv %s\n",
              depth, cp, hashfull_of_cp(cp), fig.elapsed, fig.nodes, fig.nps, "", walk);
  }
}

void send_iteration_end_line(int k) {
  const LineFigures fig = line_figures();
  send_line("info depth %d time %" PRIu64 " nodes %" PRIu64 " nps %" PRIu64 " %s\n", shown_depth(k), fig.elapsed,
            fig.nodes, fig.nps, "");
}

void send_closing_line() {
  pv_line_printed = true;
  char move[6];
  move_to_text(best_move, move);
  // The floor matters for early iterations: iteration 2 would otherwise show as depth -2.
  const int depth = shown_depth_at_least_1(best_move_iteration);
  const std::uint64_t nodes = reported_node_count();
  const int s = best_score;
  if (s > -MATE_THRESHOLD && s < MATE_THRESHOLD) {
    // This line alone scales the shown score by a further 116/128.
    const int c = display_cp(s) * 116 / 128;
    send_line("info depth %d score cp %d nodes %" PRIu64 " pv %s\n", depth, c, nodes, move);
    // The percentage is taken from the rescaled value, so it matches the cp just sent: a display
    // value of 100 goes out as 90 and is converted as 90.
    if (settings.win_percentage_to_hash_usage) send_line("info hashfull %d\n", win_per_mille(c));
  } else {
    send_line("info depth %d score mate %d nodes %" PRIu64 " pv %s\n", depth, mate_in_moves(s), nodes, move);
    if (settings.win_percentage_to_hash_usage) send_line("info hashfull %d\n", hashfull_of_mate(s));
  }
}

// The template bodies live in this source file, so each material class and side that other sources
// call must be instantiated here or linking fails.
#define INSTANTIATE(M)                                                 \
  template int walk_line<M, WHITE>(Move, const WalkRules&, LineText&); \
  template int walk_line<M, BLACK>(Move, const WalkRules&, LineText&); \
  template WalkRules pv_walk_rules<M>(int);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
