// The tablebase glue behind a scripted stand-in for the access code, and
// the engine's own layer, which finds no tables.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine_records.h"
#include "frontend/tablebase.h"
#include "frontend/tablebase_access.h"
#include "output_capture.h"
#include "position/fen.h"
#include "position/position.h"
#include "search/fixed_depth.h"
#include "search/tablebase_hook.h"
#include "search_harness.h"

namespace {

using test::OutputCapture;

// Plays the access code from a script and records every call.
struct FakeAccess {
  struct IndexCall {
    std::vector<std::int32_t> first, second;
    std::int32_t ep, invert;
  };
  static inline std::int32_t men_found = 0;
  static inline std::int32_t table_id = 0;
  static inline std::int32_t registered = 1;
  static inline std::int32_t value = 0;
  static inline std::uint64_t index = 0;

  static inline std::vector<std::string> init_paths;
  static inline std::vector<std::pair<void*, std::uint32_t>> caches;
  static inline std::vector<std::vector<std::int32_t>> finds;
  static inline std::vector<std::pair<std::int32_t, std::int32_t>> registered_asks, index_asks;
  static inline std::vector<IndexCall> index_calls;
  static inline std::vector<std::tuple<std::int32_t, std::int32_t, std::uint64_t>> probes;

  static void reset() {
    men_found = table_id = 0;
    registered = 1;
    value = 0;
    index = 0;
    init_paths.clear();
    caches.clear();
    finds.clear();
    registered_asks.clear();
    index_asks.clear();
    index_calls.clear();
    probes.clear();
  }
  static TablebaseAccess calls() {
    return {
        [](const char* path) {
          init_paths.emplace_back(path);
          return men_found;
        },
        [](void* buffer, std::uint32_t bytes) {
          caches.emplace_back(buffer, bytes);
          return bytes >= 32 ? 1 : 0;
        },
        [](const TbPieceCounts& counts) {
          finds.emplace_back(counts, counts + 10);
          return table_id;
        },
        [](std::int32_t id, std::int32_t side) {
          registered_asks.emplace_back(id, side);
          return registered;
        },
        [](std::int32_t id, std::int32_t side) -> TbIndexFunction {
          index_asks.emplace_back(id, side);
          return [](const TbSquareList& first, const TbSquareList& second, std::int32_t ep, std::int32_t invert) {
            index_calls.push_back({{first, first + 16}, {second, second + 16}, ep, invert});
            return index;
          };
        },
        [](std::int32_t id, std::int32_t side, std::uint64_t at) {
          probes.emplace_back(id, side, at);
          return value;
        },
    };
  }
};

class TablebaseGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeAccess::reset();
    tablebase_access = FakeAccess::calls();
    settings = Settings{};
  }
  void TearDown() override {
    set_tb_cache_size(0);  // releases the buffer
    tablebase_access = no_tablebase_access();
    settings = Settings{};
    set_position_fen(START_POSITION_FEN);
  }
  static void set_path(const char* path) {
    std::strncpy(settings.tb_path, path, sizeof settings.tb_path - 1);
    set_tb_path();
  }
};

// The slots of one colour's list that a test looks at.
std::vector<std::int32_t> slots(const std::vector<std::int32_t>& list, std::initializer_list<int> which) {
  std::vector<std::int32_t> out;
  for (int i : which) out.push_back(list[static_cast<std::size_t>(i)]);
  return out;
}

