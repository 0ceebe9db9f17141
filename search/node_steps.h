// The steps every node kind shares: where a node sits in the stack, how it
// sets up a child, its draw tests, its mate-distance bounds, the conversion
// of mate scores through the transposition table and the table probes.
// Each node kind is a template over the instance and the side to move; these
// helpers are inlined into it.
#pragma once

#include <cstdint>

#include "core/engine_records.h"
#include "core/instance_rules.h"
#include "core/types.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "position/attack_maps.h"
#include "position/evasions.h"
#include "position/make_move.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "search/interior_search.h"
#include "search/move_picker.h"
#include "search/search_state.h"
#include "search/tablebase_hook.h"
#include "search/tt.h"

// --- Place in the stack ------------------------------------------------

// The root uses record 1, ply p record p + 1; record 0 stands for ply -1.
inline int ply_of(const PlyRecord& rec) { return static_cast<int>(&rec - search_stack) - 1; }

// A node on the last record has no record left for a child: it makes no
// move, and after its draw tests returns its static evaluation.
inline bool on_last_record(const PlyRecord& rec) { return &rec == search_stack + (SEARCH_STACK_SIZE - 1); }

inline PlyRecord& child_of(PlyRecord& rec) { return (&rec)[1]; }

// The side's own previous move, from the record two plies up; 0 at the
// root, whose grandparent lies outside the stack.
inline Move own_previous_move(const PlyRecord& rec) {
  return &rec - search_stack >= 2 ? (&rec)[-2].current_move : MOVE_NONE;
}

// --- Attack sets and kings ----------------------------------------------

template <Colour C>
inline Bitboard attacks_by(const PlyRecord& rec) {
  return C == WHITE ? rec.attacked_by_white : rec.attacked_by_black;
}

// Whether C's king is attacked in the position rec describes.
template <Colour C>
inline bool king_attacked(const PlyRecord& rec) {
  return (attacks_by<opposite(C)>(rec) & g_position.pieces[make_piece(KING, C)]) != 0;
}

// --- Child set-up ---------------------------------------------------------

enum ChildState { CHILD_ILLEGAL, CHILD_NOT_IN_CHECK, CHILD_IN_CHECK };

// Makes move and evaluates the child into child. The evaluation scores from
// White's view; a record holds the view of its own side to move, so a child
// with Black to move gets the sign turned. An illegal move (the mover's king
// left attacked) is taken back at once.
template <MaterialClass M, Colour Us>
inline ChildState make_child(Move move, UndoRecord& undo, PlyRecord& child) {
  constexpr Colour Them = opposite(Us);
  make_move<M, Us>(move, undo);
  // The evaluation reads the pawn entry and the child then probes the
  // table: both loads start now, so that they overlap each other and the
  // evaluation.
  __builtin_prefetch(&pawn_hash_table[static_cast<std::uint32_t>(g_position.pawn_key) & PAWN_HASH_MASK]);
  tt_prefetch(g_position.key);
  evaluate_node<M>(Them, child);
  if constexpr (Them == BLACK) child.static_eval = -child.static_eval;
  if (king_attacked<Us>(child)) {
    unmake_move<M, Us>(move, undo);
    return CHILD_ILLEGAL;
  }
  return king_attacked<Them>(child) ? CHILD_IN_CHECK : CHILD_NOT_IN_CHECK;
}

// A quiet check in quiescence: the child is in check anyway and uses its
// evaluation only for margins, so it gets the parent's, negated, and the
// attack maps alone. Returns false (move taken back) when illegal.
template <MaterialClass M, Colour Us>
inline bool make_check_child(Move move, UndoRecord& undo, const PlyRecord& rec, PlyRecord& child) {
  make_move<M, Us>(move, undo);
  tt_prefetch(g_position.key);
  child.static_eval = -rec.static_eval;
  compute_attack_maps<M>(child);
  if (king_attacked<Us>(child)) {
    unmake_move<M, Us>(move, undo);
    return false;
  }
  return true;
}

