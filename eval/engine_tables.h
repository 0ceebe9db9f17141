// The one start-up call for the engine's tables.
#pragma once

// Fills the tables that are computed at start-up rather than at compile
// time (the material table) and empties the caches that start empty (the
// pawn hash table). Call it before anything evaluates or checks a position:
// the tools and the tests call it first, as main does. Calling it again puts
// the same state back.
void init_engine_tables();
