// The move picker: capture selection, the stages of the normal and futility
// modes, evasion ordering, killers and history, and a move-path walk that
// takes every move from the picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "move_lists.h"
#include "position/attack_maps.h"
#include "position/history.h"
#include "position/make_move.h"
#include "position/node_hook.h"
#include "search/move_picker.h"
#include "search/node_steps.h"
#include "search_harness.h"
#include "test_support.h"

#ifndef VANTOR_DEEP_PERFT_LIMIT
#define VANTOR_DEEP_PERFT_LIMIT 0  // no limit
#endif

namespace {

using test::move_text;

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;

Move word(const char* text) { return test::engine_move_from_text(text, GENERAL); }

TEST(SelectCapture, LargestKeyFirstAndDisplacedEntriesStay) {
  // Keys 5, 2, 8, 2, 6 with the two 2s generated a then b.
  const Move a = 101, b = 102;
  Move moves[] = {105, a, 108, b, 106, MOVE_NONE};
  std::uint32_t keys[] = {5, 2, 8, 2, 6, 0};
  std::vector<Move> order;
  for (int i = 0; moves[i] != MOVE_NONE; ++i) {
    std::uint32_t key;
    order.push_back(select_capture(moves, keys, i, key));
    EXPECT_EQ(key, order.back() == a || order.back() == b ? 2u : order.back() - 100);
  }
  EXPECT_EQ(order, (std::vector<Move>{108, 106, 105, b, a}));

  Move moves2[] = {a, 109, b, MOVE_NONE};
  std::uint32_t keys2[] = {2, 9, 2, 0};
  order.clear();
  for (int i = 0; moves2[i] != MOVE_NONE; ++i) {
    std::uint32_t key;
    order.push_back(select_capture(moves2, keys2, i, key));
  }
  EXPECT_EQ(order, (std::vector<Move>{109, a, b}));
}

// The picker's output in order, each move with the stage it came from.
struct Picked {
  Move move;
  std::uint32_t stage;
};

std::vector<Picked> pick_all(const char* fen, PickerStage start, Move hash, int gap = 0) {
  set_position_fen(fen);
  EXPECT_EQ(side_to_move, WHITE);
  PlyRecord& rec = search_stack[2];
  compute_attack_maps<GENERAL>(rec);
  MovePicker p;
  start_picker(p, start, hash, gap);
  std::vector<Picked> out;
  while (const Move m = next_move<GENERAL, WHITE>(p, rec)) out.push_back({m, p.stage});
  return out;
}

int count_of(const std::vector<Picked>& picked, Move m) {
  int n = 0;
  for (const Picked& p : picked) n += p.move == m;
  return n;
}

const Picked* find(const std::vector<Picked>& picked, Move m) {
  for (const Picked& p : picked)
    if (p.move == m) return &p;
  return nullptr;
}

// Qxd5 loses the queen to the e6 pawn; Rxa7 and Nxh6+ take pawns; Rb8+ is
// a quiet check (Nf6+ would lose the knight and is no check candidate).
constexpr const char* TACTICS = "6k1/p7/4p2p/3n4/6N1/8/8/RR1Q2K1 w - -";

class Picker : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_search_state_for_test<GENERAL>(); }
};

TEST_F(Picker, NormalModeOrder) {
  const auto picked = pick_all(TACTICS, STAGE_HASH_MOVE, MOVE_NONE);
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(picked.front().stage, STAGE_CAPTURES) << "no hash move: captures first";
  // The losing capture comes last, after every quiet move.
  EXPECT_EQ(move_text(picked.back().move), "d1d5");
  EXPECT_EQ(picked.back().stage, STAGE_DEFERRED);
  EXPECT_EQ(find(picked, word("a1a7"))->stage, STAGE_CAPTURES);
  EXPECT_EQ(find(picked, word("b1b8"))->stage, STAGE_QUIET);
  for (const Picked& p : picked) EXPECT_EQ(count_of(picked, p.move), 1) << move_text(p.move);
}

TEST_F(Picker, ACaptureHashMoveComesOnce) {
  for (PickerStage start : {STAGE_HASH_MOVE, STAGE_FUTILITY_HASH_MOVE}) {
    const auto picked = pick_all(TACTICS, start, word("a1a7"), 0);
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(move_text(picked.front().move), "a1a7");
    EXPECT_EQ(picked.front().stage, start + 1u);
    EXPECT_EQ(count_of(picked, word("a1a7")), 1);
  }
}

