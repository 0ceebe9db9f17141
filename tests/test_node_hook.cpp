// The node counter of the White-to-move make-move, driven with a fake poll,
// a fake clock and a fake sleep.
#include <gtest/gtest.h>

#include "core/engine_records.h"
#include "position/fen.h"
#include "position/make_move.h"
#include "position/node_hook.h"
#include "test_support.h"

namespace {

// The members are static because the hooks are plain functions without an object, so counts and
// flags outlive a test and SetUp has to clear them. Time stands still unless a test writes now;
// even sleep only records what was asked for and does not advance the clock.
struct Fakes {
  static inline int polls = 0;
  static inline std::uint32_t now = 0;
  static inline std::uint32_t slept = 0;
  static inline int sleeps = 0;
  static inline bool stop_on_poll = false;
  static void poll() {
    ++polls;
    // Raises the flag from inside the poll, so the hook meets the stop at the same block end that
    // polled.
    if (stop_on_poll) stop_now = true;
  }
  static std::uint32_t clock() { return now; }
  static void sleep(std::uint32_t ms) {
    ++sleeps;
    slept += ms;
  }
};

class NodeHook : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_hooks = {Fakes::poll, Fakes::clock, Fakes::sleep};
    Fakes::polls = Fakes::sleeps = 0;
    Fakes::slept = 0;
    // Equal to search_start_time below, so elapsed time is 0 until a test moves one of the two.
    Fakes::now = 5000;
    Fakes::stop_on_poll = false;
    search_start_time = 5000;
    stop_now = stop_after_iteration = false;
    search_request = SearchRequest{};
    settings.cpu_usage = 100;
    node_blocks = 1;
    set_position_fen("4k3/8/8/8/8/8/8/R3K3 w - -");
  }
  // All of this is global state that later tests in the same program share. Several tests leave
  // the countdown at 1 or at a full block, and the fake hooks would otherwise stay installed.
  void TearDown() override {
    install_default_engine_hooks();
    search_request = SearchRequest{};
    settings = Settings{};
    stop_now = stop_after_iteration = false;
    node_countdown = NODE_COUNTDOWN_START;
    node_blocks = 1;
  }

  // One White move and its take-back, with the counter as it is.
  template <MaterialClass M>
  void white_move() {
    // The take-back restores the position, so the same rook move can be repeated. If make_move
    // throws, the take-back is skipped, which is right because the abort comes before the board
    // changes.
    UndoRecord undo;
    make_move<M, WHITE>(ROOK_MOVE, undo);
    unmake_move<M, WHITE>(ROOK_MOVE, undo);
  }
  static constexpr Move ROOK_MOVE = make_move_word(A1, A2);
};

TEST_F(NodeHook, CountsDownAndPollsAtTheEndOfABlock) {
  // Two moves bring 3 down to 1 without a poll; the third ends the block, polls, reloads the
  // countdown and raises node_blocks from 1 to 2.
  node_countdown = 3;
  white_move<MATERIAL_CLASS_GENERAL>();
  white_move<MATERIAL_CLASS_GENERAL>();
  EXPECT_EQ(node_countdown, 1);
  EXPECT_EQ(Fakes::polls, 0);
  white_move<MATERIAL_CLASS_GENERAL>();
  EXPECT_EQ(Fakes::polls, 1);
  EXPECT_EQ(node_countdown, NODE_BLOCK);
  EXPECT_EQ(node_blocks, 2u);
  EXPECT_FALSE(stop_after_iteration);
}

TEST_F(NodeHook, BlackTwinCountsNothing) {
  // With 1 left, a single counted move would poll and reload the countdown, so an unchanged 1
  // shows that Black's move was not counted.
  node_countdown = 1;
  set_position_fen("r3k3/8/8/8/8/8/8/4K3 b - -");
  UndoRecord undo;
  make_move<MATERIAL_CLASS_GENERAL, BLACK>(make_move_word(A8, A7), undo);
  EXPECT_EQ(node_countdown, 1);
  EXPECT_EQ(Fakes::polls, 0);
}

