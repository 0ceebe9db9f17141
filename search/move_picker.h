// Move ordering: the staged move picker of the interior nodes, the
// ordering of evasion lists, and the killers and history that a quiet fail
// high feeds.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/captures.h"
#include "position/checks.h"
#include "position/evasions.h"
#include "position/history.h"
#include "position/ply_record.h"
#include "position/quiet_moves.h"

// Where next_move resumes. After a move was returned, the stage also says
// where that move came from (the nodes read it for reductions and pruning):
// the stage set just before it was returned.
enum PickerStage : std::uint32_t {
  STAGE_HASH_MOVE,           // next: the hash move            | returned: -
  STAGE_GENERATE_CAPTURES,   // next: list the captures        | returned: the hash move
  STAGE_CAPTURES,            // next: the best remaining capture | returned: a capture
  STAGE_KILLER_1,            // next: killer slot 1            | returned: killer slot 0
  STAGE_KILLER_2,            // next: killer slot 2            | returned: killer slot 1
  STAGE_KILLER_3,            // next: killer slot 3            | returned: killer slot 2
  STAGE_GENERATE_QUIET,      // next: list the quiet moves     | returned: killer slot 3
  STAGE_QUIET,               // next: the next quiet move      | returned: a quiet move
  STAGE_DEFERRED,            // next: a held-back capture      | returned: a held-back capture
  STAGE_FUTILITY_HASH_MOVE,  // futility mode: hash move, captures, checks, held-back captures
  STAGE_FUTILITY_GENERATE_CAPTURES,
  STAGE_FUTILITY_CAPTURES,
  STAGE_FUTILITY_CHECKS,
  STAGE_FUTILITY_DEFERRED,
  STAGE_EVASIONS,  // walks a scored evasion list
};

// The current list must hold the longest list a generator can write: quiet
// moves, captures, checks, or the evasions as {move, score} pairs.
constexpr int max_of(int a, int b) { return a > b ? a : b; }
inline constexpr int PICKER_LIST_MAX = max_of(max_of(QUIET_LIST_MAX, CAPTURE_LIST_MAX), CHECK_LIST_MAX);

// The per-node state of next_move; it lives in the node's frame and is
// started with start_picker. The lists are not cleared: the generators
// write their own terminators.
struct MovePicker {
  union {
    Move moves[PICKER_LIST_MAX];            // captures, then quiet moves or checks, 0-terminated
    ScoredMove evasions[EVASION_LIST_MAX];  // in evasion mode, 0-terminated
  };
  std::uint32_t keys[CAPTURE_LIST_MAX];  // ordering key of each capture, parallel to moves
  Move deferred[CAPTURE_LIST_MAX];       // captures the exchange test held back, 0-terminated
  std::uint32_t stage;                   // PickerStage
  std::uint32_t index;                   // read position in the current list
  Move hash_move;                        // 0 = none
  std::uint32_t deferred_count;
  std::int32_t gap;  // beta - static evaluation; futility mode only
};
static_assert(PICKER_LIST_MAX >= QUIET_LIST_MAX && PICKER_LIST_MAX >= CAPTURE_LIST_MAX &&
                  PICKER_LIST_MAX >= CHECK_LIST_MAX,
              "every generated list fits the picker");
static_assert(sizeof(ScoredMove) * EVASION_LIST_MAX <= sizeof(Move) * PICKER_LIST_MAX,
              "the evasion list shares the move area");

inline void start_picker(MovePicker& p, PickerStage stage, Move hash_move, int gap = 0) {
  p.stage = stage;
  p.index = 0;
  p.deferred_count = 0;
  p.hash_move = hash_move;
  p.gap = gap;
}

// The next move of the node whose record is rec (its attack sets and
// killers are read), 0 when none is left; pseudo-legal. Normal and futility
// modes need a side not in check; evasion mode walks p.evasions.
template <MaterialClass M, Colour Us>
Move next_move(MovePicker& p, const PlyRecord& rec);

// One selection step over a capture list: from slot i on, the pair with the
// largest key (unsigned) is returned and its key put in key. The scan holds
// a pair and trades it for every later pair with a strictly greater key,
// writing the held pair into that slot; so nothing is lost, and of equal
// keys the first in the current order wins.
inline Move select_capture(Move* moves, std::uint32_t* keys, int i, std::uint32_t& key) {
  Move held = moves[i];
  std::uint32_t held_key = keys[i];
  for (int j = i + 1; moves[j] != MOVE_NONE; ++j) {
    if (keys[j] > held_key) {
      const Move m = moves[j];
      const std::uint32_t k = keys[j];
      moves[j] = held;
      keys[j] = held_key;
      held = m;
      held_key = k;
    }
  }
  key = held_key;
  return held;
}

// Sorts count entries (terminated by a MOVE_NONE entry) by descending
// unsigned score, equal scores in list order: from the back, each entry
// moves behind every later one with a strictly higher score.
inline void sort_scored_moves(ScoredMove* list, int count) {
  list[count].score = 0;
  for (int i = count - 1; i >= 0; --i) {
    const ScoredMove e = list[i];
    int j = i;
    for (; list[j + 1].score > e.score; ++j) list[j] = list[j + 1];
    list[j] = e;
  }
}

// Ordering scores of an evasion list: the hash move, then captures by the
// smallest mover, then the killers by slot, then the history.
inline constexpr std::uint32_t SCORE_HASH_MOVE = 0x7FFFFFFF;
inline constexpr std::uint32_t SCORE_CAPTURE_BASE = 0x7FFFFFFF;  // less the mover's code
inline constexpr std::uint32_t SCORE_KILLER_0 = 0x7FFFFEFF;      // slot s scores this less s
// History counters stop just below the last killer, so that no counter,
// however long an analysis runs, outranks a killer, a capture or the hash
// move, and none wraps.
inline constexpr std::uint32_t HISTORY_MAX = SCORE_KILLER_0 - 4;
static_assert(HISTORY_MAX == 0x7FFFFEFB);

// Scores the count entries of an evasion list and sorts them, best first.
template <MaterialClass M>
void score_move_list(ScoredMove* list, int count, const PlyRecord& rec, Move hash_move);

// Records a quiet move that failed high at the node of rec with the node's
// remaining depth: the killers of the ply and the instance's history.
// Called after the move is taken back.
template <MaterialClass M>
void update_killers_history(Move move, PlyRecord& rec, int depth);
