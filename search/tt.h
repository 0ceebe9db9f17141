// The transposition table: one table for every engine instance and both
// colours, with a lower and an upper bound side by side in each entry.
#pragma once

#include <cstdint>

#include "core/types.h"

// One entry (16 bytes):
//   0  check        high half of the position key; 0 in a cleared entry
//   4  move         best move (the whole move word fits 16 bits), 0 = none
//   6  max_depth    greatest depth byte ever stored here, mate flag included
//   7  age          tt_age at the last store or zero-window probe
//   8  lower        lower bound (mate scores relative to the storing node)
//  10  upper        upper bound, same convention
//  12  move_depth   depth of the search that stored move, 0 = no move
//  13  flags        TT_PROVISIONAL_LOWER | TT_PROVISIONAL_UPPER
//  14  lower_depth  depth of lower, 0 = no lower bound
//  15  upper_depth  depth of upper, 0 = no upper bound
// Depth bytes count half-plies; TT_MATE_FLAG in one makes it pass every
// depth test, and replacement looks at its low seven bits only.
struct TtEntry {
  std::uint32_t check;
  std::uint16_t move;
  std::uint8_t max_depth;
  std::uint8_t age;
  std::int16_t lower;
  std::int16_t upper;
  std::uint8_t move_depth;
  std::uint8_t flags;
  std::uint8_t lower_depth;
  std::uint8_t upper_depth;
};
static_assert(sizeof(TtEntry) == 16, "four entries make one 64-byte bucket");

inline constexpr int TT_BUCKET_SIZE = 4;                 // entries a probe or store looks at, from an even index
inline constexpr int TT_SPARE_ENTRIES = 3;               // keeps the bucket at the last even index inside the array
inline constexpr int TT_AGE_COUNT = 64;                  // generations 0..63
inline constexpr int TT_MATE_FLAG = 0x80;                // a depth byte of a mate or tablebase bound
inline constexpr std::uint8_t TT_PROVISIONAL_LOWER = 1;  // lower bound from a node off the reduced side
inline constexpr std::uint8_t TT_PROVISIONAL_UPPER = 2;  // upper bound from a node on the reduced side
inline constexpr int TT_PRESERVE_DEPTH = 20;             // depth bytes protected under "Preserve Analysis"
inline constexpr std::uint32_t TT_DEFAULT_MB = 32;
inline constexpr std::uint32_t TT_FALLBACK_MB = 64;  // used for a request below 2 MB

// What a size in MB comes to, in 64 bits throughout: N entries in the
// power-of-two part (N is the largest power of two not above the byte count,
// divided by 16), N + 3 allocated.
struct TtGeometry {
  std::uint64_t entries;  // N
  std::uint64_t mask;     // N - 2: bucket index mask, bit 0 clear
  std::uint64_t count;    // N + TT_SPARE_ENTRIES, entries allocated and cleared
  std::uint64_t bytes;    // count * sizeof(TtEntry)
};
TtGeometry tt_geometry(std::uint32_t size_mb);

extern TtEntry* tt_table;                         // the entries; owned here, never null after the first tt_alloc
extern std::uint64_t tt_mask;                     // N - 2; the bucket index uses its low 32 bits
extern std::uint64_t tt_entry_count;              // N + 3
extern std::int32_t tt_age;                       // current generation, 0..63 after tt_set_age
extern std::int32_t tt_age_weight[TT_AGE_COUNT];  // (((tt_age - a) mod 64) + 1) * 256

// Builds a table for size_mb (below 2: 64 MB) and clears it. The new table
// is allocated before the old one is freed: when the allocation fails the
// old table stays as it was, and the result is false.
bool tt_alloc(std::uint32_t size_mb);
// Resets the age and zeroes every entry.
void tt_clear();
// Sets the generation and rebuilds the age weights; the age wraps into 0..63.
void tt_set_age(int age);
void tt_reset_age();
// The generation a new search starts: (tt_age + 1) & 63, computed unsigned
// so that any value the go command may have left in tt_age wraps.
inline int tt_next_age() { return static_cast<int>((static_cast<std::uint32_t>(tt_age) + 1u) & 63u); }

// The first entry of the bucket of key (the first of four from an even
// index) and the entry whose check word matches key, if any.
inline TtEntry* tt_bucket(std::uint64_t key) {
  return tt_table + (static_cast<std::uint32_t>(key) & static_cast<std::uint32_t>(tt_mask));
}
// Starts loading key's bucket into the cache; a node calls it as soon as
// its child's key is known, so that the child's probe finds it there. A
// bucket at an index of 2 mod 4 spans two cache lines: both are asked for.
inline void tt_prefetch(std::uint64_t key) {
  const TtEntry* bucket = tt_bucket(key);
  __builtin_prefetch(bucket);
  __builtin_prefetch(bucket + (TT_BUCKET_SIZE - 1));
}
inline TtEntry* tt_find(std::uint64_t key) {
  TtEntry* e = tt_bucket(key);
  const std::uint32_t check = static_cast<std::uint32_t>(key >> 32);
  for (int i = 0; i < TT_BUCKET_SIZE; ++i)
    if (e[i].check == check) return e + i;
  return nullptr;
}

// The stores, into the bucket of g_position's key. Scores come in table
// form (the caller converts mate scores); depth is at least 1 and may carry
// TT_MATE_FLAG. There are two copies: PreserveAnalysis selects the general
// instance's, whose replacement protects deep entries while the option
// "Preserve Analysis" is on; the eleven other instances share the other.
template <bool PreserveAnalysis>
void tt_store_exact(Move move, int depth, int score);
template <bool PreserveAnalysis>
void tt_store_lower(Move move, int depth, int score, std::uint8_t provisional);
template <bool PreserveAnalysis>
void tt_store_lower_no_move(int depth, int score, std::uint8_t provisional);
template <bool PreserveAnalysis>
void tt_store_upper(int depth, int score, std::uint8_t provisional);

// The replacement priority of an entry when no entry of its bucket matches:
// the highest goes, the first of equals.
template <bool PreserveAnalysis>
int tt_replacement_priority(const TtEntry& e);
