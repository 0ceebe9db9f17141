#include "position/legal_moves.h"

#include "position/perft.h"
#include "position/position_check.h"
#include "position/protocol_move.h"

int generate_legal_moves(Move (&moves)[LEGAL_MOVES_MAX]) {
  // The White make-move counts what it plays; these moves are no search's,
  // so the counters are put back as they were.
  const std::int32_t countdown = node_countdown;
  const std::uint64_t blocks = node_blocks;
  int count = 0;
  perft_divide(MATERIAL_CLASS_GENERAL, 1, [&](Move m, std::uint64_t) { moves[count++] = m; });
  node_countdown = countdown;
  node_blocks = blocks;
  moves[count] = MOVE_NONE;
  return count;
}

namespace {
// The from- and to-squares sit in the same bits of both move words.
constexpr std::uint32_t SQUARE_BITS = 0xFFF;
}  // namespace

bool input_move_is_legal(InputMove move) {
  if (!position_is_valid()) return false;
  Move moves[LEGAL_MOVES_MAX];
  generate_legal_moves(moves);
  const bool promotion = (move & INPUT_PROMOTION_MASK) != 0;
  for (const Move* m = moves; *m != MOVE_NONE; ++m) {
    if ((*m & SQUARE_BITS) == (move & SQUARE_BITS) && ((*m & MOVE_PROMOTION_MASK) != 0) == promotion) return true;
  }
  return false;
}
