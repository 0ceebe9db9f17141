#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "core/engine_records.h"
#include "core/platform.h"
#include "position/position.h"

TtEntry* tt_table = nullptr;
std::uint64_t tt_mask = 0;
std::uint64_t tt_entry_count = 0;
std::int32_t tt_age = 0;
std::int32_t tt_age_weight[TT_AGE_COUNT] = {};

namespace {

constexpr std::uint8_t depth_byte(int depth) { return static_cast<std::uint8_t>(depth); }

// The entry a store writes: the first whose check word matches, else the
// victim of the replacement priority. Sets matched accordingly.
template <bool PreserveAnalysis>
TtEntry* store_target(std::uint32_t check, bool& matched) {
  TtEntry* bucket = tt_bucket(g_position.key);
  for (int i = 0; i < TT_BUCKET_SIZE; ++i) {
    if (bucket[i].check == check) {
      matched = true;
      return bucket + i;
    }
  }
  matched = false;
  TtEntry* victim = bucket;
  int victim_priority = tt_replacement_priority<PreserveAnalysis>(bucket[0]);
  for (int i = 1; i < TT_BUCKET_SIZE; ++i) {
    const int p = tt_replacement_priority<PreserveAnalysis>(bucket[i]);
    if (p > victim_priority) {
      victim = bucket + i;
      victim_priority = p;
    }
  }
  return victim;
}

std::uint32_t key_check() { return static_cast<std::uint32_t>(g_position.key >> 32); }

// Whether a store of depth d replaces a stored part of depth stored_depth:
// a provisional store needs margin more depth, and a non-provisional one
// always replaces a provisional part.
bool accepted(int d, int stored_depth, int margin, bool provisional, bool stored_provisional) {
  return d >= stored_depth + margin || (!provisional && stored_provisional);
}

}  // namespace

TtGeometry tt_geometry(std::uint32_t size_mb) {
  if (size_mb < 2) size_mb = TT_FALLBACK_MB;
  const std::uint64_t bytes = static_cast<std::uint64_t>(size_mb) << 20;
  // The largest power of two not above bytes (bytes is at least 2^21).
  const std::uint64_t p = std::uint64_t{1} << (63 - std::countl_zero(bytes));
  const std::uint64_t n = p / sizeof(TtEntry);
  const std::uint64_t count = n + TT_SPARE_ENTRIES;
  return {n, n - 2, count, count * sizeof(TtEntry)};
}

bool tt_alloc(std::uint32_t size_mb) {
  const TtGeometry g = tt_geometry(size_mb);
  if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
    if (g.bytes > SIZE_MAX) return false;
  }
  // Every probe lands at random in the table: large pages spare most of
  // them a miss in the address translation as well as in the cache. The
  // table starts on a page, so a bucket at an index divisible by four is one
  // cache line.
  void* memory = platform_alloc_large(static_cast<std::size_t>(g.bytes));
  if (memory == nullptr) return false;
  platform_free_large(tt_table);
  tt_table = static_cast<TtEntry*>(memory);
  tt_mask = g.mask;
  tt_entry_count = g.count;
  tt_clear();
  return true;
}

void tt_clear() {
  tt_reset_age();
  if (tt_table != nullptr) std::memset(static_cast<void*>(tt_table), 0, tt_entry_count * sizeof(TtEntry));
}

void tt_set_age(int age) {
  tt_age = static_cast<std::int32_t>(static_cast<std::uint32_t>(age) & (TT_AGE_COUNT - 1));
  for (int a = 0; a < TT_AGE_COUNT; ++a) {
    int d = tt_age - a;
    if (d < 0) d += TT_AGE_COUNT;
    tt_age_weight[a] = (d + 1) * 256;
  }
}

void tt_reset_age() { tt_set_age(0); }

template <bool PreserveAnalysis>
int tt_replacement_priority(const TtEntry& e) {
  const int depth = e.max_depth & 0x7F;
  if constexpr (PreserveAnalysis) {
    // Below every unprotected entry (those are at least 256 - 127).
    if (settings.preserve_analysis && e.max_depth >= TT_PRESERVE_DEPTH) return 128 - depth;
  }
  return tt_age_weight[e.age & (TT_AGE_COUNT - 1)] - depth;
}