TEST_F(Picker, AnInvalidHashMoveIsNotReturned) {
  const auto picked = pick_all(TACTICS, STAGE_HASH_MOVE, word("e2e4"));
  EXPECT_EQ(count_of(picked, word("e2e4")), 0);
  EXPECT_EQ(picked.front().stage, STAGE_CAPTURES);
}

TEST_F(Picker, KillersComeAfterCapturesOnceEach) {
  PlyRecord& rec = search_stack[2];
  rec.killers[0] = word("d1d3");
  rec.killers[1] = word("d1e1");  // the hash move: skipped here
  rec.killers[2] = word("e2e4");  // not playable: skipped
  rec.killers[3] = word("g1f1");
  const auto picked = pick_all(TACTICS, STAGE_HASH_MOVE, word("d1e1"));
  EXPECT_EQ(find(picked, word("d1d3"))->stage, STAGE_KILLER_1);
  EXPECT_EQ(find(picked, word("g1f1"))->stage, STAGE_GENERATE_QUIET);
  EXPECT_EQ(find(picked, word("d1e1"))->stage, STAGE_GENERATE_CAPTURES);
  for (Move m : {word("d1d3"), word("d1e1"), word("g1f1")}) EXPECT_EQ(count_of(picked, m), 1) << move_text(m);
  EXPECT_EQ(count_of(picked, word("e2e4")), 0);
}

TEST_F(Picker, NothingToPlayEndsAtOnce) {
  const auto picked = pick_all("7k/8/8/8/8/1q6/8/K7 w - -", STAGE_HASH_MOVE, MOVE_NONE);
  EXPECT_TRUE(picked.empty());
}

TEST_F(Picker, FutilityModeGaps) {
  const Move pawn_capture = word("a1a7"), checking_pawn_capture = word("g4h6"), losing = word("d1d5");
  // 309 keeps the pawns as targets, 310 drops them.
  auto picked = pick_all(TACTICS, STAGE_FUTILITY_HASH_MOVE, MOVE_NONE, 309);
  EXPECT_EQ(find(picked, pawn_capture)->stage, STAGE_FUTILITY_CAPTURES);
  picked = pick_all(TACTICS, STAGE_FUTILITY_HASH_MOVE, MOVE_NONE, 310);
  EXPECT_EQ(find(picked, pawn_capture), nullptr);
  ASSERT_NE(find(picked, checking_pawn_capture), nullptr);
  EXPECT_EQ(find(picked, checking_pawn_capture)->stage, STAGE_FUTILITY_CHECKS);

  // 299 lists no checking pawn captures among the checks, 300 does.
  auto checks_only = [](const std::vector<Picked>& all) {
    std::vector<Move> out;
    for (const Picked& p : all)
      if (p.stage == STAGE_FUTILITY_CHECKS) out.push_back(p.move);
    return out;
  };
  auto has = [](const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); };
  EXPECT_FALSE(has(checks_only(pick_all(TACTICS, STAGE_FUTILITY_HASH_MOVE, MOVE_NONE, 299)), checking_pawn_capture));
  EXPECT_TRUE(has(checks_only(pick_all(TACTICS, STAGE_FUTILITY_HASH_MOVE, MOVE_NONE, 300)), checking_pawn_capture));
  EXPECT_TRUE(has(checks_only(pick_all(TACTICS, STAGE_FUTILITY_HASH_MOVE, MOVE_NONE, 299)), word("b1b8")));

  // Up to 138 a losing capture waits until after the checks; from 139 on
  // it comes in key order.
  picked = pick_all(TACTICS, STAGE_FUTILITY_HASH_MOVE, MOVE_NONE, 138);
  EXPECT_EQ(picked.back().move, losing);
  EXPECT_EQ(picked.back().stage, STAGE_FUTILITY_DEFERRED);
  picked = pick_all(TACTICS, STAGE_FUTILITY_HASH_MOVE, MOVE_NONE, 139);
  EXPECT_EQ(find(picked, losing)->stage, STAGE_FUTILITY_CAPTURES);
  // No quiet move but the checks in this mode.
  for (const Picked& p : picked) EXPECT_NE(p.stage, STAGE_QUIET);
  EXPECT_EQ(find(picked, word("d1d3")), nullptr);
}

