/*
 * Turns the clock figures of a go command into the target and maximum thinking time of the next
 * search. It first settles the clock record kept between go commands, then derives a base time
 * from clock, increment and moves to go, shares it out by the rate of play and caps it. The record
 * is updated before the early returns, so a fixed move time or an unlimited go still leaves its
 * clock for the next call. As last_search_ms is zeroed here, a later call counts lost time only if
 * it has been set again in between.
 */
#include "frontend/time_budget.h"

#include <algorithm>
#include <cstdint>

#include "core/engine_records.h"
#include "position/position.h"

namespace {

// Time the controller's clock lost beyond what the engine measured
// (transmission, the GUI) is taken off the next budget above this much.
constexpr std::int64_t LOST_TIME_THRESHOLD = 50;
constexpr std::int64_t LOST_TIME_FLOOR = 50;
// One second of the clock stays untouched.
constexpr std::int64_t CLOCK_RESERVE_MS = 1000;
constexpr std::int64_t MIN_BASE_TIME = 3500;

}  // namespace

void compute_time_budget(const GoParameters& go) {
  // Step 5: lost-time bookkeeping.
  std::int64_t own_time = side_to_move == BLACK ? go.btime : go.wtime;
  const std::int64_t own_increment = side_to_move == BLACK ? go.binc : go.winc;
  ClockMemory& clock = clock_memory;
  // With 60000 ms at the last go, an increment of 1000, 55800 now and 5000 searched, 200 ms were
  // lost. The ponder time recorded at ponderhit is added back.
  std::int64_t lost_time =
      std::int64_t{clock.prev_own_time_ms} + own_increment - own_time - clock.last_search_ms + clock.ponder_elapsed_ms;
  if (lost_time < 0 || clock.prev_own_time_ms == 0 || clock.last_search_ms == 0) lost_time = 0;
  // Stored before the server margin comes off, so the next call compares two unreduced clocks.
  clock.prev_own_time_ms = static_cast<std::int32_t>(own_time);
  clock.last_search_ms = 0;
  clock.ponder_elapsed_ms = 0;
  if (settings.server_buffer && own_time > 2000) {
    // A game server charges its own lag to the clock: keep a margin.
    own_time = own_time > 16000 ? own_time - 15000 : own_time / 2 - 3000;
    own_time = std::max<std::int64_t>(own_time, 1000);
  }
  if (go.ponder && own_time == 0) own_time = clock.ponder_own_time_ms;
  clock.ponder_own_time_ms = static_cast<std::int32_t>(own_time);

  // Step 6: the budget.
  SearchRequest& request = search_request;
  if (go.movetime > 0) {
    request.time_target = request.time_maximum = static_cast<std::uint32_t>(go.movetime);
    return;
  }
  if (own_time <= 0 && own_increment <= 0) {
    request.time_target = request.time_maximum = TIME_LIMIT_NONE;
    return;
  }
  const std::int64_t clock_reserve = own_time > CLOCK_RESERVE_MS ? own_time - CLOCK_RESERVE_MS : 0;
  const std::int64_t moves = go.movestogo;
  // With 60000 ms, increment 1000, 30 moves and both default cases: 59000 + 29000 = 88000, less
  // 17000 gives a base of 71000; the target is 2366, and the maximum 35500 is halved to 17750,
  // then capped at 14750.
  const std::int64_t total_time = clock_reserve + (moves - 1) * own_increment;
  std::int64_t emergency_buffer;
  switch (settings.emergency_time_buffer) {
    case TIME_BUFFER_SMALL: emergency_buffer = (moves + 8) * 250; break;
    case TIME_BUFFER_LARGE: emergency_buffer = moves * 1500 + 5000; break;
    default: emergency_buffer = (moves + 4) * 500; break;
  }
  // Longer games and larger increments keep a larger reserve.
  if (own_increment > 2000 || own_time > 60000) emergency_buffer *= 2;
  if (own_increment > 50000 || own_time > 600000) emergency_buffer *= 2;
  const std::int64_t base_time =
      total_time > emergency_buffer ? std::max(total_time - emergency_buffer, MIN_BASE_TIME) : total_time / moves;

  std::int64_t target, maximum;
  const std::int64_t b = base_time, g = moves;
  switch (settings.rate_of_play) {
    case RATE_OF_PLAY_ULTRASLOW: target = 4 * b / (2 * g), maximum = 3 * b / 4; break;
    case RATE_OF_PLAY_SLOW: target = 3 * b / (2 * g), maximum = 2 * b / 3; break;
    case RATE_OF_PLAY_FAST: target = 2 * b / (3 * g), maximum = b / 3; break;
    case RATE_OF_PLAY_ULTRAFAST: target = 2 * b / (4 * g), maximum = b / 4; break;
    default: target = b / g, maximum = b / 2; break;
  }
  if (target > maximum) maximum = target;
  const std::int64_t time_cap = clock_reserve / 4;
  if (target >= time_cap) target = time_cap;
  maximum /= 2;
  if (maximum >= time_cap) maximum = time_cap;
  if (settings.time_usage == TIME_USAGE_CONSTANT) maximum = target;
  if (lost_time > LOST_TIME_THRESHOLD) {
    // With 200 ms lost, a target of 1000 becomes 800, while 240 does not exceed 250 and becomes
    // 50.
    target = target > lost_time + LOST_TIME_FLOOR ? target - lost_time : LOST_TIME_FLOOR;
    maximum = maximum > lost_time + LOST_TIME_FLOOR ? maximum - lost_time : LOST_TIME_FLOOR;
  }
  request.time_target = static_cast<std::uint32_t>(target);
  request.time_maximum = static_cast<std::uint32_t>(maximum);
}