TEST_F(TablebaseGlue, CountsAndSlotsInTheirOrder) {
  // White: K e1, pawns b3 a2, knight g1, bishops c1 f4; Black: K e8,
  // pawn h7, rook a8, queen d8.
  set_position_fen("r2qk3/7p/8/8/5B2/1P6/P7/2B1K1N1 w - -");
  FakeAccess::table_id = 9;
  FakeAccess::value = 0;
  std::int32_t score = 77;
  EXPECT_TRUE(probe_tablebase(&score, WHITE));
  EXPECT_EQ(score, 0);  // a draw is a result
  ASSERT_EQ(FakeAccess::finds.size(), 1u);
  EXPECT_EQ(FakeAccess::finds[0], (std::vector<std::int32_t>{2, 1, 2, 0, 0, 1, 0, 0, 1, 1}));
  ASSERT_EQ(FakeAccess::index_calls.size(), 1u);
  const auto& call = FakeAccess::index_calls[0];
  EXPECT_EQ(slots(call.first, {0, 1, 3, 6, 7, 15}), (std::vector<std::int32_t>{A2, B3, G1, C1, F4, E1}));
  EXPECT_EQ(slots(call.second, {0, 9, 12, 15}), (std::vector<std::int32_t>{H7, A8, D8, E8}));
  EXPECT_EQ(call.ep, TB_NO_EP_SQUARE);
  EXPECT_EQ(call.invert, 0);
  EXPECT_EQ(FakeAccess::registered_asks, (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, WHITE}}));
  EXPECT_EQ(FakeAccess::index_asks, (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, WHITE}}));
}

TEST_F(TablebaseGlue, FourthManOfAKindTakesTheNextKindsSlot) {
  set_position_fen("4k3/8/8/8/8/8/PPPP4/4K3 w - -");
  FakeAccess::table_id = 3;
  std::int32_t score;
  EXPECT_TRUE(probe_tablebase(&score, WHITE));
  EXPECT_EQ(FakeAccess::finds[0][0], 4);
  EXPECT_EQ(slots(FakeAccess::index_calls[0].first, {0, 1, 2, 3, 15}), (std::vector<std::int32_t>{A2, B2, C2, D2, E1}));
}

// Material the access code knows only with the colours exchanged: Black's
// list first, the side flipped for the table, the en-passant square as it
// is, and the score still the real side to move's.
TEST_F(TablebaseGlue, ColourExchange) {
  set_position_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
  ASSERT_EQ(g_position.ep_square, static_cast<std::uint32_t>(E3));
  FakeAccess::table_id = -12;
  FakeAccess::index = 0xABCDEF0123ULL;
  FakeAccess::value = 32766;
  std::int32_t score = 0;
  EXPECT_TRUE(probe_tablebase(&score, BLACK));
  EXPECT_EQ(score, 31998);
  EXPECT_EQ(FakeAccess::registered_asks, (std::vector<std::pair<std::int32_t, std::int32_t>>{{12, WHITE}}));
  EXPECT_EQ(FakeAccess::index_asks, (std::vector<std::pair<std::int32_t, std::int32_t>>{{12, WHITE}}));
  const auto& call = FakeAccess::index_calls.at(0);
  EXPECT_EQ(slots(call.first, {0, 15}), (std::vector<std::int32_t>{D4, E8}));
  EXPECT_EQ(slots(call.second, {0, 15}), (std::vector<std::int32_t>{E4, E1}));
  EXPECT_EQ(call.ep, E3);
  EXPECT_EQ(call.invert, 1);
  ASSERT_EQ(FakeAccess::probes.size(), 1u);
  EXPECT_EQ(FakeAccess::probes[0], std::make_tuple(12, WHITE, 0xABCDEF0123ULL));
}

TEST_F(TablebaseGlue, ValuesBecomeScores) {
  set_position_fen("4k3/8/8/8/8/8/8/4KR2 w - -");
  FakeAccess::table_id = 1;
  struct Case {
    std::int32_t value;
    bool result;
    std::int32_t score;
  };
  for (const Case c : {Case{32766, true, 31998}, Case{-32766, true, -32000}, Case{32700, true, 31866},
                       Case{-32700, true, -31868}, Case{0, true, 0}, Case{TB_VALUE_UNKNOWN, false, 555}}) {
    FakeAccess::value = c.value;
    std::int32_t score = 555;
    EXPECT_EQ(probe_tablebase(&score, WHITE), c.result) << c.value;
    EXPECT_EQ(score, c.score) << c.value;
  }
}