// The null-move child: no evaluation, the parent's attack sets, the
// parent's evaluation less the tempo seen from the other side; the node's
// current move is 0 while the reply is searched.
template <MaterialClass M, Colour Us>
inline void make_null_child(PlyRecord& rec, NullMoveUndo& undo) {
  make_null_move<M, Us>(undo);
  tt_prefetch(g_position.key);
  PlyRecord& child = child_of(rec);
  child.attacked_by_white = rec.attacked_by_white;
  child.attacked_by_black = rec.attacked_by_black;
  child.threatened_black = rec.threatened_black;
  child.threatened_white = rec.threatened_white;
  child.static_eval = -rec.static_eval - TEMPO_BONUS;
  rec.current_move = MOVE_NONE;
}

inline void unmake_null_child(const NullMoveUndo& undo) { restore_null_move(undo); }

// Whether one of count listed moves is legal (each is made, mapped and
// taken back; child is scratch).
template <MaterialClass M, Colour Us>
inline bool any_legal_move(const ScoredMove* list, int count, PlyRecord& child) {
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    make_move<M, Us>(list[i].move, undo);
    compute_attack_maps<M>(child);
    const bool legal = !king_attacked<Us>(child);
    unmake_move<M, Us>(list[i].move, undo);
    if (legal) return true;
  }
  return false;
}

// --- Node flags -----------------------------------------------------------

// What a PV node or the root hands its zero-window children.
inline constexpr std::uint32_t PV_CHILD_FLAGS = NODE_REDUCED_SIDE | NODE_EXPECTED_CUT;
// An ordinary child of a zero-window node: both bits turn.
constexpr std::uint32_t child_flags(std::uint32_t flags) { return flags ^ (NODE_REDUCED_SIDE | NODE_EXPECTED_CUT); }
// The null-move child: the other side, expected to fail high.
constexpr std::uint32_t null_child_flags(std::uint32_t flags) {
  return ((flags & NODE_REDUCED_SIDE) ^ NODE_REDUCED_SIDE) | NODE_EXPECTED_CUT;
}
// Internal iterative deepening on the node's own record.
constexpr std::uint32_t iid_flags(std::uint32_t flags) { return (flags & NODE_REDUCED_SIDE) | NODE_EXPECTED_CUT; }
// The full-depth re-search after a reduction.
constexpr std::uint32_t research_flags(std::uint32_t flags) { return (flags & NODE_REDUCED_SIDE) ^ NODE_REDUCED_SIDE; }
// After each searched move a zero-window node expects no cut of itself.
constexpr std::uint32_t after_searched_move(std::uint32_t flags) { return flags & ~NODE_EXPECTED_CUT; }

// Provisional marks of the zero-window stores: a lower bound found off the
// reduced side, an upper bound found on it.
constexpr std::uint8_t lower_provisional(std::uint32_t flags) {
  return (flags & NODE_REDUCED_SIDE) ? 0 : TT_PROVISIONAL_LOWER;
}
constexpr std::uint8_t upper_provisional(std::uint32_t flags) {
  return (flags & NODE_REDUCED_SIDE) ? TT_PROVISIONAL_UPPER : 0;
}

// --- Back-move and draws ----------------------------------------------------

// A move that only returns a man to where it stood a move ago: the reverse
// of the side's own previous move, onto an empty square, with at least two
// reversible half-moves behind it.
inline bool is_back_move(Move move, Move own_previous) {
  return move_to(move) == move_from(own_previous) && move_from(move) == move_to(own_previous) &&
         g_position.board[move_to(move)] == EMPTY && g_position.rule50 >= 2;
}

// The current key against the keys 4, 6, 8, ... plies back, as far as the
// reversible count reaches (an irreversible move lies beyond) and the key
// history holds.
inline bool is_repetition() {
  const Position& pos = g_position;
  const std::uint32_t reach = pos.rule50 < pos.history_count ? pos.rule50 : pos.history_count;
  for (std::uint32_t i = 4; i <= reach; i += 2)
    if (pos.key_history[pos.history_count - i] == pos.key) return true;
  return false;
}

// The fifty-move rule at the entry of a node not in check.
template <MaterialClass M>
inline bool fifty_move_draw() {
  if constexpr (RULES<M>.fifty_move_rule)
    return g_position.rule50 >= 100;
  else
    return false;
}

