// The transposition table: sizes, allocation, ageing, replacement and the
// four stores, driven through g_position.key.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "core/engine_records.h"
#include "position/position.h"
#include "search/node_steps.h"
#include "search/tt.h"
#include "search_harness.h"

// A request the allocator cannot meet must come back as null, also under
// AddressSanitizer, whose default is to stop the process instead.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

constexpr std::uint32_t BUCKET = 1000;  // an even index inside every table size used here

// A key of the bucket at BUCKET with the given check word.
std::uint64_t key_with(std::uint32_t check, std::uint32_t low = BUCKET) {
  // The check word fills the upper 32 bits and the bucket index comes from the lower ones, so
  // key_with(1) and key_with(2) compete for the same bucket.
  return static_cast<std::uint64_t>(check) << 32 | low;
}

// The stores take their key from g_position.key, while tt_find and tt_bucket take it as an
// argument. A test therefore calls at() before storing and can look up any key afterwards.
class Tt : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_search_state_for_test<MATERIAL_CLASS_GENERAL>();
    saved_key_ = g_position.key;
  }
  // The key, settings and age are globals that would otherwise carry over into the next test.
  void TearDown() override {
    g_position.key = saved_key_;
    settings = Settings{};
    tt_reset_age();
  }
  // Stores through the general copy under key.
  static void at(std::uint64_t key) { g_position.key = key; }
  // A missing entry is reported and replaced by an empty static one, so the caller's checks fail
  // without dereferencing null. A found entry is returned by reference into the table, so later
  // stores show through it.
  static const TtEntry& entry_of(std::uint64_t key) {
    const TtEntry* e = tt_find(key);
    EXPECT_NE(e, nullptr);
    static const TtEntry none{};
    return e ? *e : none;
  }
  std::uint64_t saved_key_ = 0;
};

// At 16 bytes an entry, 32 MB gives 2097152 entries, and 3 MB rounds down to the 131072 of 2 MB.
// The mask is entries - 2, which clears bit 0 so that buckets start at even indices. A bucket of
// four starting at the highest index runs past the power of two, hence the spare entries in count.
TEST(TtGeometry, SizesFollowThePowerOfTwoBelowTheByteCount) {
  struct Case {
    std::uint32_t mb;
    std::uint64_t entries, mask, count, bytes;
  };
  const Case cases[] = {
      {32, 2097152, 2097150, 2097155, 2097155ull * 16},
      {2, 131072, 131070, 131075, 131075ull * 16},
      {3, 131072, 131070, 131075, 131075ull * 16},
      {0, 4194304, 4194302, 4194307, 4194307ull * 16},  // below 2: 64 MB
      {1, 4194304, 4194302, 4194307, 4194307ull * 16},
      {64, 4194304, 4194302, 4194307, 4194307ull * 16},
      // The largest value of the option: counted in 64 bits, no wrap.
      {4096, 268435456, 268435454, 268435459, 4294967344ull},
  };
  // The last case needs 268435459 * 16 bytes, 48 more than 2^32, so a 32-bit product would come
  // out as 48.
  for (const Case& c : cases) {
    const TtGeometry g = tt_geometry(c.mb);
    EXPECT_EQ(g.entries, c.entries) << c.mb;
    EXPECT_EQ(g.mask, c.mask) << c.mb;
    EXPECT_EQ(g.count, c.count) << c.mb;
    EXPECT_EQ(g.bytes, c.bytes) << c.mb;
  }
}

TEST_F(Tt, AllocationSetsTheGlobalsAndClears) {
  ASSERT_TRUE(tt_alloc(TT_DEFAULT_MB));
  EXPECT_EQ(tt_mask, 2097150u);
  EXPECT_EQ(tt_entry_count, 2097155u);
  ASSERT_TRUE(tt_alloc(3));
  EXPECT_EQ(tt_mask, 131070u);
  EXPECT_EQ(tt_entry_count, 131075u);
  // This mark and the age set below must both be gone after an allocation of the same size, which
  // shows that clearing covers the spare entries too.
  tt_table[tt_entry_count - 1].check = 7;  // the last spare entry belongs to the table
  tt_set_age(9);
  ASSERT_TRUE(tt_alloc(2));
  EXPECT_EQ(tt_age, 0);
  EXPECT_EQ(tt_table[tt_entry_count - 1].check, 0u);
}

