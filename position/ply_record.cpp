/*
 * Provides the one zero-initialised array of per-ply records.
 */
#include "position/ply_record.h"

PlyRecord search_stack[SEARCH_STACK_SIZE];