TEST_F(TablebaseGlue, NoTableOrNoFileIsNoResult) {
  set_position_fen("4k3/8/8/8/8/8/8/4KR2 w - -");
  std::int32_t score = 555;
  FakeAccess::table_id = 0;
  EXPECT_FALSE(probe_tablebase(&score, WHITE));
  EXPECT_TRUE(FakeAccess::registered_asks.empty());
  FakeAccess::table_id = 4;
  FakeAccess::registered = 0;
  EXPECT_FALSE(probe_tablebase(&score, BLACK));
  EXPECT_EQ(FakeAccess::registered_asks, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, BLACK}}));
  EXPECT_TRUE(FakeAccess::index_calls.empty());
  EXPECT_TRUE(FakeAccess::probes.empty());
  EXPECT_EQ(score, 555);
}

TEST_F(TablebaseGlue, PathNeedsACacheBuffer) {
  FakeAccess::men_found = 5;
  set_path("/tables;/more,/third");
  EXPECT_EQ(FakeAccess::init_paths, (std::vector<std::string>{"/tables;/more,/third"}));
  EXPECT_EQ(settings.tb_max_men, 0);  // registered, but no buffer yet
  EXPECT_TRUE(FakeAccess::caches.empty());

  ASSERT_TRUE(init_tb_cache());
  ASSERT_NE(settings.tb_cache_buffer, nullptr);
  EXPECT_EQ(settings.tb_cache_bytes, 1u << 20);
  set_path("/tables");
  EXPECT_EQ(settings.tb_max_men, 5);
  ASSERT_EQ(FakeAccess::caches.size(), 2u);  // start-up, then the path
  EXPECT_EQ(FakeAccess::caches[1], std::make_pair(settings.tb_cache_buffer, 1u << 20));

  // A later cache keeps the tables; a path that finds none hands nothing over.
  ASSERT_TRUE(set_tb_cache_size(4));
  EXPECT_EQ(settings.tb_max_men, 5);
  EXPECT_EQ(FakeAccess::caches.back(), std::make_pair(settings.tb_cache_buffer, 4u << 20));
  FakeAccess::men_found = 0;
  const std::size_t handed = FakeAccess::caches.size();
  set_path("");
  EXPECT_EQ(settings.tb_max_men, 0);
  EXPECT_EQ(FakeAccess::caches.size(), handed);
}

TEST_F(TablebaseGlue, CacheSizes) {
  ASSERT_TRUE(init_tb_cache());
  struct Case {
    std::int32_t megabytes;
    bool taken;
    std::uint32_t bytes;
  };
  // Negative changes nothing; above the advertised 256 counts as 256 (not
  // a wrapped shift); 0 turns the cache off.
  for (const Case c :
       {Case{-1, false, 1u << 20}, Case{-2147483647 - 1, false, 1u << 20}, Case{2, true, 2u << 20},
        Case{4096, true, 256u << 20}, Case{300, true, 256u << 20}, Case{1, true, 1u << 20}, Case{0, true, 0}}) {
    SCOPED_TRACE(c.megabytes);
    const std::size_t handed = FakeAccess::caches.size();
    void* const before = settings.tb_cache_buffer;
    EXPECT_EQ(set_tb_cache_size(c.megabytes), c.taken);
    EXPECT_EQ(settings.tb_cache_bytes, c.bytes);
    if (!c.taken) {
      EXPECT_EQ(settings.tb_cache_buffer, before);
      EXPECT_EQ(FakeAccess::caches.size(), handed);
      continue;
    }
    ASSERT_EQ(FakeAccess::caches.size(), handed + 1);
    EXPECT_EQ(FakeAccess::caches.back(), std::make_pair(settings.tb_cache_buffer, c.bytes));
    // The new block exists before the old one goes, so they differ.
    if (c.bytes != 0) {
      EXPECT_NE(settings.tb_cache_buffer, before);
    }
  }
  EXPECT_EQ(settings.tb_cache_buffer, nullptr);
}