template <bool PreserveAnalysis>
void tt_store_exact(Move move, int depth, int score) {
  const std::uint32_t check = key_check();
  bool matched;
  TtEntry& e = *store_target<PreserveAnalysis>(check, matched);
  const std::uint8_t d = depth_byte(depth);
  const auto s = static_cast<std::int16_t>(score);
  if (!matched) {
    e = {check, static_cast<std::uint16_t>(move), d, static_cast<std::uint8_t>(tt_age), s, s, d, 0, d, d};
    return;
  }
  e.age = static_cast<std::uint8_t>(tt_age);
  if (d > e.max_depth) e.max_depth = d;
  if (d >= e.move_depth) {
    e.move_depth = d;
    e.move = static_cast<std::uint16_t>(move);
  }
  if (d >= e.lower_depth) {
    e.flags &= ~TT_PROVISIONAL_LOWER;
    e.lower_depth = d;
    e.lower = s;
  }
  if (d >= e.upper_depth) {
    e.flags &= ~TT_PROVISIONAL_UPPER;
    e.upper_depth = d;
    e.upper = s;
  }
}

namespace {

enum class Bound { LOWER_WITH_MOVE, LOWER, UPPER };

// The three bound stores. A mate score flags the depth (a lower bound of at
// least MATE_THRESHOLD, an upper bound of at most -MATE_THRESHOLD). A new
// entry holds this bound alone (the other bound's old value stays, marked
// absent). A matched entry takes the bound, and the move with it, when the
// store is deep enough: a provisional store needs 1 more than the stored
// depth with a move and 2 more without one, and a firm store always
// replaces a provisional bound.
template <bool PreserveAnalysis, Bound B>
void store_bound(Move move, int depth, int score, std::uint8_t provisional) {
  constexpr bool LOWER = B != Bound::UPPER;
  constexpr bool WITH_MOVE = B == Bound::LOWER_WITH_MOVE;
  constexpr std::uint8_t MARK = LOWER ? TT_PROVISIONAL_LOWER : TT_PROVISIONAL_UPPER;
  constexpr int PROVISIONAL_MARGIN = WITH_MOVE ? 1 : 2;
  if (LOWER ? score >= MATE_THRESHOLD : score <= -MATE_THRESHOLD) depth |= TT_MATE_FLAG;
  const std::uint32_t check = key_check();
  bool matched;
  TtEntry& e = *store_target<PreserveAnalysis>(check, matched);
  const std::uint8_t d = depth_byte(depth);
  const auto s = static_cast<std::int16_t>(score);
  std::uint8_t& bound_depth = LOWER ? e.lower_depth : e.upper_depth;
  std::int16_t& bound = LOWER ? e.lower : e.upper;
  e.age = static_cast<std::uint8_t>(tt_age);
  if (!matched) {
    e.check = check;
    e.max_depth = d;
    e.move = WITH_MOVE ? static_cast<std::uint16_t>(move) : 0;
    e.move_depth = WITH_MOVE ? d : 0;
    (LOWER ? e.upper_depth : e.lower_depth) = 0;
    bound = s;
    bound_depth = d;
    e.flags = provisional;
    return;
  }
  if (d > e.max_depth) e.max_depth = d;
  const bool is_provisional = provisional != 0;
  const bool stored_provisional = (e.flags & MARK) != 0;
  if constexpr (WITH_MOVE) {
    if (accepted(d, e.move_depth, is_provisional ? 1 : 0, is_provisional, stored_provisional)) {
      e.move_depth = d;
      e.move = static_cast<std::uint16_t>(move);
    }
  }
  if (accepted(d, bound_depth, is_provisional ? PROVISIONAL_MARGIN : 0, is_provisional, stored_provisional)) {
    bound_depth = d;
    bound = s;
    e.flags = static_cast<std::uint8_t>((e.flags & ~MARK) | provisional);
  }
}

}  // namespace

template <bool PreserveAnalysis>
void tt_store_lower(Move move, int depth, int score, std::uint8_t provisional) {
  store_bound<PreserveAnalysis, Bound::LOWER_WITH_MOVE>(move, depth, score, provisional);
}

template <bool PreserveAnalysis>
void tt_store_lower_no_move(int depth, int score, std::uint8_t provisional) {
  store_bound<PreserveAnalysis, Bound::LOWER>(MOVE_NONE, depth, score, provisional);
}

template <bool PreserveAnalysis>
void tt_store_upper(int depth, int score, std::uint8_t provisional) {
  store_bound<PreserveAnalysis, Bound::UPPER>(MOVE_NONE, depth, score, provisional);
}

#define INSTANTIATE(P)                                             \
  template int tt_replacement_priority<P>(const TtEntry&);         \
  template void tt_store_exact<P>(Move, int, int);                 \
  template void tt_store_lower<P>(Move, int, int, std::uint8_t);   \
  template void tt_store_lower_no_move<P>(int, int, std::uint8_t); \
  template void tt_store_upper<P>(int, int, std::uint8_t);
INSTANTIATE(true)
INSTANTIATE(false)
#undef INSTANTIATE
