#include "search/qsearch.h"

#include "position/captures.h"
#include "position/checks.h"
#include "position/evasions.h"
#include "position/exchange.h"
#include "position/gain_moves.h"
#include "position/make_move.h"
#include "position/position.h"
#include "search/move_picker.h"
#include "search/node_steps.h"
#include "search/tt.h"

namespace {

// The one move buffer of a quiescence node, reused by its phases: the
// captures with their keys, then the checks, then the quiet moves.
union QuiescenceMoves {
  CaptureList captures;
  Move list[max_of(CHECK_LIST_MAX, GAIN_LIST_MAX)];
};
static_assert(sizeof(QuiescenceMoves::list) / sizeof(Move) >= CHECK_LIST_MAX &&
              sizeof(QuiescenceMoves::list) / sizeof(Move) >= GAIN_LIST_MAX);

// A capture in the selection that matches the hash move is promoted above
// every generated key while it is the first remaining entry.
constexpr std::uint32_t HASH_MOVE_CAPTURE_KEY = 0x7FFFFFFF;

// The upper-bound store of a quiescence node: depth qdepth + 1, at least 1.
template <MaterialClass M>
void store_level_upper(int qdepth, int best, int k) {
  store_upper<M>(qdepth + 1 > 1 ? qdepth + 1 : 1, best, k, 0);
}

// Step 6 of every searched child: raise best, then alpha; true on a fail
// high, after the lower-bound store with the move.
template <MaterialClass M>
bool take_score(int score, Move move, int& best, int& alpha, int beta, int k) {
  if (score <= best) return false;
  best = score;
  if (score <= alpha) return false;
  alpha = score;
  if (score < beta) return false;
  store_lower<M>(move, 1, score, k, 0);
  return true;
}

}  // namespace

