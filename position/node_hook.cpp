/*
 * Defines the node counters and stop flags, and fills the hook table with platform services.
 */
#include "position/node_hook.h"

#include "core/platform.h"

std::int32_t node_countdown = NODE_COUNTDOWN_START;
std::uint64_t node_blocks = 1;
std::uint32_t search_start_time = 0;
bool stop_now = false;
bool stop_after_iteration = false;

namespace {
// Lets poll_input be called without a null test.
void no_poll() {}
}  // namespace

EngineHooks engine_hooks = {no_poll, platform_tick_ms, platform_sleep_ms};

void install_default_engine_hooks() { engine_hooks = {no_poll, platform_tick_ms, platform_sleep_ms}; }
