#include "search/move_picker.h"

#include "position/exchange.h"
#include "position/move_validity.h"
#include "position/position.h"
#include "search/node_steps.h"
#include "search/tuning.h"

namespace {

// A killer is tried unless it is the hash move (already tried) or no longer
// playable as a quiet move here.
template <MaterialClass M, Colour Us>
bool killer_playable(const MovePicker& p, const PlyRecord& rec, int slot) {
  const Move killer = rec.killers[slot];
  return killer != p.hash_move && quiet_move_is_valid<M, Us>(killer, rec);
}

// The next capture of the current list that the mode lets through now;
// the others go to the deferred list. The hash move was tried already and
// is passed over. Returns 0 when the list is exhausted (and closes the
// deferred list).
template <MaterialClass M, Colour Us, bool Futility>
Move next_capture(MovePicker& p) {
  while (p.moves[p.index] != MOVE_NONE) {
    std::uint32_t key;
    const Move m = select_capture(p.moves, p.keys, static_cast<int>(p.index), key);
    ++p.index;
    if (m == p.hash_move) continue;
    // A key with a low bit set marks a capture that cannot lose material.
    if ((key & CAPTURE_KEY_SKIP_SEE_MASK) != 0) return m;
    if constexpr (Futility) {
      if (p.gap > PICKER_NO_EXCHANGE_TEST_GAP) return m;
    }
    if (see_not_losing<M, Us>(m)) return m;
    p.deferred[p.deferred_count++] = m;
  }
  p.deferred[p.deferred_count] = MOVE_NONE;
  return MOVE_NONE;
}

}  // namespace

template <MaterialClass M, Colour Us>
Move next_move(MovePicker& p, const PlyRecord& rec) {
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;
  switch (p.stage) {
    // Normal mode.
    case STAGE_HASH_MOVE:
      p.stage = STAGE_GENERATE_CAPTURES;
      if (p.hash_move != MOVE_NONE && move_is_valid<M, Us>(p.hash_move, rec)) return p.hash_move;
      [[fallthrough]];
    case STAGE_GENERATE_CAPTURES:
      p.stage = STAGE_CAPTURES;
      p.index = 0;
      generate_captures<M, Us>(p.moves, p.keys, pos.pieces[Them], rec);
      [[fallthrough]];
    case STAGE_CAPTURES:
      if (const Move m = next_capture<M, Us, false>(p)) return m;
      [[fallthrough]];
    case STAGE_KILLER_1:
    case STAGE_KILLER_2:
    case STAGE_KILLER_3:
      // From the end of the captures on, each stage tries the killer of
      // slot stage - STAGE_CAPTURES and moves on before returning it.
      while (p.stage < STAGE_GENERATE_QUIET) {
        const int slot = static_cast<int>(p.stage - STAGE_CAPTURES);
        ++p.stage;
        if (killer_playable<M, Us>(p, rec, slot)) return rec.killers[slot];
      }
      [[fallthrough]];
    case STAGE_GENERATE_QUIET:
      // The hash move and every killer, playable or not, stay out of the list.
      p.stage = STAGE_QUIET;
      p.index = 0;
      generate_quiet_moves<M, Us>(p.moves, attacks_by<Them>(rec), p.hash_move, rec.killers[0], rec.killers[1],
                                  rec.killers[2], rec.killers[3]);
      [[fallthrough]];
    case STAGE_QUIET:
      if (p.moves[p.index] != MOVE_NONE) return p.moves[p.index++];
      p.stage = STAGE_DEFERRED;
      p.index = 0;
      [[fallthrough]];
    case STAGE_DEFERRED:
    case STAGE_FUTILITY_DEFERRED:
      if (p.deferred[p.index] != MOVE_NONE) return p.deferred[p.index++];
      return MOVE_NONE;

    // Futility mode: no killers and no quiet moves but checks.
    case STAGE_FUTILITY_HASH_MOVE:
      p.stage = STAGE_FUTILITY_GENERATE_CAPTURES;
      if (p.hash_move != MOVE_NONE && move_is_valid<M, Us>(p.hash_move, rec)) return p.hash_move;
      [[fallthrough]];
    case STAGE_FUTILITY_GENERATE_CAPTURES: {
      p.stage = STAGE_FUTILITY_CAPTURES;
      p.index = 0;
      Bitboard targets = pos.pieces[Them];
      if (p.gap >= PICKER_DROP_PAWNS_GAP) targets &= ~pos.pieces[make_piece(PAWN, Them)];
      generate_captures<M, Us>(p.moves, p.keys, targets, rec);
    }
      [[fallthrough]];
    case STAGE_FUTILITY_CAPTURES:
      if (const Move m = next_capture<M, Us, true>(p)) return m;
      p.stage = STAGE_FUTILITY_CHECKS;
      p.index = 0;
      generate_checks<M, Us>(p.moves, p.gap >= PICKER_PAWN_CHECKS_GAP, rec, NO_EXTRA_MOVE, NO_EXTRA_MOVE);
      [[fallthrough]];
    case STAGE_FUTILITY_CHECKS:
      while (p.moves[p.index] != MOVE_NONE) {
        const Move m = p.moves[p.index++];
        if (m != p.hash_move) return m;
      }
      p.stage = STAGE_FUTILITY_DEFERRED;
      p.index = 0;
      if (p.deferred[p.index] != MOVE_NONE) return p.deferred[p.index++];
      return MOVE_NONE;

    case STAGE_EVASIONS:
      if (p.evasions[p.index].move != MOVE_NONE) return p.evasions[p.index++].move;
      return MOVE_NONE;
    default: return MOVE_NONE;
  }
}

