#include <gtest/gtest.h>

#include "move_oracles.h"
#include "tables/attacks.h"

using namespace oracle;

namespace {

// Move-path counts of the brute-force enumerator with make and unmake. The
// castling and mixed instances promote to a knight only when the new knight
// attacks the enemy king, as their generators do.
template <MaterialClass M, Colour Us>
long count_paths(int depth) {
  PlyRecord ply{};
  compute_attack_maps<M>(ply);
  long n = 0;
  for (Move m : reference_moves<M, Us>(ply)) {
    if constexpr (M == MATERIAL_CLASS_CASTLING || M == MATERIAL_CLASS_MIXED) {
      const Square k = lsb(g_position.pieces[make_piece(KING, opposite(Us))]);
      if ((m & MOVE_PROMOTION_MASK) == MOVE_PROMOTE_KNIGHT && !(knight_attacks[move_to(m)] & square_bit(k))) continue;
    }
    UndoRecord undo;
    keep_node_hook_inert();
    make_move<M, Us>(m, undo);
    PlyRecord child{};
    compute_attack_maps<M>(child);
    if (!leaves_king_attacked<Us>(child)) n += depth == 1 ? 1 : count_paths<M, opposite(Us)>(depth - 1);
    unmake_move<M, Us>(m, undo);
  }
  return n;
}

// The enumerator behind the validity and check oracles, checked against the
// shared move-path counts of every instance.
TEST(MoveOracles, EnumeratorMatchesMovePathCounts) {
  int compared = 0;
  for (const test::PerftCase& line : test::load_perft_cases()) {
    ASSERT_NE(line.instance, MATERIAL_CLASS_COUNT) << line.fen;
    for (int depth = 1; depth <= 3 && depth <= static_cast<int>(line.counts.size()); ++depth) {
      set_position_fen(line.fen.c_str());
      const long got = dispatch_material_class(line.instance, [&]<MaterialClass M>() {
        return dispatch_colour(side_to_move, [&]<Colour Us>() { return count_paths<M, Us>(depth); });
      });
      EXPECT_EQ(got, static_cast<long>(line.counts[depth - 1]))
          << material_class_name(line.instance) << " " << line.fen << " depth " << depth;
      ++compared;
    }
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
