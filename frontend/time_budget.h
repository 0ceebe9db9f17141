// How long a search may think: the lost-time bookkeeping across go
// commands and the time target and maximum of this search.
#pragma once

#include "frontend/go_parameters.h"

// Reads the side to move's clock from the go parameters and settings,
// updates ClockMemory (lost time, the clock of this go, the clock a later
// ponder search falls back on) and sets SearchRequest.time_target and
// time_maximum: the move time when one is given, no limit without clock
// or increment, else the budget of the rate of play, capped at a quarter
// of the clock above one second and reduced by the time lost since the
// last search. Computed in 64 bits, so no clock value can wrap it.
void compute_time_budget(const GoParameters& go);
