// The engine's side of the endgame tablebases: the probe of the position on
// the board, and the hand-over of path and block cache behind the options
// NalimovPath and NalimovCache.
#pragma once

#include <cstdint>

#include "core/types.h"

// Largest NalimovCache size in MB (what the option advertises).
inline constexpr std::int32_t TB_CACHE_MAX_MB = 256;

// Probes the position on the board for the side to move. On a result
// writes the score from the side to move's view (2v - 33534 for a win,
// 2v + 33532 for a loss, 0 for a draw) and returns true; otherwise writes
// nothing and returns false. Reads only the piece sets and the en-passant
// square; allocates nothing.
bool probe_tablebase(std::int32_t* score, Colour side);

// Registers the tables of settings.tb_path and sets settings.tb_max_men,
// forced to 0 while no cache buffer exists.
void set_tb_path();

// Replaces the block cache by one of megabytes MB and hands it over;
// settings.tb_max_men stays. 0 turns the cache off (no buffer), a negative
// value changes nothing, above TB_CACHE_MAX_MB counts as that. The new
// buffer is allocated before the old one is released: when it cannot be,
// the old one stays and one "info string" line says so. Returns whether
// the cache now has the asked size.
bool set_tb_cache_size(std::int32_t megabytes);

// The start-up cache: 1 MB, handed over. Returns false when it cannot be
// allocated, which start-up must treat as fatal.
bool init_tb_cache();