// The caller may go on with the old table after a refusal, so pointer, mask, count and contents
// must still belong together.
TEST_F(Tt, AFailedAllocationKeepsTheOldTable) {
  ASSERT_TRUE(tt_alloc(2));
  at(key_with(0xABCD));
  tt_store_exact<true>(make_move_word(E2, E4), 6, 123);
  const TtEntry* table = tt_table;
  // About 2^51 bytes: more than the address space holds.
  EXPECT_FALSE(tt_alloc(0xFFFFFFFF));
  EXPECT_EQ(tt_table, table);
  EXPECT_EQ(tt_mask, 131070u);
  EXPECT_EQ(tt_entry_count, 131075u);
  EXPECT_EQ(entry_of(key_with(0xABCD)).lower, 123);
}

// The weight is 256 times one more than the number of generations back, counted modulo 64. At age
// 5, age 63 lies 6 back and weighs 7 * 256, while age 6 counts as 63 back and weighs 64 * 256 =
// 16384.
TEST_F(Tt, AgeWeightsCountGenerationsBack) {
  tt_set_age(5);
  EXPECT_EQ(tt_age_weight[5], 256);
  EXPECT_EQ(tt_age_weight[4], 512);
  EXPECT_EQ(tt_age_weight[0], 6 * 256);
  EXPECT_EQ(tt_age_weight[6], 16384);
  EXPECT_EQ(tt_age_weight[63], 7 * 256);
  tt_reset_age();
  EXPECT_EQ(tt_age, 0);
  EXPECT_EQ(tt_age_weight[0], 256);
  EXPECT_EQ(tt_age_weight[63], 512);
}

TEST_F(Tt, TheNextAgeWrapsWhateverTheAgeHolds) {
  // Only the low six bits matter. INT_MAX has them all set, so its successor is 0, and a plain int
  // addition would overflow on the way.
  for (const auto& [age, next] : {std::pair{0, 1}, {5, 6}, {63, 0}, {INT_MAX, 0}, {-1, 0}, {64, 1}}) {
    tt_age = age;
    EXPECT_EQ(tt_next_age(), next) << age;
  }
}

// Buckets are four entries long but start two apart, so the last two entries of one are the first
// two of the next.
TEST_F(Tt, KeysDifferingInBitZeroShareABucketAndNeighboursShareTwoEntries) {
  EXPECT_EQ(tt_bucket(key_with(1, BUCKET)), tt_bucket(key_with(2, BUCKET + 1)));
  EXPECT_EQ(tt_bucket(key_with(1, BUCKET + 2)), tt_bucket(key_with(1, BUCKET)) + 2);
  // Fill the bucket at BUCKET; a key of the next bucket finds the last two.
  for (std::uint32_t c = 1; c <= 4; ++c) {
    at(key_with(c));
    tt_store_upper<false>(2, 0, 0);
  }
  // Check words 1 to 4 fill indices 1000 to 1003. The bucket at 1002 therefore sees 3 but not 1.
  EXPECT_EQ(tt_find(key_with(3, BUCKET + 2)), tt_find(key_with(3)));
  EXPECT_EQ(tt_find(key_with(1, BUCKET + 2)), nullptr);
}

// Four stores fill the bucket and the fifth finds four equal priorities, so the tie goes to the
// first slot.
TEST_F(Tt, EqualPrioritiesReplaceTheFirstEntry) {
  for (std::uint32_t c = 1; c <= 5; ++c) {
    at(key_with(c));
    tt_store_lower<true>(make_move_word(A2, A3), 4, 10, 0);
  }
  EXPECT_EQ(tt_find(key_with(1)), nullptr);
  EXPECT_EQ(tt_find(key_with(5)), tt_bucket(key_with(5)));
  for (std::uint32_t c = 2; c <= 4; ++c) EXPECT_NE(tt_find(key_with(c)), nullptr);
}

