// Calls any search node directly: sets a position up as a fresh search
// would find it, places the node on a chosen ply, and checks after each call
// that the node left the position exactly as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine_records.h"
#include "core/instance_rules.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "position/fen.h"
#include "position/history.h"
#include "position/node_hook.h"
#include "position/perft.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "position/position_check.h"
#include "position/position_command.h"
#include "search/interior_search.h"
#include "search/qsearch.h"
#include "search/search_state.h"
#include "search/tablebase_hook.h"
#include "search/tt.h"
#include "test_support.h"

namespace test {

// The table the harness searches with: small, so that clearing it per test
// costs nothing.
inline constexpr std::uint32_t HARNESS_TT_MB = 2;

// The shared state of the search as a new search starts it: table and pawn
// hash empty, the instance's history at rest, the stack zeroed, the lazy
// window at +-500, the node counters fresh, no limits and no stop.
template <MaterialClass M>
void reset_search_state_for_test() {
  if (tt_table == nullptr || tt_entry_count != tt_geometry(HARNESS_TT_MB).count) {
    if (!tt_alloc(HARNESS_TT_MB)) ADD_FAILURE() << "no room for the harness's table";
  }
  reset_search_state_for_new_game<M>();
  install_default_engine_hooks();
  install_default_tablebase_probe();
  settings = Settings{};
  search_start_time = engine_hooks.tick_ms();
}

template <MaterialClass M>
class SearchHarness {
 public:
  // text: a FEN, or a whole `position` line. The node sits on ply (record
  // ply + 1), which must leave room for at least that record.
  explicit SearchHarness(std::string_view text, int ply = 0) : ply_(ply) {
    reset_search_state_for_test<M>();
    if (text.starts_with("position"))
      set_position_from_command(text);
    else
      set_position_fen(std::string(text).c_str());
    if (!position_is_valid()) ADD_FAILURE() << "not a valid position: " << text;
    if (!instance_accepts_position(M)) ADD_FAILURE() << material_class_name(M) << " cannot run " << text;
    search_stack[0] = PlyRecord{};  // the validity test used it
    side_ = side_to_move;
    evaluate_node<M>(side_, record());
    if (side_ == BLACK) record().static_eval = -record().static_eval;
    saved_ = g_position;
  }

  int ply() const { return ply_; }
  Colour side() const { return side_; }
  PlyRecord& record() { return search_stack[ply_ + 1]; }

  // Changes the reversible count of the set-up position (the FEN's is not
  // read).
  void set_rule50(std::uint32_t rule50) {
    g_position.rule50 = rule50;
    saved_ = g_position;
  }

  // Runs node.template operator()<M, side>(record()) for the side to move
  // and checks that the position is restored.
  template <typename Node>
  int call(Node node) {
    const int result =
        side_ == WHITE ? node.template operator()<M, WHITE>(record()) : node.template operator()<M, BLACK>(record());
    EXPECT_TRUE(same_position(g_position, saved_)) << "the node did not restore the position";
    return result;
  }

  int qsearch(int alpha, int beta, int qdepth) {
    return call([&]<MaterialClass I, Colour Us>(PlyRecord& rec) { return ::qsearch<I, Us>(alpha, beta, qdepth, rec); });
  }
  int qsearch_in_check(int alpha, int beta, int qdepth) {
    return call([&]<MaterialClass I, Colour Us>(PlyRecord& rec) {
      return ::qsearch_in_check<I, Us>(alpha, beta, qdepth, rec);
    });
  }

  int search_pv(int alpha, int beta, int depth, bool in_check) {
    return call([&]<MaterialClass I, Colour Us>(PlyRecord& rec) {
      return ::search_pv<I, Us>(alpha, beta, depth, in_check, rec);
    });
  }
  int search_zw(int beta, int depth, std::uint32_t flags = 0) {
    return call(
        [&]<MaterialClass I, Colour Us>(PlyRecord& rec) { return ::search_zw<I, Us>(beta, depth, rec, flags); });
  }
  int search_zw_in_check(int beta, int depth, std::uint32_t flags = 0) {
    return call([&]<MaterialClass I, Colour Us>(PlyRecord& rec) {
      return ::search_zw_in_check<I, Us>(beta, depth, rec, flags);
    });
  }
  int search_zw_shallow(int beta, int depth, std::uint32_t flags = 0) {
    return call([&]<MaterialClass I, Colour Us>(PlyRecord& rec) {
      return ::search_zw_shallow<I, Us>(beta, depth, rec, flags);
    });
  }
  int search_zw_shallow_in_check(int beta, int depth, std::uint32_t flags = 0) {
    return call([&]<MaterialClass I, Colour Us>(PlyRecord& rec) {
      return ::search_zw_shallow_in_check<I, Us>(beta, depth, rec, flags);
    });
  }

  // The table entry of the set-up position, if any.
  const TtEntry* entry() const { return tt_find(saved_.key); }

  // The engine's word for a move of the set-up position ("e2e4", "a7a8q").
  Move move(const char* text) const { return engine_move_from_text(text, M); }

  // Runs f() with move made on the board (the node hook kept quiet), then
  // takes it back: for stores into, and reads of, a child's table entry.
  template <typename F>
  void at_child(Move m, F f) {
    UndoRecord undo;
    make_for<M>(side_, m, undo);
    f();
    unmake_for<M>(side_, m, undo);
  }
  const TtEntry* child_entry(Move m) {
    const TtEntry* e = nullptr;
    at_child(m, [&] { e = tt_find(g_position.key); });
    return e;
  }
  // The static evaluation of the child after m, from the child's side to
  // move's view, as a node sets it up.
  int child_eval(Move m) {
    int eval = 0;
    at_child(m, [&] {
      PlyRecord scratch{};
      evaluate_node<M>(opposite(side_), scratch);
      eval = side_ == WHITE ? -scratch.static_eval : scratch.static_eval;
    });
    return eval;
  }

 private:
  int ply_;
  Colour side_ = WHITE;
  Position saved_{};
};

}  // namespace test
