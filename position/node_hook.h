// What the White-to-move make-move carries besides the move: the node
// counting, the input poll at the end of each node block and the abort of a
// running search.
#pragma once

#include <cstdint>

#include "core/types.h"

inline constexpr std::int32_t NODE_BLOCK = 32768;
inline constexpr std::int32_t NODE_COUNTDOWN_START = 32708;

extern std::int32_t node_countdown;      // moves left in this node block (White make-move counts)
extern std::uint64_t node_blocks;        // completed node blocks plus one
extern std::uint32_t search_start_time;  // clock reading when the search proper started
extern bool stop_now;                    // end the search at the next node block
extern bool stop_after_iteration;        // end the deepening after this iteration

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
