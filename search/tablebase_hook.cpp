/*
 * Defines the tablebase probe pointer, preset to report no result.
 */
#include "search/tablebase_hook.h"

bool no_tablebase_result(std::int32_t*, Colour) { return false; }

TablebaseProbeHook tablebase_probe_hook = no_tablebase_result;
