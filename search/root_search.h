// STAND-IN until the root search lands: the entry-point table.
#pragma once
#include "core/types.h"
using RootSearchEntry = void (*)();
RootSearchEntry root_search_entry(MaterialClass m, Colour side);
void reset_search_state_for_go();
