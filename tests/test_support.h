// Shared helpers of the test suite: game records, engine moves built from
// protocol text, and field-by-field comparisons of positions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/instance_rules.h"
#include "position/fen.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/node_hook.h"

namespace test {

inline std::string data_path(const char* name) { return std::string(VANTOR_DATA_DIR) + "/" + name; }

struct GameRecord {
  std::string fen;
  std::vector<std::string> moves;
};

// tests/data/games.txt: "FEN ; moves" per line, UCI long algebraic.
inline std::vector<GameRecord> load_games() {
  std::vector<GameRecord> games;
  std::ifstream in(data_path("games.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const auto sep = line.find(';');
    if (line.empty() || line[0] == '#' || sep == std::string::npos) continue;
    GameRecord g;
    g.fen = line.substr(0, sep);
    while (!g.fen.empty() && g.fen.back() == ' ') g.fen.pop_back();
    std::istringstream moves(line.substr(sep + 1));
    for (std::string m; moves >> m;) g.moves.push_back(m);
    games.push_back(std::move(g));
  }
  return games;
}

inline std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// tests/data/perft.txt: "INSTANCE ; FEN ; count at depth 1, 2, ...".
struct PerftCase {
  MaterialClass instance;
  std::string fen;
  std::vector<std::uint64_t> counts;  // by depth, from 1
};

inline std::vector<PerftCase> load_perft_cases() {
  std::vector<PerftCase> cases;
  std::ifstream in(data_path("perft.txt"));
  for (std::string line; std::getline(in, line);) {
    if (trim(line).empty() || line[0] == '#') continue;
    const auto a = line.find(';'), b = line.find(';', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    PerftCase c{material_class_from_name(trim(line.substr(0, a)).c_str()), trim(line.substr(a + 1, b - a - 1)), {}};
    std::istringstream counts(line.substr(b + 1));
    for (std::uint64_t n; counts >> n;) c.counts.push_back(n);
    cases.push_back(std::move(c));
  }
  return cases;
}

// The FEN placement field of 64 square letters, a1 first; any character
// other than a piece letter stands for an empty square.
inline std::string placement_field(const char* letters) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int gap = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = letters[make_square(file, rank)];
      if (!c || !std::strchr("PNBRQKpnbrqk", c)) {
        ++gap;
        continue;
      }
      if (gap) fen += static_cast<char>('0' + gap), gap = 0;
      fen += c;
    }
    if (gap) fen += static_cast<char>('0' + gap);
    if (rank) fen += '/';
  }
  return fen;
}

// The FEN of g_position and side_to_move (no move counters).
inline std::string position_fen() { return position_to_fen(); }

// The engine's move word for a protocol move on the current board, or
// MOVE_NONE when the instance has no word for it (a bishop promotion
// anywhere, a rook promotion outside the general instance).
inline Move engine_move_from_text(std::string_view text, MaterialClass m) {
  const Square from = (text[0] - 'a') + 8 * (text[1] - '1');
  const Square to = (text[2] - 'a') + 8 * (text[3] - '1');
  const PieceCode mover = g_position.board[from];
  Move flags = 0;
  if (type_of(mover) == KING && (to - from == 2 || from - to == 2)) flags = MOVE_CASTLING;
  if (type_of(mover) == PAWN && file_of(from) != file_of(to) && g_position.board[to] == EMPTY)
    flags = MOVE_EN_PASSANT;
  if (text.size() >= 5) {
    switch (text[4]) {
      case 'q': flags = MOVE_PROMOTE_QUEEN; break;
      case 'n': flags = MOVE_PROMOTE_KNIGHT; break;
      case 'r':
        if (!instance_rules(m).rook_promotion) return MOVE_NONE;
        flags = MOVE_PROMOTE_ROOK;
        break;
      default: return MOVE_NONE;
    }
  }
  return make_move_word(from, to, flags);
}

