// The history values of quiet moves, one table per engine instance.
#pragma once

#include <array>
#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"

// 12 rows by man (PieceCode - 2), 64 columns by to-square.
inline constexpr int HISTORY_SIZE = 12 * 64;
inline constexpr std::uint32_t HISTORY_AT_REST = 256;

using HistoryTable = std::array<std::uint32_t, HISTORY_SIZE>;

constexpr int history_index(PieceCode man, Square to) { return (man - 2) * 64 + to; }

inline constexpr HistoryTable HISTORY_TABLE_AT_REST = [] {
  HistoryTable t{};
  t.fill(HISTORY_AT_REST);
  return t;
}();

// The running instance's table. Every value is 256 until a search raises
// it; the search only adds, so during a search no value is below 256.
template <MaterialClass M>
inline HistoryTable history_table = HISTORY_TABLE_AT_REST;

// Puts every value of the instance's table back to 256 (the start of every
// search).
template <MaterialClass M>
void reset_history_table();