template <MaterialClass M, Colour Us>
int qsearch(int alpha, int beta, int qdepth, PlyRecord& rec) {
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;

  // Step 1-2. Draws: the fifty-move rule, then a repetition.
  if (fifty_move_draw<M>() || is_repetition()) return DRAW_SCORE;
  if (on_last_record(rec)) return rec.static_eval;
  const int ply = ply_of(rec);
  const int k = pv_base(ply);

  // Step 3. Mate-distance bounds of a side not in check.
  int result;
  if (mate_bounds_close_window<M>(mated_later(ply), mating_next(ply), alpha, beta, result)) return result;

  // Step 4. The first matching entry gives the hash move and may cut: any
  // lower bound at beta, an upper bound deeper than this level at alpha.
  Move hash_move = MOVE_NONE;
  if (const TtEntry* e = tt_find(pos.key)) {
    hash_move = e->move;
    if (e->lower_depth != 0) {
      const int lower = score_from_tt<M>(e->lower, k);
      if (lower >= beta) return lower;
    }
    if (e->upper_depth != 0 && static_cast<int>(e->upper_depth) > qdepth) {
      const int upper = score_from_tt<M>(e->upper, k);
      if (upper <= alpha) return upper;
    }
  }

  // Step 5. Stand pat, or the delta cuts: kinds whose capture cannot reach
  // alpha stop being targets, and best starts from the pawn's worth.
  const int stand_pat = rec.static_eval + TEMPO_BONUS;
  int best = stand_pat;
  Bitboard targets = pos.pieces[Them];
  bool pawns_dropped = false;
  if (stand_pat > alpha) {
    if (stand_pat >= beta) return stand_pat;
    alpha = stand_pat;
  } else if (stand_pat < alpha - QS_PAWN_DELTA) {
    targets &= ~pos.pieces[make_piece(PAWN, Them)];
    best = stand_pat + QS_PAWN_DELTA;
    pawns_dropped = true;
    if (best < alpha - QS_MINOR_DELTA) {
      targets &= ~(pos.pieces[make_piece(KNIGHT, Them)] | pos.pieces[make_piece(BISHOP, Them)]);
      if (best < alpha - QS_ROOK_DELTA) targets &= ~pos.pieces[make_piece(ROOK, Them)];
    }
  }

  // Step 6. Captures, best key first. Losing ones are searched only at the
  // first level; below it the two with the highest keys are kept, since one
  // that uncovers a check comes back in the check phase.
  QuiescenceMoves buf;
  Move* const moves = buf.captures.moves;
  std::uint32_t* const keys = buf.captures.keys;
  generate_captures<M, Us>(moves, keys, targets, rec);
  Move losing_1 = MOVE_NONE, losing_2 = MOVE_NONE;
  std::uint32_t losing_key_1 = 0, losing_key_2 = 0;
  PlyRecord& child = child_of(rec);
  UndoRecord undo;
  for (int i = 0; moves[i] != MOVE_NONE; ++i) {
    if (moves[i] == hash_move) keys[i] = HASH_MOVE_CAPTURE_KEY;
    std::uint32_t key;
    const Move m = select_capture(moves, keys, i, key);
    if (qdepth > 0 || (key & CAPTURE_KEY_SKIP_SEE_MASK) != 0 || see_not_losing<M, Us>(m)) {
      const ChildState state = make_child<M, Us>(m, undo, child);
      if (state == CHILD_ILLEGAL) continue;
      const int score = state == CHILD_IN_CHECK ? -qsearch_in_check<M, Them>(-beta, -alpha, qdepth - 1, child)
                                                : -qsearch<M, Them>(-beta, -alpha, qdepth - 1, child);
      unmake_move<M, Us>(m, undo);
      if (take_score<M>(score, m, best, alpha, beta, k)) return score;
    } else if (key > losing_key_1) {
      losing_2 = losing_1, losing_key_2 = losing_key_1;
      losing_1 = m, losing_key_1 = key;
    } else if (key > losing_key_2) {
      losing_2 = m, losing_key_2 = key;
    }
  }

  // Step 7. Quiet checks only near the first levels, and only while the
  // evaluation is within a margin of alpha that narrows with each level.
  if (qdepth < QS_CHECK_MIN_QDEPTH || rec.static_eval < alpha - QS_CHECK_MARGIN_STEP * qdepth - QS_CHECK_MARGIN) {
    store_level_upper<M>(qdepth, best, k);
    return best;
  }

  // Step 8. Checks (with pawn captures once the pawns were dropped as
  // targets); the two best losing captures join when they uncover a check.
  generate_checks<M, Us>(buf.list, pawns_dropped, rec, losing_1, losing_2);
  for (const Move* c = buf.list; *c != MOVE_NONE; ++c) {
    const Move m = *c;
    if (!make_check_child<M, Us>(m, undo, rec, child)) continue;
    const int score = -qsearch_in_check<M, Them>(-beta, -alpha, qdepth - 1, child);
    unmake_move<M, Us>(m, undo);
    if (take_score<M>(score, m, best, alpha, beta, k)) return score;
  }

  // Step 9-10. Quiet moves only at the first level and near alpha.
  if (qdepth <= 0 || rec.static_eval < alpha - QS_QUIET_MARGIN) {
    store_level_upper<M>(qdepth, best, k);
    return best;
  }

  // Step 11. Quiet moves filtered by their positional gain. A move after
  // which the opponent's stand pat already refutes it costs no node; checks
  // belonged to the phase before.
  generate_quiet_moves_by_gain<M, Us>(buf.list, qsearch_gain_threshold(alpha, rec.static_eval), attacks_by<Them>(rec),
                                      hash_move);
  for (const Move* q = buf.list; *q != MOVE_NONE; ++q) {
    const Move m = *q;
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    if (-child.static_eval - TEMPO_BONUS < alpha || state == CHILD_IN_CHECK) {
      unmake_move<M, Us>(m, undo);
      continue;
    }
    const int score = -qsearch<M, Them>(-beta, -alpha, qdepth - 1, child);
    unmake_move<M, Us>(m, undo);
    if (take_score<M>(score, m, best, alpha, beta, k)) return score;
  }

  // Step 12.
  store_upper<M>(2, best, k, 0);
  return best;
}

