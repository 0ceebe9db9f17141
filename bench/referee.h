// The referee's board: the rules of a game played between two programs.
// Legality comes from the engine's own general-instance move generation
// (the one the move-path counts prove); on top of it the board knows the
// game-end rules, move counters, repetitions and move notation.
//
// The engine keeps one global position, so every board loads its own state
// into it under one lock: boards of games played on different threads never
// see each other's position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace referee {

struct LegalMove {
  std::string text;  // coordinate text: "e2e4", "e1g1", "e7e8q"
  Move word;         // the engine's move word (a bishop promotion carries the queen's)
  bool bishop_promotion;
  bool irreversible;  // a capture or a pawn move: resets the fifty-move count
};

enum class GameEnd { NONE, CHECKMATE, STALEMATE, FIFTY_MOVES, THREEFOLD, INSUFFICIENT_MATERIAL };
const char* game_end_text(GameEnd end);

class Board {
 public:
  Board();  // the start position

  // Sets the board up from FEN text (four fields, or six with the move
  // counters). False, leaving the board as it was, when the text is not a
  // legal position.
  bool set_fen(std::string_view fen);

  // Six-field FEN of the current position.
  std::string fen() const;
  Colour side_to_move() const { return side_; }
  int halfmove_clock() const { return rule50_; }
  int fullmove_number() const { return fullmove_; }
  bool in_check() const { return in_check_; }
  // Every legal move (bishop promotions included).
  const std::vector<LegalMove>& legal_moves() const { return moves_; }
  // The legal move written as text, or nullptr when there is none.
  const LegalMove* find(std::string_view text) const;
  // Plays a legal move; false, changing nothing, for any other text.
  bool play(std::string_view text);
  GameEnd game_end() const;
  bool insufficient_material() const;
  // How often the current position has stood on the board, itself included
  // (same men on the same squares, same side to move, same castling rights
  // and the same en-passant capture actually playable).
  int repetitions() const;
  // Standard algebraic notation of a legal move ("Nbd7", "exd6", "O-O",
  // "e8=Q+", "Qh7#"); empty for a move that is not legal.
  std::string san(std::string_view text) const;

 private:
  void analyse();

  std::string fen4_;     // placement, side, rights, en passant, as the engine writes them
  PieceCode board_[64];  // mailbox copy, for notation and material
  Colour side_ = WHITE;
  int rule50_ = 0;
  int fullmove_ = 1;
  bool in_check_ = false;
  std::vector<LegalMove> moves_;
  // Identities of the positions since the last irreversible move, the
  // current one last.
  std::vector<std::string> identities_;
};

// The board after the moves from fen; false at the first move that is not
// legal (board then holds the position before it).
bool play_line(Board& board, std::string_view fen, const std::vector<std::string>& moves);

}  // namespace referee