// Whether the side in check has a legal evasion at all: every evasion is
// listed and tried (child is scratch). Kept out of line: only the
// fifty-move test at exactly 100 asks, and the nodes' frames stay small.
template <MaterialClass M, Colour Us>
[[gnu::noinline]] bool any_legal_evasion(const PlyRecord& rec, PlyRecord& child) {
  ScoredMove all[EVASION_LIST_MAX];
  const int count = generate_evasions<M, Us>(all, ~attacks_by<opposite(Us)>(rec), ~Bitboard{0});
  return any_legal_move<M, Us>(all, count, child);
}

// The fifty-move rule of a node in check, once its evasions are listed
// (onto targets, all squares or only the enemy men): past 100 a draw; at
// exactly 100 a draw only when the side has a legal evasion, so that a
// mate given on the hundredth reversible half-move stands. A node that
// listed only its capturing evasions looks at the others before it
// refuses the draw: a king move may be legal where every capture is not.
template <MaterialClass M, Colour Us>
inline bool fifty_move_draw_in_check(const ScoredMove* evasions, int count, Bitboard targets, const PlyRecord& rec,
                                     PlyRecord& child) {
  if constexpr (RULES<M>.fifty_move_rule) {
    if (g_position.rule50 > 100) return true;
    if (g_position.rule50 < 100) return false;
    if (any_legal_move<M, Us>(evasions, count, child)) return true;
    return targets != ~Bitboard{0} && any_legal_evasion<M, Us>(rec, child);
  } else {
    (void)evasions, (void)count, (void)targets, (void)rec, (void)child;
    return false;
  }
}

// --- Mate scores ------------------------------------------------------------

// Mated at this very ply (a node in check), two plies later at the earliest
// (a node not in check), and mating one ply later at the earliest.
constexpr int mated_now(int ply) { return ply - MATE_SCORE; }
constexpr int mated_later(int ply) { return ply - MATE_SCORE + 2; }
constexpr int mating_next(int ply) { return MATE_SCORE - 1 - ply; }

// The score of a side mated at ply.
template <MaterialClass M>
constexpr int mated_score(int ply) {
  if constexpr (RULES<M>.mate_by_distance)
    return mated_now(ply);
  else
    return -FLAT_MATE_SCORE;
}

// Mate-distance bounds of a node with a window (PV and quiescence kinds):
// the window shrinks to what a mate at this distance allows; true with the
// result in result when it closes.
template <MaterialClass M>
inline bool mate_bounds_close_window(int lower, int upper, int& alpha, int& beta, int& result) {
  if constexpr (RULES<M>.mate_distance_bounds) {
    if (lower > alpha) {
      alpha = lower;
      if (lower >= beta) return result = lower, true;
    }
    if (upper < beta) {
      beta = upper;
      if (upper <= alpha) return result = upper, true;
    }
  } else {
    (void)lower, (void)upper, (void)alpha, (void)beta, (void)result;
  }
  return false;
}

// The same for a zero-window node: true when the bound alone answers.
template <MaterialClass M>
inline bool mate_bounds_decide(int lower, int upper, int beta, int& result) {
  if constexpr (RULES<M>.mate_distance_bounds) {
    if (lower >= beta) return result = lower, true;
    if (upper < beta) return result = upper, true;
  } else {
    (void)lower, (void)upper, (void)beta, (void)result;
  }
  return false;
}

// The conversion base k of a node: a mate score passes the table relative to
// the node. PV and quiescence nodes use their ply, zero-window nodes one
// more, so a score read by a node of the other family moves by one ply.
constexpr int pv_base(int ply) { return ply; }
constexpr int zw_base(int ply) { return ply + 1; }

template <MaterialClass M>
constexpr int score_to_tt(int score, int k) {
  if constexpr (RULES<M>.tt_mate_conversion) {
    if (score > MATE_THRESHOLD) return score + k;
    if (score < -MATE_THRESHOLD) return score - k;
  } else {
    (void)k;
  }
  return score;
}

template <MaterialClass M>
constexpr int score_from_tt(int stored, int k) {
  if constexpr (RULES<M>.tt_mate_conversion) {
    if (stored > MATE_THRESHOLD) return stored - k;
    if (stored < -MATE_THRESHOLD) return stored + k;
  } else {
    (void)k;
  }
  return stored;
}

