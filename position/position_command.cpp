#include "position/position_command.h"

#include <algorithm>
#include <cstring>

#include "core/engine_records.h"
#include "core/protocol_output.h"
#include "position/fen.h"
#include "position/legal_moves.h"
#include "position/position.h"

namespace {

// A line ends at its terminating zero: the stored copy is re-run as a C
// string after an aborted search, so nothing past a zero byte may count.
std::string_view up_to_terminator(std::string_view line) { return line.substr(0, line.find('\0')); }

// The most of a move text an "info string" repeats back.
constexpr std::size_t MOVE_TEXT_SHOWN = 16;

bool square_from_text(char file, char rank, Square& s) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
  s = (file - 'a') + 8 * (rank - '1');
  return true;
}

}  // namespace

InputMove parse_move_text(std::string_view text) {
  Square from, to;
  if (text.size() < 4 || !square_from_text(text[0], text[1], from) || !square_from_text(text[2], text[3], to))
    return INPUT_MOVE_UNREADABLE;
  InputMove move = static_cast<InputMove>(to) | static_cast<InputMove>(from) << 6;
  if (text.size() >= 5) {
    switch (text[4]) {
      case 'q': move |= INPUT_PROMOTE_QUEEN; break;
      case 'r': move |= INPUT_PROMOTE_ROOK; break;
      case 'b': move |= INPUT_PROMOTE_BISHOP; break;
      case 'n': move |= INPUT_PROMOTE_KNIGHT; break;
      default: break;
    }
  }
  const PieceCode man = g_position.board[from];
  if (type_of(man) == PAWN && g_position.ep_square != 0 && static_cast<Square>(g_position.ep_square) == to)
    move |= INPUT_EN_PASSANT;
  if (type_of(man) == KING && (to - from == 2 || from - to == 2)) move |= INPUT_CASTLING;
  return move;
}

std::size_t set_position_from_command(std::string_view line) {
  line = up_to_terminator(line);
  const std::size_t f = line.find("fen");
  const std::size_t m = line.find("moves");
  set_position_fen(START_POSITION_FEN);

  if (f != std::string_view::npos) {
    // The FEN text starts after "fen" and one blank and ends just before
    // "moves" when that follows it.
    const std::size_t start = std::min(f + 4, line.size());
    std::size_t end = line.size();
    if (m != std::string_view::npos && m > f) end = std::max(start, m == 0 ? 0 : m - 1);
    // A fixed buffer: this also runs when an aborted search restores the
    // board, and nothing may allocate there.
    char fen[INPUT_LINE_SIZE];
    const std::size_t length = std::min(end - start, sizeof fen - 1);
    std::memcpy(fen, line.data() + start, length);
    fen[length] = '\0';
    set_position_fen(fen);
  }

  std::size_t not_played = std::string_view::npos;
  if (m != std::string_view::npos) {
    std::size_t p = m + 6;
    // Moves come in steps of five characters with any blanks between them.
    while (p < line.size() && line[p] == ' ') ++p;
    while (p < line.size()) {
      InputMove move = parse_move_text(line.substr(p));
      if (move == INPUT_MOVE_UNREADABLE) {
        not_played = p;
        break;
      }
      // Only a pawn promotes: on any other man the letter means nothing,
      // and the move stands without it.
      if (type_of(g_position.board[(move >> 6) & 63]) != PAWN) move &= ~INPUT_PROMOTION_MASK;
      // A move the game cannot have had (an illegal one, or any move in a
      // position that is not valid) ends the list like unreadable text: the
      // engine must not search a position that is not the controller's.
      init_position_from_board(g_position);
      if (!input_move_is_legal(move) || !apply_position_move(move)) {
        not_played = p;
        break;
      }
      if (p + 4 >= line.size()) break;
      p += 5;
      while (p < line.size() && line[p] == ' ') ++p;
    }
  }

  init_position_from_board(g_position);
  return not_played;
}

void position_command(std::string_view line) {
  line = up_to_terminator(line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.size() >= 5 && line.substr(line.size() - 5) == "moves") line.remove_suffix(line.size() >= 6 ? 6 : 5);
  line = line.substr(0, std::min<std::size_t>(line.size(), INPUT_LINE_SIZE - 1));
  std::memcpy(protocol_state.position_line, line.data(), line.size());
  protocol_state.position_line[line.size()] = '\0';
  const std::size_t not_played = set_position_from_command(line);
  if (not_played != std::string_view::npos) {
    // The controller believes every move was played: tell it where the
    // engine's board stopped. The move text is named up to its blank, short
    // and printable, whatever the line held there.
    char text[MOVE_TEXT_SHOWN + 1];
    std::size_t n = 0;
    for (std::size_t i = not_played; i < line.size() && line[i] != ' ' && n < MOVE_TEXT_SHOWN; ++i)
      text[n++] = line[i] > ' ' && line[i] < 0x7F ? line[i] : '?';
    text[n] = '\0';
    send_line("info string position: move %s cannot be played; the moves before it stand\n", text);
  }
}
