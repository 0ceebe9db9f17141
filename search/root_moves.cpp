// The root list (its legal moves, their order and keys) and the checks
// between iterations.
#include <algorithm>

#include "core/engine_records.h"
#include "eval/evaluate.h"
#include "position/captures.h"
#include "position/evasions.h"
#include "position/make_move.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "position/protocol_move.h"
#include "position/quiet_moves.h"
#include "search/node_steps.h"
#include "search/protocol_text.h"
#include "search/root_search.h"
#include "search/search_state.h"
#include "search/tuning.h"

namespace {

// The promotion bits a search move carries for a root move: the protocol
// names the piece, the engine word its own code for it (0x8000 alone is a
// rook only where the instance promotes to rooks).
template <MaterialClass M>
InputMove input_promotion(Move m) {
  switch (m & MOVE_PROMOTION_MASK) {
    case MOVE_PROMOTE_QUEEN: return INPUT_PROMOTE_QUEEN;
    case MOVE_PROMOTE_KNIGHT: return INPUT_PROMOTE_KNIGHT;
    case MOVE_PROMOTE_ROOK: return RULES<M>.rook_promotion ? INPUT_PROMOTE_ROOK : INPUT_PROMOTE_KNIGHT;
    default: return 0;
  }
}

// Whether root move m is among the search moves: same squares and the same
// promotion piece. Castling and en passant match by their squares; a
// bishop promotion matches nothing, since no root move is one.
template <MaterialClass M>
bool is_search_move(Move m) {
  constexpr InputMove SQUARES = 0xFFF;
  for (const InputMove* s = search_request.search_moves; *s != 0; ++s)
    if ((*s & SQUARES) == (m & SQUARES) && (*s & INPUT_PROMOTION_MASK) == input_promotion<M>(m)) return true;
  return false;
}

}  // namespace

template <MaterialClass M, Colour Us>
int list_candidate_moves(const PlyRecord& rec, bool in_check) {
  constexpr Colour Them = opposite(Us);
  const Bitboard their_attacks = attacks_by<Them>(rec);
  if (in_check) {
    // The king onto any square the opponent does not attack, the rest
    // onto any square.
    ScoredMove evasions[EVASION_LIST_MAX];
    const int n = generate_evasions<M, Us>(evasions, ~their_attacks, ~Bitboard{0});
    for (int i = 0; i < n; ++i) root_moves[i] = evasions[i].move;
    root_moves[n] = MOVE_NONE;
    return n;
  }
  generate_captures<M, Us>(root_moves, root_move_keys, g_position.pieces[Them], rec);
  int n = 0;
  while (root_moves[n] != MOVE_NONE) ++n;
  generate_quiet_moves<M, Us>(root_moves + n, their_attacks, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE,
                              NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE);
  while (root_moves[n] != MOVE_NONE) ++n;
  return n;
}

template <MaterialClass M, Colour Us>
int list_root_moves(bool in_check, int& legal_count) {
  constexpr Colour Them = opposite(Us);
  PlyRecord& child = search_stack[2];

  // Step 5. Evasions, or the captures and then the quiet moves.
  list_candidate_moves<M, Us>(search_stack[1], in_check);

  // Step 6. Keep the legal moves (and only the search moves, when there
  // are any), compacting the list in place. No node block may end here:
  // nothing would catch the abort yet.
  const bool filtered = search_request.search_moves[0] != 0;
  int count = 0;
  legal_count = 0;
  for (int i = 0; root_moves[i] != MOVE_NONE; ++i) {
    const Move m = root_moves[i];
    keep_node_hook_inert();
    UndoRecord undo;
    make_move<M, Us>(m, undo);
    evaluate_node<M>(Them, child);
    if constexpr (Them == BLACK) child.static_eval = -child.static_eval;
    const bool legal = !king_attacked<Us>(child);
    unmake_move<M, Us>(m, undo);
    if (!legal) continue;
    ++legal_count;
    if (!filtered || is_search_move<M>(m)) root_moves[count++] = m;
  }
  root_moves[count] = MOVE_NONE;

  // Step 7. A forced move needs no deep search, unless the controller
  // keeps the clock; the first move stands until an iteration finds better.
  if (count <= 1 && !search_request.no_time_stop) search_request.depth_limit = SINGLE_MOVE_DEPTH_LIMIT;
  if (count >= 1) best_move = root_moves[0];
  return count;
}