// Priority is the age weight less the depth, and the highest one is replaced. At the fifth store
// the four entries stand at 510, 502, 254 and 244, so key 1 leaves.
TEST_F(Tt, OlderAndShallowerEntriesGoFirst) {
  tt_set_age(3);
  at(key_with(1));
  tt_store_upper<false>(2, 0, 0);  // current, shallow
  at(key_with(2));
  tt_store_upper<false>(10, 0, 0);
  tt_set_age(4);
  at(key_with(3));
  tt_store_upper<false>(2, 0, 0);
  at(key_with(4));
  tt_store_upper<false>(12, 0, 0);
  at(key_with(5));
  tt_store_upper<false>(2, 0, 0);
  // Age 3 entries weigh 512: the shallower of them (512 - 2) went.
  EXPECT_EQ(tt_find(key_with(1)), nullptr);
  EXPECT_NE(tt_find(key_with(2)), nullptr);
}

// Three deep entries of an old generation and one recent shallow one.
void fill_deep_old_and_shallow_new() {
  tt_set_age(0);
  for (std::uint32_t c = 1; c <= 3; ++c) {
    g_position.key = key_with(c);
    tt_store_exact<true>(MOVE_NONE, 20 + static_cast<int>(c), 0);
  }
  tt_set_age(6);
  g_position.key = key_with(4);
  tt_store_exact<true>(MOVE_NONE, 2, 0);
  g_position.key = key_with(5);
}

// The template argument selects the copy: true is the general one, which heeds the option, and
// false the specialised one, which ignores it. Protected entries rank at 128 less their depth,
// here 107 to 105, below the recent shallow entry.
TEST_F(Tt, PreserveAnalysisProtectsDeepEntriesInTheGeneralCopyOnly) {
  settings.preserve_analysis = true;
  fill_deep_old_and_shallow_new();
  tt_store_upper<true>(1, 0, 0);
  EXPECT_EQ(tt_find(key_with(4)), nullptr) << "the shallow entry goes, however recent";
  EXPECT_NE(tt_find(key_with(1)), nullptr);

  // The same keys are used again, so entries left from the first round would be found in place of
  // new ones.
  tt_clear();
  fill_deep_old_and_shallow_new();
  tt_store_upper<false>(1, 0, 0);
  EXPECT_EQ(tt_find(key_with(1)), nullptr) << "the specialised copy goes by age";
  EXPECT_NE(tt_find(key_with(4)), nullptr);

  tt_clear();
  settings.preserve_analysis = false;
  fill_deep_old_and_shallow_new();
  tt_store_upper<true>(1, 0, 0);
  EXPECT_EQ(tt_find(key_with(1)), nullptr) << "without the option, by age";
}

TEST_F(Tt, AmongProtectedEntriesTheShallowestGoes) {
  settings.preserve_analysis = true;
  // The priorities are 98, 106, 103 and 88, so the second entry goes. The mate flag must be
  // stripped before the depth is used, or that entry would look deeper than 22.
  const int depths[] = {30, 22 | TT_MATE_FLAG, 25, 40};
  for (std::uint32_t c = 1; c <= 4; ++c) {
    at(key_with(c));
    tt_store_exact<true>(MOVE_NONE, depths[c - 1], 0);
  }
  EXPECT_EQ(tt_replacement_priority<true>(entry_of(key_with(2))), 128 - 22);
  at(key_with(5));
  tt_store_exact<true>(MOVE_NONE, 1, 0);
  EXPECT_EQ(tt_find(key_with(2)), nullptr);
}

