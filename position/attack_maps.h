// The attack and threat sets of a ply record, per engine instance.
#pragma once

#include "core/instance_rules.h"
#include "search/search_state.h"

// Fills the four attack and threat sets of rec from g_position, counting the
// attacks of the kinds of men the instance knows. Each side needs exactly one
// king. The general, castling and mixed instances compute the same sets.
template <MaterialClass M>
void compute_attack_maps(PlyRecord& rec);