TEST_F(Picker, EvasionModeWalksTheListInItsOrder) {
  set_position_fen("4k3/8/8/8/8/8/3q4/4K3 w - -");
  PlyRecord& rec = search_stack[2];
  compute_attack_maps<GENERAL>(rec);
  MovePicker p;
  const int n = generate_evasions<GENERAL, WHITE>(p.evasions, ~rec.attacked_by_black, ~Bitboard{0});
  ASSERT_EQ(n, 2);  // Kxd2 and Kf1
  std::vector<Move> listed;
  for (int i = 0; i < n; ++i) listed.push_back(p.evasions[i].move);
  start_picker(p, STAGE_EVASIONS, MOVE_NONE);
  std::vector<Move> walked;
  while (const Move m = next_move<GENERAL, WHITE>(p, rec)) walked.push_back(m);
  EXPECT_EQ(walked, listed);
}

TEST_F(Picker, ScoreMoveListOrder) {
  set_position_fen("4k3/8/8/3p4/q3P3/8/8/3QK3 w - -");
  PlyRecord& rec = search_stack[2];
  compute_attack_maps<GENERAL>(rec);
  history_table<GENERAL>[history_index(WHITE_KING, F1)] = 5000;
  history_table<GENERAL>[history_index(WHITE_QUEEN, D2)] = 300;
  history_table<GENERAL>[history_index(WHITE_QUEEN, C2)] = HISTORY_MAX;
  rec.killers[0] = word("d1d3");
  rec.killers[3] = word("d1b1");
  const char* texts[] = {"d1d2", "e1f1", "d1c2", "d1b1", "d1a4", "e4d5", "d1d3", "e1e2"};
  ScoredMove list[10];
  int n = 0;
  for (const char* t : texts) list[n++] = {word(t), 0};
  list[n] = {MOVE_NONE, 0};
  score_move_list<GENERAL>(list, n, rec, word("e1e2"));
  std::vector<Move> order;
  for (int i = 0; i < n; ++i) order.push_back(list[i].move);
  // Hash move (a king move), the pawn's capture of a pawn before the queen's
  // of a queen, the killers by slot, a saturated history below them, then
  // the king's quiet move at its full history value.
  EXPECT_EQ(test::list_text(order), "e1e2 e4d5 d1a4 d1d3 d1b1 d1c2 e1f1 d1d2");
  EXPECT_EQ(list[n].move, MOVE_NONE);
}

TEST_F(Picker, KillerUpdates) {
  PlyRecord rec{};
  set_position_fen(TACTICS);
  const Move m0 = word("d1d3"), m1 = word("d1d4"), m2 = word("g1f1"), m3 = word("g1h1"), m = word("d1c1");
  auto with = [&](std::initializer_list<Move> k) {
    int i = 0;
    for (Move x : k) rec.killers[i++] = x;
  };
  auto killers = [&] { return std::vector<Move>(rec.killers, rec.killers + 4); };
  with({m0, m1, m2, m3});
  update_killers_history<GENERAL>(m0, rec, 2);
  EXPECT_EQ(killers(), (std::vector<Move>{m0, m1, m2, m3}));
  update_killers_history<GENERAL>(m1, rec, 2);
  EXPECT_EQ(killers(), (std::vector<Move>{m1, m0, m2, m3})) << "slot 1 swaps with slot 0";
  with({m0, m1, m2, m3});
  update_killers_history<GENERAL>(m2, rec, 2);
  EXPECT_EQ(killers(), (std::vector<Move>{m2, m0, m1, m3}));
  with({m0, m1, m2, m3});
  update_killers_history<GENERAL>(m3, rec, 2);
  EXPECT_EQ(killers(), (std::vector<Move>{m3, m0, m1, m2})) << "slot 3 comes to the front";
  with({m0, m1, m2, m3});
  update_killers_history<GENERAL>(m, rec, 2);
  EXPECT_EQ(killers(), (std::vector<Move>{m, m0, m1, m2}));
}

