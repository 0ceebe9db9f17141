// Search-state globals shared by every engine instance: the per-ply records
// and the node counting that make-move carries.
#pragma once

#include <cstdint>

#include "core/types.h"

// One record per ply of the search path (64 bytes):
//   0  attacked_by_white   squares some white man attacks
//   8  attacked_by_black   squares some black man attacks
//  16  threatened_black    black men under threat
//  24  threatened_white    white men under threat
//  32  killers[4]          killer moves of this ply, slot 0 newest
//  48  static_eval         static evaluation, side to move's view
//  52  current_move        move being searched from this ply, 0 under a null move
//  56  (padding)
struct alignas(64) PlyRecord {
  Bitboard attacked_by_white;
  Bitboard attacked_by_black;
  Bitboard threatened_black;
  Bitboard threatened_white;
  Move killers[4];
  std::int32_t static_eval;
  Move current_move;
};
static_assert(sizeof(PlyRecord) == 64);

inline constexpr int SEARCH_STACK_SIZE = 256;
// Record 0 stands for the ply before the root, the root uses record 1.
extern PlyRecord search_stack[SEARCH_STACK_SIZE];

inline constexpr std::int32_t NODE_BLOCK = 32768;
inline constexpr std::int32_t NODE_COUNTDOWN_START = 32708;

extern std::int32_t node_countdown;       // moves left in this node block (White make-move counts)
extern std::uint64_t node_blocks;         // completed node blocks plus one
extern std::uint32_t search_start_time;   // clock reading when the search proper started
extern bool stop_now;                     // end the search at the next node block
extern bool stop_after_iteration;         // end the deepening after this iteration

// Window on Position.material_balance outside which the evaluation takes its
// material-only exit; the root search narrows or widens it.
extern std::int32_t lazy_eval_low;
extern std::int32_t lazy_eval_high;

// Thrown by the White-to-move make-move to abandon a running search; the
// root search catches it and rebuilds the position from the saved line.
struct SearchAborted {};

// The services the node hook reaches: the input poll, the millisecond clock
// and the sleep. The front end installs its poll; tests install fakes.
struct EngineHooks {
  void (*poll_input)();
  std::uint32_t (*tick_ms)();
  void (*sleep_ms)(std::uint32_t);
};
extern EngineHooks engine_hooks;
void install_default_engine_hooks();

// Keeps node_countdown at 2 or more, so that a walk outside the search
// (tools, tests, output of a line) never triggers the poll or an abort.
inline void keep_node_hook_inert() {
  if (node_countdown < 2) node_countdown = 2;
}