// A tablebase value as the probing node returns it: distances to mate
// counted from that node, where the instance converts them.
template <MaterialClass M>
constexpr int tb_value_for_node(int value, int k) {
  if constexpr (RULES<M>.tablebase_probe == TB_PROBE_BY_DEPTH_OR_MATE_BOUND) {
    if (value > TB_MATE_THRESHOLD) return value - k;
    if (value < -TB_MATE_THRESHOLD) return value + k;
  } else {
    (void)k;
  }
  return value;
}

// --- Stores ------------------------------------------------------------------

// The stores of a node with conversion base k: the score passes into table
// form here, into the instance's own copy of the store.
template <MaterialClass M>
inline void store_lower(Move move, int depth, int score, int k, std::uint8_t provisional) {
  tt_store_lower<RULES<M>.preserve_analysis>(move, depth, score_to_tt<M>(score, k), provisional);
}
template <MaterialClass M>
inline void store_lower_no_move(int depth, int score, int k, std::uint8_t provisional) {
  tt_store_lower_no_move<RULES<M>.preserve_analysis>(depth, score_to_tt<M>(score, k), provisional);
}
template <MaterialClass M>
inline void store_upper(int depth, int score, int k, std::uint8_t provisional) {
  tt_store_upper<RULES<M>.preserve_analysis>(depth, score_to_tt<M>(score, k), provisional);
}
template <MaterialClass M>
inline void store_exact(Move move, int depth, int score, int k) {
  tt_store_exact<RULES<M>.preserve_analysis>(move, depth, score_to_tt<M>(score, k));
}

// --- Table probes -------------------------------------------------------------

// What a zero-window probe leaves the node besides a cut: the hash move and
// the depth byte of the matched lower bound (0 when nothing matched).
struct ZwProbe {
  Move hash_move;
  int lower_depth;
};

// The probe of a zero-window node (depth at least 1): the first matching
// entry of the bucket, its age refreshed. A lower bound deep enough that
// reaches beta cuts unless it is provisional and the node lies off the
// reduced side (a node not in check then names the entry's move as its best);
// an upper bound below beta cuts unless it is provisional and the node lies
// off the reduced side.
template <MaterialClass M, bool InCheck>
inline bool zw_probe(int beta, int depth, std::uint32_t flags, int k, ZwProbe& probe, int& result) {
  probe = {MOVE_NONE, 0};
  TtEntry* e = tt_find(g_position.key);
  if (e == nullptr) return false;
  e->age = static_cast<std::uint8_t>(tt_age);
  probe = {e->move, e->lower_depth};
  if (e->lower_depth >= depth) {
    const int lower = score_from_tt<M>(e->lower, k);
    if (lower >= beta && (!(e->flags & TT_PROVISIONAL_LOWER) || !(flags & NODE_REDUCED_SIDE))) {
      if constexpr (!InCheck) node_best_move = e->move;
      return result = lower, true;
    }
  }
  if (e->upper_depth >= depth) {
    const int upper = score_from_tt<M>(e->upper, k);
    if (upper < beta && (!(e->flags & TT_PROVISIONAL_UPPER) || (flags & NODE_REDUCED_SIDE)))
      return result = upper, true;
  }
  return false;
}

// The probe of a PV node: the hash move of the first matching entry, no
// age refresh. With "Preserve Analysis" (general instance) that entry's
// bounds may also narrow the window, when deeper than the node, at least
// TT_PRESERVE_DEPTH deep and not provisional: a lower bound raises alpha and
// the node's best (and cuts at beta), an upper bound lowers beta and the
// node's score cap (and cuts at alpha). True with the result when it cuts.
template <MaterialClass M>
inline bool pv_probe(int depth, int k, int& alpha, int& beta, int& best, int& score_cap, Move& hash_move, int& result) {
  hash_move = MOVE_NONE;
  const TtEntry* e = tt_find(g_position.key);
  if (e == nullptr) return false;
  hash_move = e->move;
  if constexpr (RULES<M>.preserve_analysis) {
    if (!settings.preserve_analysis) return false;
    if (e->lower_depth > depth && e->lower_depth >= TT_PRESERVE_DEPTH && !(e->flags & TT_PROVISIONAL_LOWER)) {
      const int lower = score_from_tt<M>(e->lower, k);
      if (lower >= alpha) {
        alpha = best = lower;
        if (lower >= beta) {
          node_best_move = e->move;
          return result = lower, true;
        }
      }
    }
    if (e->upper_depth > depth && e->upper_depth >= TT_PRESERVE_DEPTH && !(e->flags & TT_PROVISIONAL_UPPER)) {
      const int upper = score_from_tt<M>(e->upper, k);
      if (upper <= beta) {
        beta = score_cap = upper;
        if (upper <= alpha) return result = upper, true;
      }
    }
  } else {
    (void)depth, (void)k, (void)alpha, (void)beta, (void)best, (void)score_cap, (void)result;
  }
  return false;
}