TEST_F(Picker, HistoryGrowsByTheSquareOfHalfTheDepthAndSaturates) {
  PlyRecord rec{};
  set_position_fen(TACTICS);
  const Move m = word("g1f2");
  std::uint32_t& counter = history_table<GENERAL>[history_index(WHITE_KING, F2)];
  EXPECT_EQ(counter, HISTORY_AT_REST);
  update_killers_history<GENERAL>(m, rec, 5);
  EXPECT_EQ(counter, HISTORY_AT_REST + 4);
  update_killers_history<GENERAL>(m, rec, 1);
  EXPECT_EQ(counter, HISTORY_AT_REST + 4);
  // A long analysis: far more than 2^32 in total, never past the killers.
  for (int i = 0; i < 400000; ++i) update_killers_history<GENERAL>(m, rec, 250);
  EXPECT_EQ(counter, HISTORY_MAX);
  counter = HISTORY_MAX - 3;
  update_killers_history<GENERAL>(m, rec, 4);
  EXPECT_EQ(counter, HISTORY_MAX);
  // Another instance's table is its own.
  EXPECT_EQ((history_table<MATERIAL_CLASS_ROOKS>[history_index(WHITE_KING, F2)]), HISTORY_AT_REST);
}

// Counts legal move paths taking every move from the picker. Each node's
// hash move is whatever move the walk tried last (usually not playable
// here), and the killers are those earlier nodes of the ply left; a node in
// check walks its evasions after score_move_list.
struct PickerWalk {
  Move stale = MOVE_NONE;
  bool repeated = false;

  template <MaterialClass M, Colour Us>
  std::uint64_t node(int depth, int ply) {
    constexpr Colour Them = opposite(Us);
    PlyRecord& rec = search_stack[ply];
    MovePicker p;
    const Move hash = stale;
    if (king_attacked<Us>(rec)) {
      const int n = generate_evasions<M, Us>(p.evasions, ~attacks_by<Them>(rec), ~Bitboard{0});
      if (n > 1) score_move_list<M>(p.evasions, n, rec, hash);
      start_picker(p, STAGE_EVASIONS, hash);
    } else {
      start_picker(p, STAGE_HASH_MOVE, hash);
    }
    Move seen[512];
    int seen_count = 0;
    Move killer = MOVE_NONE;
    std::uint64_t count = 0;
    while (const Move m = next_move<M, Us>(p, rec)) {
      for (int i = 0; i < seen_count; ++i) repeated |= seen[i] == m;
      if (seen_count < 512) seen[seen_count++] = m;
      const bool quiet = g_position.board[move_to(m)] == EMPTY && !(m & 0xD000);
      keep_node_hook_inert();
      UndoRecord undo;
      make_move<M, Us>(m, undo);
      PlyRecord& child = search_stack[ply + 1];
      compute_attack_maps<M>(child);
      const bool legal = !king_attacked<Us>(child);
      if (legal) count += depth == 1 ? 1 : node<M, Them>(depth - 1, ply + 1);
      unmake_move<M, Us>(m, undo);
      if (legal && quiet && killer == MOVE_NONE) killer = m;
      stale = m;
    }
    if (killer != MOVE_NONE) update_killers_history<M>(killer, rec, 4);
    return count;
  }
};

void walk_known_counts(std::uint64_t low, std::uint64_t high) {
  for (const test::PerftCase& c : test::load_perft_cases()) {
    for (std::size_t d = 0; d < c.counts.size() && d < 4; ++d) {
      if (c.counts[d] < low || (high && c.counts[d] > high)) continue;
      test::reset_search_state_for_test<MATERIAL_CLASS_GENERAL>();
      set_position_fen(c.fen.c_str());
      PickerWalk walk;
      const std::uint64_t n = dispatch_instance(c.instance, side_to_move, [&]<MaterialClass M, Colour Us>() {
        reset_history_table<M>();
        compute_attack_maps<M>(search_stack[1]);
        return walk.node<M, Us>(static_cast<int>(d + 1), 1);
      });
      EXPECT_EQ(n, c.counts[d]) << material_class_name(c.instance) << " depth " << d + 1 << " " << c.fen;
      EXPECT_FALSE(walk.repeated) << material_class_name(c.instance) << " " << c.fen;
    }
  }
}

constexpr std::uint64_t QUICK_WALK_MAX = 400'000;

TEST(PickerWalk, MeetsTheKnownCounts) { walk_known_counts(0, QUICK_WALK_MAX); }

}  // namespace

// The larger counts run with the deep move-path counts.
TEST(PerftDeep, PickerWalkMeetsTheKnownCounts) { walk_known_counts(QUICK_WALK_MAX + 1, VANTOR_DEEP_PERFT_LIMIT); }
