#include "search/search_state.h"

#include "core/platform.h"

PlyRecord search_stack[SEARCH_STACK_SIZE];
std::int32_t node_countdown = NODE_COUNTDOWN_START;
std::uint64_t node_blocks = 1;
std::uint32_t search_start_time = 0;
bool stop_now = false;
bool stop_after_iteration = false;
std::int32_t lazy_eval_low = -500;
std::int32_t lazy_eval_high = 500;

namespace {
void no_poll() {}
}  // namespace

EngineHooks engine_hooks = {no_poll, platform_tick_ms, platform_sleep_ms};

void install_default_engine_hooks() { engine_hooks = {no_poll, platform_tick_ms, platform_sleep_ms}; }