template <MaterialClass M>
void score_move_list(ScoredMove* list, int count, const PlyRecord& rec, Move hash_move) {
  const Position& pos = g_position;
  const HistoryTable& history = history_table<M>;
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    const PieceCode mover = pos.board[move_from(m)];
    std::uint32_t score;
    if (m == hash_move)
      score = SCORE_HASH_MOVE;
    else if (pos.board[move_to(m)] != EMPTY)  // en passant lands on an empty square: not counted
      score = SCORE_CAPTURE_BASE - static_cast<std::uint32_t>(mover);
    else if (m == rec.killers[0])
      score = SCORE_KILLER_0;
    else if (m == rec.killers[1])
      score = SCORE_KILLER_0 - 1;
    else if (m == rec.killers[2])
      score = SCORE_KILLER_0 - 2;
    else if (m == rec.killers[3])
      score = SCORE_KILLER_0 - 3;
    else
      score = history[history_index(mover, move_to(m))];
    list[i].score = score;
  }
  sort_scored_moves(list, count);
}

template <MaterialClass M>
void update_killers_history(Move move, PlyRecord& rec, int depth) {
  Move* k = rec.killers;
  if (k[0] != move) {
    if (k[1] == move) {
      k[1] = k[0];
    } else {
      if (k[2] != move) k[3] = k[2];
      k[2] = k[1];
      k[1] = k[0];
    }
    k[0] = move;
  }
  const std::uint32_t h = depth > 0 ? static_cast<std::uint32_t>(depth / 2) : 0;
  std::uint32_t& counter = history_table<M>[history_index(g_position.board[move_from(move)], move_to(move))];
  counter = counter > HISTORY_MAX - h * h ? HISTORY_MAX : counter + h * h;
}

#define INSTANTIATE(M)                                                        \
  template Move next_move<M, WHITE>(MovePicker&, const PlyRecord&);           \
  template Move next_move<M, BLACK>(MovePicker&, const PlyRecord&);           \
  template void score_move_list<M>(ScoredMove*, int, const PlyRecord&, Move); \
  template void update_killers_history<M>(Move, PlyRecord&, int);
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
