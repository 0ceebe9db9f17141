/*
 * Storage for the shared records, which start with their in-class defaults.
 */
#include "core/engine_records.h"

Settings settings;
SearchRequest search_request;
ClockMemory clock_memory;
RootScoreHistory root_score_history;
ProtocolState protocol_state;