#if !defined(__SANITIZE_ADDRESS__)
// Bytes of address space the process holds now.
std::size_t address_space_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A cache that cannot be allocated leaves the old one in place and says so
// in one line. Run in a child whose address space is capped.
TEST_F(TablebaseGlue, FailedAllocationKeepsTheOldCache) {
  ASSERT_TRUE(init_tb_cache());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit cap{address_space_bytes() + (64u << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(10);
    void* const old = settings.tb_cache_buffer;
    const std::size_t handed = FakeAccess::caches.size();
    int code = 0;
    {
      OutputCapture out;
      if (set_tb_cache_size(256)) code |= 1;
      if (settings.tb_cache_buffer != old || settings.tb_cache_bytes != (1u << 20)) code |= 2;
      if (FakeAccess::caches.size() != handed) code |= 4;
      if (out.writes().size() != 1 || out.writes()[0].rfind("info string ", 0) != 0 || out.writes()[0].back() != '\n')
        code |= 8;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success; 2: old cache lost; 4: handed over; 8: not one info line";
}
#endif

// Through the search's hook as main installs it: the instances that probe
// reach the access code; the castling and mixed instances never do, even
// with every material in the tables and every depth probing.
TEST_F(TablebaseGlue, CastlingAndMixedNeverProbe) {
  struct Case {
    MaterialClass instance;
    const char* fen;
    bool probes;
  };
  const Case cases[] = {
      {MATERIAL_CLASS_GENERAL, "4k3/8/8/8/8/8/8/RNB1K3 w - -", true},
      {MATERIAL_CLASS_ROOKS, "4k3/8/8/8/8/8/8/R3K3 w - -", true},
      {MATERIAL_CLASS_MIXED, "4k3/8/8/8/8/8/8/RNB1K3 w - -", false},
      {MATERIAL_CLASS_CASTLING, "r3k3/8/8/8/8/8/8/4K2R w Kq -", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(material_class_name(c.instance));
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      test::SearchHarness<M> h(c.fen);
      FakeAccess::reset();
      FakeAccess::table_id = 1;
      FakeAccess::value = TB_VALUE_UNKNOWN;  // asked, never answered: the search runs on
      tablebase_access = FakeAccess::calls();
      tablebase_probe_hook = probe_tablebase;
      settings.tb_probe_depth = TB_USAGE_FREQUENTLY;
      search_request.tb_men_usable = 32;
      search_fixed_depth<M>(8);
      EXPECT_EQ(!FakeAccess::finds.empty(), c.probes) << FakeAccess::finds.size() << " probes";
      install_default_tablebase_probe();
    });
  }
  search_request = SearchRequest{};
}

// The engine's own layer: no path finds a table, nothing is probed and
// nothing is written.
TEST(NoTablebaseAccess, FindsNoTables) {
  tablebase_access = no_tablebase_access();
  settings = Settings{};
  OutputCapture out;
  ASSERT_TRUE(init_tb_cache());
  for (const char* path : {"", "/", "/tmp", "/usr;/tmp,/nonexistent", "C:\\tb"}) {
    std::strcpy(settings.tb_path, path);
    set_tb_path();
    EXPECT_EQ(settings.tb_max_men, 0) << path;
  }
  set_position_fen("4k3/8/8/8/8/8/8/4KR2 w - -");
  std::int32_t score = 555;
  EXPECT_FALSE(probe_tablebase(&score, WHITE));
  EXPECT_FALSE(probe_tablebase(&score, BLACK));
  EXPECT_EQ(score, 555);
  EXPECT_EQ(tablebase_access.tb_set_cache(nullptr, 31), 0);
  EXPECT_EQ(tablebase_access.tb_set_cache(settings.tb_cache_buffer, 32), 1);
  EXPECT_TRUE(out.writes().empty());
  set_tb_cache_size(0);
  settings = Settings{};
  set_position_fen(START_POSITION_FEN);
}

}  // namespace