TEST_F(Tt, NewEntriesPerStore) {
  const Move m = make_move_word(G1, F3);
  at(key_with(1));
  tt_store_exact<true>(m, 7, -40);
  // This is a copy, so it has to be read again after each store.
  TtEntry e = entry_of(key_with(1));
  EXPECT_EQ(e.move, m);
  EXPECT_EQ(e.move_depth, 7);
  EXPECT_EQ(e.lower, -40);
  EXPECT_EQ(e.upper, -40);
  EXPECT_EQ(e.lower_depth, 7);
  EXPECT_EQ(e.upper_depth, 7);
  EXPECT_EQ(e.max_depth, 7);

  tt_set_age(12);
  at(key_with(2));
  tt_store_lower<true>(m, 5, 90, TT_PROVISIONAL_LOWER);
  e = entry_of(key_with(2));
  EXPECT_EQ(e.move, m);
  EXPECT_EQ(e.move_depth, 5);
  EXPECT_EQ(e.lower, 90);
  EXPECT_EQ(e.lower_depth, 5);
  // Depth 0 marks the side of the entry that has no bound yet.
  EXPECT_EQ(e.upper_depth, 0);
  EXPECT_EQ(e.flags, TT_PROVISIONAL_LOWER);
  EXPECT_EQ(e.age, 12);

  at(key_with(3));
  tt_store_lower_no_move<true>(9, 90, 0);
  e = entry_of(key_with(3));
  EXPECT_EQ(e.move, 0);
  // Without a move the move depth stays 0, although the bound itself is 9 deep.
  EXPECT_EQ(e.move_depth, 0);
  EXPECT_EQ(e.lower_depth, 9);

  at(key_with(4));
  tt_store_upper<true>(3, -7, TT_PROVISIONAL_UPPER);
  e = entry_of(key_with(4));
  EXPECT_EQ(e.move, 0);
  EXPECT_EQ(e.lower_depth, 0);
  EXPECT_EQ(e.upper, -7);
  EXPECT_EQ(e.upper_depth, 3);
  EXPECT_EQ(e.flags, TT_PROVISIONAL_UPPER);
}

// A firm bound displaces a provisional one at any depth. A provisional bound must be deeper than a
// firm one, by 1 in a lower store with a move and by 2 in a lower store without a move or in an
// upper store.
TEST_F(Tt, ProvisionalBoundsNeedMoreDepthAndYieldToFirmOnes) {
  const Move a = make_move_word(A2, A3), b = make_move_word(B2, B3);
  at(key_with(1));
  tt_store_lower<true>(a, 10, 50, 0);
  tt_store_lower<true>(b, 10, 60, TT_PROVISIONAL_LOWER);
  EXPECT_EQ(entry_of(key_with(1)).lower, 50) << "a provisional 10 does not replace a firm 10";
  EXPECT_EQ(entry_of(key_with(1)).move, a);
  tt_store_lower<true>(b, 11, 60, TT_PROVISIONAL_LOWER);
  EXPECT_EQ(entry_of(key_with(1)).lower, 60);
  EXPECT_EQ(entry_of(key_with(1)).move, b);
  EXPECT_EQ(entry_of(key_with(1)).flags, TT_PROVISIONAL_LOWER);

  at(key_with(2));
  tt_store_lower<true>(a, 30, 50, TT_PROVISIONAL_LOWER);
  tt_store_lower<true>(b, 2, 70, 0);
  EXPECT_EQ(entry_of(key_with(2)).lower, 70) << "a firm 2 replaces a provisional 30";
  EXPECT_EQ(entry_of(key_with(2)).lower_depth, 2);
  EXPECT_EQ(entry_of(key_with(2)).move, b);
  EXPECT_EQ(entry_of(key_with(2)).flags, 0);
  // The maximum depth keeps the deepest store seen, even after the bound that set it has been
  // replaced by a shallower one.
  EXPECT_EQ(entry_of(key_with(2)).max_depth, 30);

  at(key_with(3));
  tt_store_lower_no_move<true>(10, 50, 0);
  tt_store_lower_no_move<true>(11, 60, TT_PROVISIONAL_LOWER);
  EXPECT_EQ(entry_of(key_with(3)).lower, 50) << "without a move a provisional store needs 2 more";
  tt_store_lower_no_move<true>(12, 60, TT_PROVISIONAL_LOWER);
  EXPECT_EQ(entry_of(key_with(3)).lower, 60);

  at(key_with(4));
  tt_store_upper<true>(10, -50, 0);
  tt_store_upper<true>(11, -60, TT_PROVISIONAL_UPPER);
  EXPECT_EQ(entry_of(key_with(4)).upper, -50) << "a provisional upper needs 2 more";
  tt_store_upper<true>(12, -60, TT_PROVISIONAL_UPPER);
  EXPECT_EQ(entry_of(key_with(4)).upper, -60);
  tt_store_upper<true>(1, -70, 0);
  EXPECT_EQ(entry_of(key_with(4)).upper, -70) << "a firm upper replaces a provisional one";
  EXPECT_EQ(entry_of(key_with(4)).flags, 0);
}