TEST_F(NodeHook, StopReceivedInThePollAbortsBeforeTheMove) {
  node_countdown = 1;
  Fakes::stop_on_poll = true;
  const Position before = g_position;
  UndoRecord undo;
  EXPECT_THROW((make_move<MATERIAL_CLASS_ROOKS, WHITE>(ROOK_MOVE, undo)), SearchAborted);
  EXPECT_TRUE(stop_after_iteration);
  EXPECT_TRUE(test::same_position(g_position, before));
}

TEST_F(NodeHook, TimeMaximumAbortsUnlessNoTimeStop) {
  struct Case {
    std::uint32_t elapsed, maximum;
    bool no_time_stop, aborts;
  };
  // The limit is inclusive: 99 of 100 goes on, 100 of 100 aborts. A maximum of 0 aborts at once
  // and does not mean unlimited; TIME_LIMIT_NONE does.
  const Case cases[] = {
      {99, 100, false, false},
      {100, 100, false, true},
      {5000, 100, true, false},
      {0, 0, false, true},
      {123456, TIME_LIMIT_NONE, false, false},
  };
  for (const Case& c : cases) {
    // An aborting case leaves this set, which would spoil the check for the next one.
    stop_after_iteration = false;
    node_countdown = 1;
    Fakes::now = search_start_time + c.elapsed;
    search_request.time_maximum = c.maximum;
    search_request.no_time_stop = c.no_time_stop;
    bool aborted = false;
    try {
      white_move<MATERIAL_CLASS_GENERAL>();
    } catch (const SearchAborted&) {
      aborted = true;
    }
    EXPECT_EQ(aborted, c.aborts) << c.elapsed << " of " << c.maximum;
    EXPECT_EQ(stop_after_iteration, c.aborts);
  }
}

TEST_F(NodeHook, ElapsedTimeIsAnUnsignedDifference) {
  // The clock wraps past 2^32 ms between the start and the poll.
  search_start_time = 0xFFFFFFF0u;
  // 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32, so a maximum of 32 is reached and 33 is not.
  Fakes::now = 0x10;  // 32 ms later
  search_request.time_maximum = 32;
  node_countdown = 1;
  EXPECT_THROW(white_move<MATERIAL_CLASS_GENERAL>(), SearchAborted);
  search_request.time_maximum = 33;
  node_countdown = 1;
  EXPECT_NO_THROW(white_move<MATERIAL_CLASS_GENERAL>());
}

TEST_F(NodeHook, CpuThrottleOnlyInTheGeneralInstance) {
  settings.cpu_usage = 40;
  node_countdown = 1;
  white_move<MATERIAL_CLASS_GENERAL>();
  EXPECT_EQ(Fakes::sleeps, 1);
  // One block end at 40 percent sleeps 100 - 40 = 60 ms.
  EXPECT_EQ(Fakes::slept, 60u);
  node_countdown = 1;
  white_move<MATERIAL_CLASS_CASTLING>();
  node_countdown = 1;
  white_move<MATERIAL_CLASS_ROOKS>();
  // Still the one sleep of the general instance, although all three block ends polled.
  EXPECT_EQ(Fakes::sleeps, 1);
  EXPECT_EQ(Fakes::polls, 3);
}

TEST_F(NodeHook, StartsInertOutsideASearch) {
  // The request as the process starts: no stop, no time limit, so a block
  // end, however late, only polls and starts the next block.
  search_request = SearchRequest{};
  settings = Settings{};
  search_start_time = 0;
  Fakes::now = 4000000000u;
  node_countdown = 1;
  EXPECT_NO_THROW(white_move<MATERIAL_CLASS_GENERAL>());
  EXPECT_EQ(Fakes::polls, 1);
  EXPECT_EQ(Fakes::sleeps, 0);
  EXPECT_FALSE(stop_after_iteration);
  EXPECT_EQ(node_countdown, NODE_BLOCK);
  EXPECT_EQ(node_blocks, 2u);
}

}  // namespace
