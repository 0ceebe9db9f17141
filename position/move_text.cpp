/*
 * Unpacks a move word into coordinate text: the low six bits hold the to-square, the next six the
 * from-square, so 796 (12 * 64 + 28) reads e2e4.
 */
#include "position/move_text.h"

int move_to_text(Move move, char* buf) {
  buf[0] = static_cast<char>('a' + ((move >> 6) & 7));
  buf[1] = static_cast<char>('1' + ((move >> 9) & 7));
  buf[2] = static_cast<char>('a' + (move & 7));
  buf[3] = static_cast<char>('1' + ((move >> 3) & 7));
  int length = 4;
  switch (move & MOVE_PROMOTION_MASK) {
    case MOVE_PROMOTE_QUEEN: buf[length++] = 'q'; break;
    case MOVE_PROMOTE_KNIGHT: buf[length++] = 'n'; break;
    case MOVE_PROMOTE_ROOK: buf[length++] = 'r'; break;
    default: break;
  }
  buf[length] = '\0';
  return length;
}