// Every non-pawn, non-king man on the board is a class piece of its colour.
inline bool men_are_of_class(MaterialClass m) {
  for (Colour c : {WHITE, BLACK})
    for (PieceType t = KNIGHT; t <= QUEEN; ++t)
      if (g_position.pieces[make_piece(t, c)] && !(instance_rules(m).class_pieces[c] & piece_type_bit(t)))
        return false;
  return true;
}

// Every man on the board is of a kind the instance's functions know.
inline bool men_are_handled(MaterialClass m) {
  for (Colour c : {WHITE, BLACK})
    for (PieceType t = PAWN; t <= KING; ++t)
      if (g_position.pieces[make_piece(t, c)] && !handles(m, c, t)) return false;
  return true;
}

template <MaterialClass M>
void make_for(Colour side, Move move, UndoRecord& undo) {
  keep_node_hook_inert();
  if (side == WHITE)
    make_move<M, WHITE>(move, undo);
  else
    make_move<M, BLACK>(move, undo);
}

template <MaterialClass M>
void unmake_for(Colour side, Move move, const UndoRecord& undo) {
  if (side == WHITE)
    unmake_move<M, WHITE>(move, undo);
  else
    unmake_move<M, BLACK>(move, undo);
}

template <MaterialClass M>
void null_for(Colour side, NullMoveUndo& undo) {
  if (side == WHITE)
    make_null_move<M, WHITE>(undo);
  else
    make_null_move<M, BLACK>(undo);
}

// Every field of two positions, the key history below its count.
inline ::testing::AssertionResult same_position(const Position& a, const Position& b) {
  auto fail = [](const char* field) { return ::testing::AssertionFailure() << "field " << field << " differs"; };
  for (int s = 0; s < 64; ++s)
    if (a.board[s] != b.board[s]) return fail("board");
  for (int c = 0; c < 14; ++c)
    if (a.pieces[c] != b.pieces[c]) return fail("pieces");
  if (a.occupied != b.occupied) return fail("occupied");
  if (a.occupied_r90 != b.occupied_r90) return fail("occupied_r90");
  if (a.occupied_a8h1 != b.occupied_a8h1) return fail("occupied_a8h1");
  if (a.occupied_a1h8 != b.occupied_a1h8) return fail("occupied_a1h8");
  if (a.castling != b.castling) return fail("castling");
  if (a.ep_square != b.ep_square) return fail("ep_square");
  if (a.rule50 != b.rule50) return fail("rule50");
  if (a.history_count != b.history_count) return fail("history_count");
  if (a.psq_opening != b.psq_opening) return fail("psq_opening");
  if (a.psq_endgame != b.psq_endgame) return fail("psq_endgame");
  if (a.key != b.key) return fail("key");
  if (a.pawn_key != b.pawn_key) return fail("pawn_key");
  if (a.material_index != b.material_index) return fail("material_index");
  if (a.material_balance != b.material_balance) return fail("material_balance");
  for (std::uint32_t i = 0; i < a.history_count && i < KEY_HISTORY_SIZE; ++i)
    if (a.key_history[i] != b.key_history[i]) return fail("key_history");
  return ::testing::AssertionSuccess();
}

// The derived fields of g_position equal their recomputation from the board
// with stm to move (psq_opening only where the instance carries it).
inline ::testing::AssertionResult derived_fields_match(Colour stm, bool with_psq_opening) {
  Position ref = g_position;
  const Colour saved = side_to_move;
  side_to_move = stm;
  init_position_from_board(ref);
  side_to_move = saved;
  if (!with_psq_opening) ref.psq_opening = g_position.psq_opening;
  return same_position(g_position, ref);
}

// Restores side_to_move on scope exit, for tests that set it by hand.
struct SideToMoveGuard {
  Colour saved = side_to_move;
  ~SideToMoveGuard() { side_to_move = saved; }
};

}  // namespace test
