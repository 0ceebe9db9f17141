// The search's way to the endgame tablebases. The tablebase code lives in
// the front end, above the search, so the nodes call it through this
// pointer, which the front end sets at start-up. Until then (and in tools
// and tests that install nothing else) it reports no result.
#pragma once

#include <cstdint>

#include "core/types.h"

// Writes the score of the position on the board for side (the side to move)
// and returns true, or returns false and writes nothing.
using TablebaseProbeHook = bool (*)(std::int32_t* score, Colour side);

extern TablebaseProbeHook tablebase_probe_hook;

// The stand-in: never a result.
bool no_tablebase_result(std::int32_t* score, Colour side);

inline void install_default_tablebase_probe() { tablebase_probe_hook = no_tablebase_result; }