// The move of the last entry of key's bucket whose check word matches, 0
// when none does (the root's hash move and the ponder move).
inline Move tt_last_matching_move(std::uint64_t key) {
  const TtEntry* e = tt_bucket(key);
  const std::uint32_t check = static_cast<std::uint32_t>(key >> 32);
  Move move = MOVE_NONE;
  for (int i = 0; i < TT_BUCKET_SIZE; ++i)
    if (e[i].check == check) move = e[i].move;
  return move;
}

// --- Tablebase ------------------------------------------------------------------

// The probe of a zero-window or PV node: from the probe depth on (in the
// general instance also with a window at a mate score, where an exact
// distance matters most), and only with few enough men. A value is stored as
// it came, exact and without move, its depth flagged so that every probe
// takes it; the node returns it with mate distances counted from itself.
// True with the result when the tablebase answered.
template <MaterialClass M, Colour Us>
inline bool tablebase_answers(int depth, bool mate_window, int k, int& result) {
  if constexpr (RULES<M>.tablebase_probe == TB_PROBE_NONE) {
    (void)depth, (void)mate_window, (void)k, (void)result;
    return false;
  } else {
    bool wanted = depth >= settings.tb_probe_depth;
    if constexpr (RULES<M>.tablebase_probe == TB_PROBE_BY_DEPTH_OR_MATE_BOUND) wanted = wanted || mate_window;
    if (!wanted || popcount(g_position.occupied) > search_request.tb_men_usable) return false;
    std::int32_t value;
    if (!tablebase_probe_hook(&value, Us)) return false;
    node_best_move = MOVE_NONE;
    tt_store_exact<RULES<M>.preserve_analysis>(MOVE_NONE, depth | TT_MATE_FLAG, value);
    result = tb_value_for_node<M>(value, k);
    return true;
  }
}

// Whether a bound lies at a mate score (either sign).
constexpr bool at_mate_score(int bound) { return bound >= MATE_THRESHOLD || bound <= -MATE_THRESHOLD; }

// --- Depths and dispatch ------------------------------------------------------------

// The deepest child the shallow kinds take; deeper ones go to the full kinds.
inline constexpr int SHALLOW_DEPTH_MAX = 5;

inline bool queens_on_board() { return (g_position.pieces[WHITE_QUEEN] | g_position.pieces[BLACK_QUEEN]) != 0; }

// Whether a check or an extension may keep the depth (or nearly): always,
// except in the endgame classes without queens once one has been promoted,
// where a queen's checks would otherwise keep a line going nearly for free.
// Read with the move on the board.
template <MaterialClass M>
inline bool checks_keep_depth() {
  if constexpr (RULES<M>.queen_shortens_checks)
    return !queens_on_board();
  else
    return true;
}

// The depth of a checking move of a zero-window node, and of a single or
// checking evasion: half a ply off, a whole one where checks cost full.
template <MaterialClass M>
inline int check_child_depth(int depth) {
  return checks_keep_depth<M>() ? depth - 1 : depth - ONE_PLY;
}

// A zero-window child not in check at depth c, searched by the child's side
// Them with the child's bound beta: quiescence at 1 or less (window
// (beta - 1, beta) at qdepth), the shallow kind up to 5, the full kind beyond.
template <MaterialClass M, Colour Them>
inline int search_zw_child(int beta, int depth, PlyRecord& child, std::uint32_t flags, int qdepth = 0) {
  if (depth <= 1) return qsearch<M, Them>(beta - 1, beta, qdepth, child);
  if (depth <= SHALLOW_DEPTH_MAX) return search_zw_shallow<M, Them>(beta, depth, child, flags);
  return search_zw<M, Them>(beta, depth, child, flags);
}