TEST_F(Tt, ExactStoreReplacesOnlyThePartsItIsDeepEnoughFor) {
  const Move a = make_move_word(A2, A3), b = make_move_word(B2, B3);
  at(key_with(1));
  tt_store_lower<true>(a, 9, 50, TT_PROVISIONAL_LOWER);
  tt_store_upper<true>(3, 80, TT_PROVISIONAL_UPPER);
  // Depth 6 beats the upper bound's 3 but not the 9 of the lower bound and the move. Unlike a firm
  // lower store, an exact store does not displace a deeper provisional bound, so only the upper
  // mark is dropped.
  tt_store_exact<true>(b, 6, 65);
  const TtEntry& e = entry_of(key_with(1));
  EXPECT_EQ(e.lower, 50);
  EXPECT_EQ(e.lower_depth, 9);
  EXPECT_EQ(e.upper, 65);
  EXPECT_EQ(e.upper_depth, 6);
  EXPECT_EQ(e.move, a) << "the move part is 9 deep";
  EXPECT_EQ(e.flags, TT_PROVISIONAL_LOWER);
  // Equal depth is enough, so this store takes over the lower bound, the upper bound and the move,
  // and both provisional marks go.
  tt_store_exact<true>(MOVE_NONE, 9, 70);
  EXPECT_EQ(entry_of(key_with(1)).move, 0) << "an exact store of move 0 erases the move";
  EXPECT_EQ(entry_of(key_with(1)).lower, 70);
  EXPECT_EQ(entry_of(key_with(1)).flags, 0);
}

TEST_F(Tt, MateScoresFlagTheirDepth) {
  struct Case {
    bool lower;
    int score;
    int depth_byte;
  };
  // The limit is 31000 and depends on the direction: a lower bound must reach it from below, an
  // upper bound must reach -31000. One point short leaves the depth byte unflagged.
  const Case cases[] = {
      {true, 31000, 4 | TT_MATE_FLAG}, {true, 30999, 4}, {false, -31000, 4 | TT_MATE_FLAG}, {false, -30999, 4}};
  std::uint32_t check = 1;
  for (const Case& c : cases) {
    at(key_with(check));
    if (c.lower)
      tt_store_lower<false>(MOVE_NONE, 4, c.score, 0);
    else
      tt_store_upper<false>(4, c.score, 0);
    const TtEntry& e = entry_of(key_with(check));
    EXPECT_EQ(c.lower ? e.lower_depth : e.upper_depth, c.depth_byte) << c.score;
    EXPECT_EQ(e.max_depth, c.depth_byte) << c.score;
    ++check;
    tt_clear();
  }
}

TEST_F(Tt, ClearedEntriesHoldNothingThatCuts) {
  at(key_with(1));
  tt_store_exact<true>(make_move_word(A2, A3), 5, 5);
  tt_clear();
  EXPECT_EQ(tt_find(key_with(1)), nullptr);
  // The zero depths keep such an accidental match from passing as a usable bound or move.
  const TtEntry* e = tt_find(key_with(0));  // a zero check word matches a cleared entry
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->lower_depth, 0);
  EXPECT_EQ(e->upper_depth, 0);
  EXPECT_EQ(e->move_depth, 0);
}

