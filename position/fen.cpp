#include "position/fen.h"

#include <array>
#include <cstring>

#include "position/position.h"

namespace {

constexpr std::array<PieceCode, 128> fen_piece_codes = [] {
  std::array<PieceCode, 128> t{};
  t['P'] = WHITE_PAWN, t['N'] = WHITE_KNIGHT, t['B'] = WHITE_BISHOP;
  t['R'] = WHITE_ROOK, t['Q'] = WHITE_QUEEN, t['K'] = WHITE_KING;
  t['p'] = BLACK_PAWN, t['n'] = BLACK_KNIGHT, t['b'] = BLACK_BISHOP;
  t['r'] = BLACK_ROOK, t['q'] = BLACK_QUEEN, t['k'] = BLACK_KING;
  return t;
}();

// A cursor that yields '\0' for ever once the text has ended, so that every
// field beyond the end reads as absent.
struct Reader {
  const char* p;
  char peek() const { return *p; }
  void skip() {
    if (*p) ++p;
  }
};

}  // namespace

void set_position_fen(const char* text) {
  Position& pos = g_position;
  std::memset(&pos, 0, sizeof pos);
  side_to_move = WHITE;
  Reader in{text};

  // Placement, rank 8 down to rank 1; a rank ends once its file counter
  // reaches 8, and one further character (the separator) is skipped unread.
  for (int rank = 7; rank >= 0 && in.peek(); --rank) {
    int file = 0;
    while (file < 8 && in.peek()) {
      const unsigned char c = static_cast<unsigned char>(in.peek());
      in.skip();
      if (c >= '1' && c <= '8') {
        file += c - '0';
      } else {
        pos.board[make_square(file, rank)] = c < 128 ? fen_piece_codes[c] : EMPTY;
        ++file;
      }
    }
    in.skip();
  }

  if (in.peek() == 'b') side_to_move = BLACK;
  in.skip();
  in.skip();

  if (in.peek() == '-') in.skip();
  constexpr struct {
    char letter;
    std::uint32_t right;
  } RIGHTS[] = {
      {'K', CASTLE_WHITE_SHORT}, {'Q', CASTLE_WHITE_LONG}, {'k', CASTLE_BLACK_SHORT}, {'q', CASTLE_BLACK_LONG}};
  for (const auto& r : RIGHTS)
    if (in.peek() == r.letter) {
      pos.castling |= r.right;
      in.skip();
    }
  in.skip();

  const char file_char = in.peek();
  if (file_char >= 'a' && file_char <= 'h') {
    in.skip();
    const char rank_char = in.peek();
    if (rank_char >= '1' && rank_char <= '8') {
      const Square s = (file_char - 'a') + 8 * (rank_char - '1');
      const Square pushed = s ^ 8;  // the pawn that made the double step
      const PieceCode own_pawn = make_piece(PAWN, side_to_move);
      const PieceCode enemy_pawn = make_piece(PAWN, opposite(side_to_move));
      const bool beside = (file_of(s) > 0 && pos.board[pushed - 1] == own_pawn) ||
                          (file_of(s) < 7 && pos.board[pushed + 1] == own_pawn);
      if (pos.board[s] == EMPTY && pos.board[pushed] == enemy_pawn && beside)
        pos.ep_square = static_cast<std::uint32_t>(s);
    }
  }

  init_position_from_board(pos);
}
