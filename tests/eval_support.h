// Helpers shared by the evaluation tests: the fixture, set-up, material entry
// overrides and the comparison of attack sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/instance_rules.h"
#include "eval/evaluate.h"
#include "eval/material_table.h"
#include "eval/pawns.h"
#include "position/fen.h"
#include "position/instance_men.h"
#include "position/position.h"
#include "test_support.h"

namespace eval_test {

using namespace test;

// Every test of the evaluation starts from the same engine state: the
// material table filled (by the test environment), the pawn hash empty, the
// default lazy window.
class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_pawn_hash_table();
    lazy_eval_low = -500;
    lazy_eval_high = 500;
  }
  void TearDown() override {
    lazy_eval_low = -500;
    lazy_eval_high = 500;
  }
};

inline void setup(const std::string& fen) { set_position_fen(fen.c_str()); }

// Replaces the material entry of the current position for one scope.
class MaterialOverride {
 public:
  MaterialOverride(std::int32_t score, std::uint32_t flags)
      : index_(g_position.material_index & MATERIAL_INDEX_MASK), saved_(material_table[index_]) {
    material_table[index_] = {score, flags};
  }
  // Keeps the table's score and changes only the flags.
  static MaterialOverride flags(std::uint32_t flags) {
    return MaterialOverride(material_entry(g_position.material_index).score, flags);
  }
  ~MaterialOverride() { material_table[index_] = saved_; }
  MaterialOverride(const MaterialOverride&) = delete;

 private:
  std::uint32_t index_;
  MaterialEntry saved_;
};

inline std::uint32_t current_flags() { return material_entry(g_position.material_index).flags; }

// Whether the material index names the material on the board: at most one
// queen, two rooks, two bishops, two knights and eight pawns a side. Beyond
// that the index aliases another material (a promoted second queen reads
// some other entry), and the colour mirror may read an unrelated one.
inline bool material_index_is_exact() {
  for (Colour c : {WHITE, BLACK}) {
    auto count = [c](PieceType t) { return popcount(g_position.pieces[make_piece(t, c)]); };
    if (count(QUEEN) > 1 || count(ROOK) > 2 || count(BISHOP) > 2 || count(KNIGHT) > 2 || count(PAWN) > 8) return false;
  }
  return true;
}

inline std::vector<MaterialClass> all_instances() {
  std::vector<MaterialClass> v;
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) v.push_back(static_cast<MaterialClass>(m));
  return v;
}

// Whether two records hold the same four attack and threat sets.
inline bool sets_equal(const PlyRecord& a, const PlyRecord& b) {
  return a.attacked_by_white == b.attacked_by_white && a.attacked_by_black == b.attacked_by_black &&
         a.threatened_white == b.threatened_white && a.threatened_black == b.threatened_black;
}

}  // namespace eval_test
