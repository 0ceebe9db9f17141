// Nothing is allocated while a search runs. This program replaces the
// global allocation functions with counting ones (which is why it is a
// program of its own) and runs whole searches with every output switch on,
// an aborted one with its replay of the position line, and the best-move
// reports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/protocol_output.h"
#include "root_support.h"
#include "search/best_move_report.h"
#include "search/root_search.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted_alloc(std::size_t size, std::size_t alignment) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* counted_alloc_or_throw(std::size_t size, std::size_t alignment) {
  if (void* p = counted_alloc(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return counted_alloc_or_throw(n, 0); }
void* operator new[](std::size_t n) { return counted_alloc_or_throw(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return counted_alloc_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) {
  return counted_alloc_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n, 0); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// A sink that keeps nothing but a count, so that the output itself
// allocates nothing either.
int lines_sent = 0;
void count_line(const char*, std::size_t) { ++lines_sent; }

class SearchAllocation : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = set_output_sink(count_line); }
  void TearDown() override {
    set_output_sink(previous_);
    test::finish_root_test();
  }

  // The allocations of one search and its report; the set-up before them
  // may allocate.
  long search(const char* line, MaterialClass m) {
    test::prepare_root_test(line);
    prepare_();
    lines_sent = 0;
    allocations = 0;
    counting = true;
    root_search_entry(m, side_to_move)();
    report_best_move();
    counting = false;
    EXPECT_GT(lines_sent, 2);
    return allocations;
  }

  void (*prepare_)() = [] {};
  OutputSink previous_ = nullptr;
};

TEST_F(SearchAllocation, NoneInASearchWithEveryLineOn) {
  prepare_ = [] {
    search_request.depth_limit = 9 + 3;
    settings.show_refutations = true;
    settings.display_pv_tips = true;
    settings.win_percentage_to_hash_usage = true;
    settings.multi_pv = 3;
  };
  EXPECT_EQ(search("position startpos moves e2e4 e7e5 g1f3", MATERIAL_CLASS_GENERAL), 0);
  EXPECT_EQ(search("position fen 4k3/p1r2p2/8/8/8/2R5/P4P2/4K3 w - -", MATERIAL_CLASS_ROOKS), 0);
}

// The abort throws, the root search catches it and replays the position
// line. (The exception object itself comes from the language runtime's own
// store, not from the allocation functions counted here.)
TEST_F(SearchAllocation, NoneInAnAbortedSearchAndItsReplay) {
  prepare_ = [] {
    test::FakeEngine::on_poll = [] {
      if (test::FakeEngine::node_block_poll && node_blocks >= 3) stop_now = true;
    };
  };
  EXPECT_EQ(search("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - moves e1g1 f8c5",
                   MATERIAL_CLASS_GENERAL),
            0);
  EXPECT_TRUE(stop_after_iteration) << "the search was not abandoned";
}

}  // namespace
