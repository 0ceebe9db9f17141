// The operating-system layer: the only place that talks to the platform.
#pragma once

#include <cstdint>

// Milliseconds from a monotonic clock, truncated to 32 bits: elapsed times
// are unsigned differences of two readings.
std::uint32_t platform_tick_ms();
void platform_sleep_ms(std::uint32_t ms);
