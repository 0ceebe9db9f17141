// What the root-search tests share: a position set up as the position
// command does (line saved), the search state as go leaves it, a clock
// and a poll the test drives, and table entries planted by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_records.h"
#include "position/node_hook.h"
#include "position/position.h"
#include "position/position_command.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "search_harness.h"
#include "test_support.h"

namespace test {

// The clock and the poll of a search under test.
struct FakeEngine {
  static inline std::uint32_t now = 0;
  // The clock moves on by this much at each reading, so that a search
  // "takes time" without waiting.
  static inline std::uint32_t step = 0;
  static inline int polls = 0;
  static inline void (*on_poll)() = nullptr;
  // Whether the poll being served is the one at the end of a node block
  // (the make-move counts the block before it polls) rather than the root
  // search's poll after an iteration.
  static inline bool node_block_poll = false;
  static inline std::uint64_t blocks_seen = 1;
  static std::uint32_t tick() { return now += step; }
  static void poll() {
    node_block_poll = node_blocks != blocks_seen;
    blocks_seen = node_blocks;
    ++polls;
    if (on_poll != nullptr) on_poll();
  }
  static void sleep(std::uint32_t) {}
  static void install(std::uint32_t start = 100000, std::uint32_t ms_per_reading = 0) {
    now = start;
    step = ms_per_reading;
    polls = 0;
    on_poll = nullptr;
    blocks_seen = 1;
    engine_hooks = {poll, tick, sleep};
  }
};

// The state a go leaves for the root search of the position line: a new
// game (table, pawn hash, history), the search state reset, no limits,
// default options, the fake clock at start and the line set up and saved.
inline void prepare_root_test(std::string_view position_line, std::uint32_t start_ms = 100000) {
  reset_search_state_for_test<MATERIAL_CLASS_GENERAL>();
  for_each_material_class([]<MaterialClass M>() { reset_history_table<M>(); });
  FakeEngine::install(start_ms);
  search_request = SearchRequest{};
  reset_search_state();
  position_command(position_line);
  search_start_time = start_ms;
}

inline void finish_root_test() {
  install_default_engine_hooks();
  settings = Settings{};
  search_request = SearchRequest{};
  reset_search_state();
}

// Plants a table entry for the position with key: slot i of its bucket gets
// the key's check word, the move and its move depth.
inline void plant_move(std::uint64_t key, int slot, Move move, std::uint8_t move_depth) {
  TtEntry& e = tt_bucket(key)[slot];
  e = TtEntry{};
  e.check = static_cast<std::uint32_t>(key >> 32);
  e.move = static_cast<std::uint16_t>(move);
  e.move_depth = move_depth;
}

// The key of the position after the given protocol moves from the current
// one (played and taken back with the general instance).
inline std::uint64_t key_after(const std::vector<std::string>& moves) {
  std::vector<Move> played;
  std::vector<UndoRecord> undo(moves.size());
  Colour side = side_to_move;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move m = engine_move_from_text(moves[i], MATERIAL_CLASS_GENERAL);
    make_for<MATERIAL_CLASS_GENERAL>(side, m, undo[i]);
    played.push_back(m);
    side = opposite(side);
  }
  const std::uint64_t key = g_position.key;
  for (std::size_t i = played.size(); i-- > 0;) {
    side = opposite(side);
    unmake_for<MATERIAL_CLASS_GENERAL>(side, played[i], undo[i]);
  }
  return key;
}

// Replaces every run of digits in text by "N", so that lines compare by
// their shape.
inline std::string shape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      out += 'N';
      while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace test