// The zero-window probe's provisional rules and age refresh.
TEST_F(Tt, ZeroWindowProbeHonoursTheProvisionalMarks) {
  ZwProbe probe;
  int result = 0;
  at(key_with(1));
  tt_store_lower<true>(make_move_word(A2, A3), 8, 100, TT_PROVISIONAL_LOWER);
  // The bound 100 reaches 90 at sufficient depth, but a provisional lower bound is refused on the
  // reduced side. The probe still hands back the move and depth, so the caller can use them for
  // ordering.
  EXPECT_FALSE((zw_probe<MATERIAL_CLASS_GENERAL, false>(90, 8, NODE_REDUCED_SIDE, 1, probe, result)));
  EXPECT_EQ(probe.hash_move, make_move_word(A2, A3));
  EXPECT_EQ(probe.lower_depth, 8);
  // The global is reset before each probe, so that a move left by the previous one cannot pass for
  // a new result.
  node_best_move = MOVE_NONE;
  EXPECT_TRUE((zw_probe<MATERIAL_CLASS_GENERAL, false>(90, 8, 0, 1, probe, result)));
  EXPECT_EQ(result, 100);
  EXPECT_EQ(node_best_move, make_move_word(A2, A3));
  node_best_move = MOVE_NONE;
  EXPECT_TRUE((zw_probe<MATERIAL_CLASS_GENERAL, true>(90, 8, 0, 1, probe, result)));
  EXPECT_EQ(node_best_move, MOVE_NONE) << "a node in check leaves the best move alone";
  EXPECT_FALSE((zw_probe<MATERIAL_CLASS_GENERAL, false>(90, 9, 0, 1, probe, result))) << "too shallow";

  at(key_with(2));
  tt_store_upper<true>(8, -100, TT_PROVISIONAL_UPPER);
  // Upper bounds follow the opposite rule: a provisional one cuts only when NODE_REDUCED_SIDE is
  // set.
  EXPECT_FALSE((zw_probe<MATERIAL_CLASS_GENERAL, false>(-90, 8, 0, 1, probe, result)));
  EXPECT_TRUE((zw_probe<MATERIAL_CLASS_GENERAL, false>(-90, 8, NODE_REDUCED_SIDE, 1, probe, result)));
  EXPECT_EQ(result, -100);

  at(key_with(3));
  tt_store_lower<true>(MOVE_NONE, 2, 31500, 0);  // the mate flag passes any depth
  EXPECT_TRUE((zw_probe<MATERIAL_CLASS_GENERAL, false>(30000, 100, 0, 1, probe, result)));
  // The stored mate score is not returned raw: 31500 comes back one point lower.
  EXPECT_EQ(result, 31499);

  // A probe that matches writes the current age into the entry, so entries still in use are not
  // replaced as old ones. This holds in another material class too.
  tt_set_age(17);
  zw_probe<MATERIAL_CLASS_ROOKS, false>(0, 1, 0, 1, probe, result);
  EXPECT_EQ(entry_of(key_with(3)).age, 17);
}

TEST_F(Tt, LastMatchingMoveWins) {
  at(key_with(1));
  tt_store_lower<true>(make_move_word(A2, A3), 2, 0, 0);
  at(key_with(2));
  tt_store_lower<true>(make_move_word(B2, B3), 2, 0, 0);
  // Two entries of one key can only come from a bucket shared across
  // neighbours; write the second by hand.
  tt_bucket(key_with(1))[3] = *tt_find(key_with(2));
  // Slot 3 now answers to key 1 with its own move, while the first slot still holds a2-a3. The
  // scan must run to the end of the bucket to return c2-c3.
  tt_bucket(key_with(1))[3].check = 1;
  tt_bucket(key_with(1))[3].move = static_cast<std::uint16_t>(make_move_word(C2, C3));
  EXPECT_EQ(tt_last_matching_move(key_with(1)), make_move_word(C2, C3));
  EXPECT_EQ(tt_last_matching_move(key_with(9)), MOVE_NONE);
}

}  // namespace
