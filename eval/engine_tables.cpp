/*
 * Delegates start-up work to the material and pawn code, in turn.
 */
#include "eval/engine_tables.h"

#include "eval/material_table.h"
#include "eval/pawns.h"

void init_engine_tables() {
  init_material_table();
  clear_pawn_hash_table();
}