void sort_root_moves(int count) {
  root_move_keys[count] = 0;
  // From the back: each move goes behind every later move with a strictly
  // greater key; the 0 behind the last move (keys are unsigned) ends each
  // shift.
  for (int i = count - 1; i >= 0; --i) {
    const Move m = root_moves[i];
    const std::uint32_t key = root_move_keys[i];
    int j = i;
    for (; j + 1 < count && root_move_keys[j + 1] > key; ++j) {
      root_moves[j] = root_moves[j + 1];
      root_move_keys[j] = root_move_keys[j + 1];
    }
    root_moves[j] = m;
    root_move_keys[j] = key;
  }
}

void order_root_moves(int count) {
  for (int i = 0; i < count; ++i) {
    const Move m = root_moves[i];
    const PieceCode victim = g_position.board[move_to(m)];
    if (m == root_hash_move)
      root_move_keys[i] = ROOT_HASH_MOVE_KEY;
    else if (victim != EMPTY)
      root_move_keys[i] =
          static_cast<std::uint32_t>(16 * victim - g_position.board[move_from(m)]) + ROOT_CAPTURE_KEY_BASE;
    else
      root_move_keys[i] = 0;
  }
  sort_root_moves(count);
}

template <MaterialClass M>
std::uint32_t root_sort_key(int f, int alpha) {
  constexpr int INF = SCORE_INFINITY<M>;
  // A move that failed low counts as the bottom of the root window: it
  // sorts behind every move that did not, in its old place among them.
  if (f <= alpha) return ROOT_KEY_OFFSET - INF;
  if (f >= INF) return ROOT_KEY_OFFSET + INF;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(ROOT_KEY_OFFSET) + f);
}

int outlook_bonus(std::int32_t outlook) {
  switch (outlook) {
    case OUTLOOK_NEUTRAL: return 0;
    case OUTLOOK_SLIGHTLY_OPTIMISTIC: return 1;
    case OUTLOOK_VERY_OPTIMISTIC: return 2;
    default: return 4;  // Ultra Optimistic, and the pessimistic values search like it
  }
}

template <MaterialClass M>
bool deepening_ends(int k, int count) {
  const SearchRequest& request = search_request;
  // Step 6.1. Depth.
  if (!request.no_time_stop && k >= 2 * std::int64_t{request.depth_limit}) stop_now = true;
  // Step 6.2. Nodes, as shown.
  if (reported_node_count() > request.node_limit) stop_now = true;
  // Step 6.3. A mate within the asked number of moves, for either side.
  const std::int64_t mate = request.mate_limit;
  if (best_score < mate / 2 - MATE_SCORE || best_score > MATE_SCORE - 2 * mate) stop_now = true;
  // Step 6.4. After the first iteration, a clear lead makes an easy move.
  if (k == 2 && count >= 2 && root_move_keys[0] >= root_move_keys[1] + EASY_MOVE_MARGIN) easy_move = true;
  // Step 6.5.
  last_iteration_score = best_score;
  // Step 6.6. Time, in unsigned 32-bit arithmetic throughout: the products
  // come first, so "no limit" gives thresholds of days.
  const std::uint32_t e = engine_hooks.tick_ms() - search_start_time;
  const std::uint32_t t = request.time_target;
  if (settings.time_usage == TIME_USAGE_CONSTANT) {
    if (e >= t) stop_after_iteration = true;
  } else {
    // The less the best move and its score move, the earlier the search
    // trusts them.
    if (e >= 4 * t / 5 && !score_dropped_last) stop_after_iteration = true;
    if (e >= t / 5 && easy_move) stop_after_iteration = true;
    if (e >= 7 * t / 10 && !score_dropped_last && !best_changed) stop_after_iteration = true;
    if (e >= 6 * t / 10 && !score_dropped_last && !best_changed && !best_changed_last) stop_after_iteration = true;
  }
  if (e >= request.time_maximum) stop_after_iteration = true;
  // Step 6.7. A mate found ends a timed or pondering search; an analysis
  // goes on.
  if ((best_score >= MATE_THRESHOLD || best_score <= -MATE_THRESHOLD) && k >= RULES<M>.mate_stop_min_iteration &&
      (!request.no_time_stop || request.pondering))
    return true;
  // Step 6.8.
  return stop_now || (stop_after_iteration && !request.no_time_stop);
}

#define INSTANTIATE(M)                                                 \
  template int list_candidate_moves<M, WHITE>(const PlyRecord&, bool); \
  template int list_candidate_moves<M, BLACK>(const PlyRecord&, bool); \
  template int list_root_moves<M, WHITE>(bool, int&);                  \
  template int list_root_moves<M, BLACK>(bool, int&);                  \
  template std::uint32_t root_sort_key<M>(int, int);                   \
  template bool deepening_ends<M>(int, int);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
