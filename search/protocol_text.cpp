/*
 * Turns search state into display values: a move's text, a score as White's expected result, and a
 * scaled-down node count.
 */
#include "search/protocol_text.h"

#include <algorithm>

#include "position/move_text.h"
#include "position/node_hook.h"
#include "position/position.h"

const char* move_to_text_currmove(Move move) {
  static char text[6];
  if (move == MOVE_NULL) return "null";
  move_to_text(move, text);
  return text;
}

std::int32_t win_per_mille(std::int32_t cp) {
  // The curve is steep near an even score and flattens out: a grows with
  // the square of the score beyond 80.
  std::int64_t a = cp < 0 ? -static_cast<std::int64_t>(cp) : cp;
  // Joins the linear part without a jump, as 80 * 80 / 80 = 80; cp 100 gives a = 125 and r = 789.
  if (a > 80) a = a * a / 80;
  std::int64_t r;
  if (a < 151)
    r = 500 + a * 350 / 151;
  else if (a < 189)
    r = 850 + (a - 151) * 50 / 38;
  else if (a < 241)
    r = 900 + (a - 189) * 50 / 52;
  else
    r = 950 + (a - 241) * 50 / 700;
  r = std::min<std::int64_t>(r, 1000);
  // Until here r belongs to the better side, so it is mirrored when that side is Black.
  if ((cp < 0) != (side_to_move == BLACK)) r = 1000 - r;
  return static_cast<std::int32_t>(r);
}

std::uint64_t reported_node_count() {
  // Widening the signed countdown first makes a negative value add to the total.
  const std::uint64_t counted =
      node_blocks * static_cast<std::uint64_t>(NODE_BLOCK) - static_cast<std::uint64_t>(std::int64_t{node_countdown});
  return static_cast<std::uint64_t>(static_cast<double>(counted) * (1.0 / NODE_DISPLAY_DIVISOR));
}
