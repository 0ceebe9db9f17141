// Pawn-structure analysis and the pawn hash table that caches it, shared by
// every engine instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"

// What the evaluation needs to know about the pawns alone. Scores are in
// 1/32 units, White's terms minus Black's; larger shelter values mean a
// weaker shelter for that king.
struct PawnHashEntry {
  std::uint32_t check;  // high half of the pawn key; written last
  std::int16_t score_opening;
  std::int16_t score_endgame;
  std::int16_t shelter_white[3];  // by zone: files a-c, d-f, f-h
  std::int16_t shelter_black[3];
  std::uint8_t passed_white;  // bit f: file f holds a white passed pawn
  std::uint8_t passed_black;
  std::uint8_t scale_white;  // drawishness of White's pawns, in 256ths
  std::uint8_t scale_black;

  bool operator==(const PawnHashEntry&) const = default;
};
static_assert(sizeof(PawnHashEntry) == 24, "524,288 entries must fill 12 MB exactly");
static_assert(offsetof(PawnHashEntry, shelter_white) == 8 && offsetof(PawnHashEntry, passed_white) == 20);

inline constexpr std::uint32_t PAWN_HASH_ENTRIES = 524288;
inline constexpr std::uint32_t PAWN_HASH_MASK = PAWN_HASH_ENTRIES - 1;

// The table lives in static storage: it exists, zeroed, before the first
// evaluation can run, and there is no allocation that could fail.
extern PawnHashEntry pawn_hash_table[PAWN_HASH_ENTRIES];

// Start-up, new game and "Clear Hash": empty every entry.
void clear_pawn_hash_table();

// The structure analysis alone, without the table: every field but check.
PawnHashEntry compute_pawn_structure(Bitboard white_pawns, Bitboard black_pawns);

// The entry of g_position's pawn structure, computed and stored on a miss.
// The reference stays valid until the next call.
template <MaterialClass M>
const PawnHashEntry& eval_pawn_structure();