// A zero-window child in check of a PV node (or the root): the shallow kind
// up to depth 5, at 1 or less too (quiescence is no place for a side in
// check), the full kind beyond.
template <MaterialClass M, Colour Them>
inline int search_zw_child_in_check(int beta, int depth, PlyRecord& child, std::uint32_t flags) {
  if (depth <= SHALLOW_DEPTH_MAX) return search_zw_shallow_in_check<M, Them>(beta, depth, child, flags);
  return search_zw_in_check<M, Them>(beta, depth, child, flags);
}

// --- Moves and material ----------------------------------------------------------------

// Quiet for the killers and the history: onto an empty square, neither a
// promotion nor en passant (castling counts as quiet). Read with the move
// not on the board.
inline bool is_quiet_move(Move move) {
  return (move & (MOVE_PROMOTION_MASK | MOVE_EN_PASSANT)) == 0 && g_position.board[move_to(move)] == EMPTY;
}

// Whether Us has the material the zero-window node's null move asks for:
// without enough pieces a side may be in zugzwang, where passing is better
// than any move and the null move would lie.
template <MaterialClass M, Colour Us>
inline bool null_move_material() {
  const Position& pos = g_position;
  if constexpr (RULES<M>.null_move_material == NULL_MOVE_ANY_MATERIAL) {
    return true;
  } else if constexpr (RULES<M>.null_move_material == NULL_MOVE_ONE_PIECE) {
    return (pos.pieces[Us] & ~(pos.pieces[make_piece(PAWN, Us)] | pos.pieces[make_piece(KING, Us)])) != 0;
  } else {
    if ((pos.pieces[make_piece(QUEEN, Us)] | pos.pieces[make_piece(ROOK, Us)]) != 0) return true;
    return popcount(pos.pieces[make_piece(KNIGHT, Us)] | pos.pieces[make_piece(BISHOP, Us)]) >= 2;
  }
}

// What a node in check on the last record returns: no evasion can be tried
// there, so only a count past 100 makes it a draw.
template <MaterialClass M>
inline int last_record_in_check(const PlyRecord& rec) {
  if constexpr (RULES<M>.fifty_move_rule) {
    if (g_position.rule50 > 100) return DRAW_SCORE;
  }
  return rec.static_eval;
}

// --- A zero-window node not in check -----------------------------------------------------

// What such a node does first: the draws (the fifty-move rule, a
// repetition), the last record (its evaluation), the mate-distance bounds
// and the table probe with the node's base k. True with the result when
// one of them answers; otherwise probe holds what the table gave.
template <MaterialClass M>
inline bool zw_entry_answers(int beta, int depth, std::uint32_t flags, const PlyRecord& rec, int k, ZwProbe& probe,
                             int& result) {
  if (fifty_move_draw<M>() || is_repetition()) return result = DRAW_SCORE, true;
  if (on_last_record(rec)) return result = rec.static_eval, true;
  const int ply = ply_of(rec);
  if (mate_bounds_decide<M>(mated_later(ply), mating_next(ply), beta, result)) return true;
  return zw_probe<M, false>(beta, depth, flags, k, probe, result);
}

// --- Ends of a zero-window node not in check ------------------------------------------

// A fail high with move m: a quiet move feeds the killers and the history,
// m becomes the node's best move, and the score goes to the table as a
// lower bound. Returns the score.
template <MaterialClass M>
inline int zw_fail_high(Move m, int value, int depth, int k, std::uint32_t flags, PlyRecord& rec) {
  if (is_quiet_move(m)) update_killers_history<M>(m, rec, depth);
  node_best_move = m;
  store_lower<M>(m, depth, value, k, lower_provisional(flags));
  return value;
}

// The moves are exhausted: none searched in normal mode is a stalemate
// (nothing is stored); otherwise best is an upper bound. Returns the score.
template <MaterialClass M>
inline int zw_fail_low(int best, int depth, int k, std::uint32_t flags) {
  if (best == NO_SCORE) {
    node_best_move = MOVE_NONE;
    return DRAW_SCORE;
  }
  store_upper<M>(depth, best, k, upper_provisional(flags));
  return best;
}
