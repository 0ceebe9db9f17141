/*
 * Resets an instance's history by copying the constant at-rest table over it.
 */
#include "position/history.h"

template <MaterialClass M>
void reset_history_table() {
  history_table<M> = HISTORY_TABLE_AT_REST;
}

#define INSTANTIATE(M) template void reset_history_table<M>();
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
