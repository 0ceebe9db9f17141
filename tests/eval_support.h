// Helpers shared by the evaluation tests: set-up, colour mirroring, material
// entry overrides and the test data files.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/instance_rules.h"
#include "eval/evaluate.h"
#include "eval/material_table.h"
#include "eval/pawns.h"
#include "position/fen.h"
#include "position/instance_men.h"
#include "position/position.h"
#include "eval/evaluate.h"
#include "test_support.h"

namespace eval_test {

inline Bitboard bits(std::initializer_list<Square> squares) {
  Bitboard b = 0;
  for (Square s : squares) b |= square_bit(s);
  return b;
}

// The board turned upside down: rank r becomes rank 7 - r.
inline Bitboard flip(Bitboard b) { return __builtin_bswap64(b); }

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

// Sets up the colour mirror of src: board flipped, colours exchanged, rights
// and en-passant square mirrored, the other side to move.
inline void set_mirrored(const Position& src, Colour src_side) {
  Position& p = g_position;
  std::memset(&p, 0, sizeof p);
  for (Square s = 0; s < 64; ++s)
    if (src.board[s] != EMPTY) p.board[s ^ 56] = src.board[s] ^ 1;
  p.castling = ((src.castling & 3) << 2) | ((src.castling >> 2) & 3);
  p.ep_square = src.ep_square != 0 ? src.ep_square ^ 56 : 0;
  init_position_from_board(p);
  side_to_move = opposite(src_side);
}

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

// The instance of the colour-mirrored class: the two classes of bishops
// against knights exchange, every other class is its own mirror.
inline MaterialClass mirror_instance(MaterialClass m) {
  if (m == MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS) return MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS;
  if (m == MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS) return MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS;
  return m;
}

inline std::vector<MaterialClass> all_instances() {
  std::vector<MaterialClass> v;
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) v.push_back(static_cast<MaterialClass>(m));
  return v;
}

// The shared data files, read by the common test helpers.
using PerftLine = test::PerftCase;
using GameLine = test::GameRecord;
inline std::vector<PerftLine> read_perft_lines() { return test::load_perft_cases(); }
inline std::vector<GameLine> read_games() { return test::load_games(); }

}  // namespace eval_test