template <MaterialClass M, Colour Us>
int qsearch_in_check(int alpha, int beta, int qdepth, PlyRecord& rec) {
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;

  // Step 1. A repetition; the fifty-move rule waits for the evasions.
  if (is_repetition()) return DRAW_SCORE;
  if (on_last_record(rec)) return last_record_in_check<M>(rec);
  const int ply = ply_of(rec);
  const int k = pv_base(ply);

  // Step 2. Mate-distance bounds of a side in check: it may be mated now.
  int result;
  if (mate_bounds_close_window<M>(mated_now(ply), mating_next(ply), alpha, beta, result)) return result;

  // Step 3. Bounds of the first matching entry; no hash move is needed, and
  // an upper bound cuts at any level.
  if (const TtEntry* e = tt_find(pos.key)) {
    if (e->lower_depth != 0) {
      const int lower = score_from_tt<M>(e->lower, k);
      if (lower >= beta) return lower;
    }
    if (e->upper_depth != 0) {
      const int upper = score_from_tt<M>(e->upper, k);
      if (upper <= alpha) return upper;
    }
  }

  // Step 4. Far below alpha only capturing evasions are tried, and the
  // evaluation (raised as kinds are given up) becomes the floor.
  int best = mated_score<M>(ply);
  Bitboard targets = ~Bitboard{0};
  if (rec.static_eval + TEMPO_BONUS < alpha) {
    targets = pos.pieces[Them];
    best = rec.static_eval + TEMPO_BONUS;
    if (rec.static_eval < alpha - QS_EVASION_PAWN_MARGIN) {
      targets &= ~pos.pieces[make_piece(PAWN, Them)];
      best = rec.static_eval + QS_EVASION_PAWN_MARGIN;
      if (rec.static_eval < alpha - QS_EVASION_MINOR_MARGIN)
        targets &= ~(pos.pieces[make_piece(KNIGHT, Them)] | pos.pieces[make_piece(BISHOP, Them)]);
    }
  }

  // Step 5.
  ScoredMove evasions[EVASION_LIST_MAX];
  const int count = generate_evasions<M, Us>(evasions, ~attacks_by<Them>(rec), targets);
  PlyRecord& child = child_of(rec);

  // Step 6.
  if (fifty_move_draw_in_check<M, Us>(evasions, count, targets, rec, child)) return DRAW_SCORE;

  // Step 7. Of several evasions the biggest captures go first, and the line
  // shortens; a forced reply keeps the level.
  if (count > 1) {
    --qdepth;
    for (int i = 0; i < count; ++i) {
      const Move m = evasions[i].move;
      evasions[i].score = evasion_order_key(pos.board[move_to(m)], pos.board[move_from(m)]);
    }
    sort_scored_moves(evasions, count);
  }

  // Step 8.
  UndoRecord undo;
  for (int i = 0; i < count; ++i) {
    const Move m = evasions[i].move;
    const ChildState state = make_child<M, Us>(m, undo, child);
    if (state == CHILD_ILLEGAL) continue;
    const int score = state == CHILD_IN_CHECK ? -qsearch_in_check<M, Them>(-beta, -alpha, qdepth, child)
                                              : -qsearch<M, Them>(-beta, -alpha, qdepth, child);
    unmake_move<M, Us>(m, undo);
    if (take_score<M>(score, m, best, alpha, beta, k)) return score;
  }

  // Step 9.
  store_upper<M>(1, best, k, 0);
  return best;
}

#define INSTANTIATE(M)                                                \
  template int qsearch<M, WHITE>(int, int, int, PlyRecord&);          \
  template int qsearch<M, BLACK>(int, int, int, PlyRecord&);          \
  template int qsearch_in_check<M, WHITE>(int, int, int, PlyRecord&); \
  template int qsearch_in_check<M, BLACK>(int, int, int, PlyRecord&);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
