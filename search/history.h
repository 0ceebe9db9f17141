// The history table of each engine instance: 12 x 64 unsigned values indexed
// (PieceCode - 2) * 64 + to-square. The root search sets every entry to 256
// before each search; afterwards entries only grow.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"

inline constexpr std::uint32_t HISTORY_AT_REST = 256;
inline constexpr int HISTORY_TABLE_SIZE = 12 * 64;

#define VANTOR_HISTORY_4 HISTORY_AT_REST, HISTORY_AT_REST, HISTORY_AT_REST, HISTORY_AT_REST
#define VANTOR_HISTORY_16 VANTOR_HISTORY_4, VANTOR_HISTORY_4, VANTOR_HISTORY_4, VANTOR_HISTORY_4
#define VANTOR_HISTORY_64 VANTOR_HISTORY_16, VANTOR_HISTORY_16, VANTOR_HISTORY_16, VANTOR_HISTORY_16
#define VANTOR_HISTORY_256 VANTOR_HISTORY_64, VANTOR_HISTORY_64, VANTOR_HISTORY_64, VANTOR_HISTORY_64

template <MaterialClass M>
inline std::uint32_t history_table[HISTORY_TABLE_SIZE] = {VANTOR_HISTORY_256, VANTOR_HISTORY_256, VANTOR_HISTORY_256};

#undef VANTOR_HISTORY_256
#undef VANTOR_HISTORY_64
#undef VANTOR_HISTORY_16
#undef VANTOR_HISTORY_4
