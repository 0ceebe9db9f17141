/*
 * Turns FEN text into the global position and back. Reading clears g_position, fills board, side
 * to move, castling rights and en passant square in text order through one cursor, and leaves the
 * remaining fields to init_position_from_board, which therefore has to run last. Writing walks the
 * board from rank 8 down and emits the same four fields.
 */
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
        // A digit can carry file past 8, as 7 followed by 8 gives 15; that just ends the rank,
        // since board is written only while file is below 8.
        file += c - '0';
      } else {
        // An unknown character still uses up one file, as an empty square. The 128 test keeps
        // bytes above ASCII from indexing past the table.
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
  // Each letter is tested once, in the order KQkq, so an absent one is passed over: kq fails the
  // first two tests and sets both Black rights.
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
      // Flipping bit 3 moves one rank: e3 (20) gives e4 (28), e6 (44) gives e5 (36).
      const Square pushed = s ^ 8;  // the pawn that made the double step
      const PieceCode own_pawn = make_piece(PAWN, side_to_move);
      const PieceCode enemy_pawn = make_piece(PAWN, opposite(side_to_move));
      // Without the file tests, an a- or h-file square would find its neighbour on the opposite
      // edge of an adjacent rank.
      const bool beside = (file_of(s) > 0 && pos.board[pushed - 1] == own_pawn) ||
                          (file_of(s) < 7 && pos.board[pushed + 1] == own_pawn);
      if (pos.board[s] == EMPTY && pos.board[pushed] == enemy_pawn && beside)
        pos.ep_square = static_cast<std::uint32_t>(s);
    }
  }

  init_position_from_board(pos);
}

std::string position_to_fen() {
  // Indexed by piece code; the dots fill codes 0 and 1, which are no men.
  static constexpr char LETTERS[] = "..PpNnBbRrQqKk";
  const Position& pos = g_position;
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int gap = 0;
    for (int file = 0; file < 8; ++file) {
      const PieceCode c = pos.board[make_square(file, rank)];
      if (c < WHITE_PAWN || c > BLACK_KING) {
        ++gap;
        continue;
      }
      if (gap) fen += static_cast<char>('0' + gap), gap = 0;
      fen += LETTERS[c];
    }
    if (gap) fen += static_cast<char>('0' + gap);
    if (rank) fen += '/';
  }
  fen += side_to_move == WHITE ? " w " : " b ";
  const std::size_t rights = fen.size();
  if (pos.castling & CASTLE_WHITE_SHORT) fen += 'K';
  if (pos.castling & CASTLE_WHITE_LONG) fen += 'Q';
  if (pos.castling & CASTLE_BLACK_SHORT) fen += 'k';
  if (pos.castling & CASTLE_BLACK_LONG) fen += 'q';
  if (fen.size() == rights) fen += '-';
  if (pos.ep_square) {
    fen += ' ';
    fen += static_cast<char>('a' + file_of(static_cast<Square>(pos.ep_square)));
    fen += static_cast<char>('1' + rank_of(static_cast<Square>(pos.ep_square)));
  } else {
    fen += " -";
  }
  return fen;
}
