// The shared helpers of the test suite, one home for each: the data-file
// readers, the FEN writer and random boards, move text, colour mirrors,
// engine moves built from protocol text, make and unmake for a run-time
// colour, and field-by-field comparisons of positions.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/instance_rules.h"
#include "position/attack_maps.h"
#include "position/fen.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/node_hook.h"
#include "position/position.h"

namespace test {

// ---------------------------------------------------------------- data files

inline std::string data_path(const char* name) { return std::string(VANTOR_DATA_DIR) + "/" + name; }

inline std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The record lines of a file of tests/data: blank lines and "#" comments
// left out. A file that cannot be read, or holds no record, fails the test:
// a table-driven test must never pass for want of rows.
inline std::vector<std::string> data_lines(const char* name) {
  std::ifstream in(data_path(name));
  if (!in) ADD_FAILURE() << "cannot read " << data_path(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!trim(line).empty() && line[0] != '#') lines.push_back(line);
  if (lines.empty()) ADD_FAILURE() << data_path(name) << " holds no record";
  return lines;
}

struct GameRecord {
  std::string fen;
  std::vector<std::string> moves;
};

// tests/data/games.txt: "FEN ; moves" per line, UCI long algebraic.
inline std::vector<GameRecord> load_games() {
  std::vector<GameRecord> games;
  for (const std::string& line : data_lines("games.txt")) {
    const auto sep = line.find(';');
    if (sep == std::string::npos) continue;
    GameRecord g;
    g.fen = trim(line.substr(0, sep));
    std::istringstream moves(line.substr(sep + 1));
    for (std::string m; moves >> m;) g.moves.push_back(m);
    games.push_back(std::move(g));
  }
  return games;
}

// tests/data/perft.txt: "INSTANCE ; FEN ; count at depth 1, 2, ...".
struct PerftCase {
  MaterialClass instance;
  std::string fen;
  std::vector<std::uint64_t> counts;  // by depth, from 1
};

inline std::vector<PerftCase> load_perft_cases() {
  std::vector<PerftCase> cases;
  for (const std::string& line : data_lines("perft.txt")) {
    const auto a = line.find(';'), b = line.find(';', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    PerftCase c{material_class_from_name(trim(line.substr(0, a)).c_str()), trim(line.substr(a + 1, b - a - 1)), {}};
    std::istringstream counts(line.substr(b + 1));
    for (std::uint64_t n; counts >> n;) c.counts.push_back(n);
    cases.push_back(std::move(c));
  }
  return cases;
}

// ---------------------------------------------------------------- squares

inline Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= square_bit(s);
  return b;
}

// ---------------------------------------------------------------- FEN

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

// A board of FEN piece letters for random set-ups, '.' on the empty squares.
class RandomBoard {
 public:
  explicit RandomBoard(std::mt19937& rng) : rng_(rng) { letters_.fill('.'); }

  // A random empty square; for a pawn one off the first and last ranks.
  Square free_square(bool pawn) {
    for (;;) {
      const auto s = static_cast<Square>(rng_() % 64);
      if (letters_[s] == '.' && !(pawn && (rank_of(s) == 0 || rank_of(s) == 7))) return s;
    }
  }
  void put(char letter, Square s) { letters_[s] = letter; }
  // Puts the man on a random empty square and returns it.
  Square place(char letter) {
    const Square s = free_square(letter == 'P' || letter == 'p');
    put(letter, s);
    return s;
  }
  std::string fen(Colour to_move) const {
    return placement_field(letters_.data()) + (to_move == WHITE ? " w - -" : " b - -");
  }

 private:
  std::mt19937& rng_;
  std::array<char, 64> letters_;
};

// ---------------------------------------------------------------- move text

inline Square square_of(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }

// "e2e4" -> the plain move word; flags are added by the caller.
inline Move mv(const char* text, Move flags = 0) { return make_move_word(square_of(text), square_of(text + 2), flags); }

// The engine's text of the move: "e2e4", "e7e8q".
inline std::string move_text(Move m) {
  char buf[8];
  move_to_text(m, buf);
  return buf;
}

// The same, with "ep" after an en-passant capture ("d5c6ep"), which the
// engine's text does not tell from a plain pawn capture.
inline std::string marked_move_text(Move m) { return move_text(m) + (m & MOVE_EN_PASSANT ? "ep" : ""); }

// The moves of a list, marked, blank separated.
inline std::string list_text(const std::vector<Move>& moves) {
  std::string s;
  for (Move m : moves) {
    if (!s.empty()) s += ' ';
    s += marked_move_text(m);
  }
  return s;
}

// The same for a list ended by MOVE_NONE.
inline std::string list_text(const Move* list) {
  std::vector<Move> moves;
  for (; *list != MOVE_NONE; ++list) moves.push_back(*list);
  return list_text(moves);
}

// ---------------------------------------------------------------- colour mirror

// The board turned upside down: rank r becomes rank 7 - r.
inline Bitboard flip(Bitboard b) { return __builtin_bswap64(b); }

// The position seen from the other side: ranks flipped, colours swapped, the
// side to move, the rights and the en-passant square mirrored.
inline std::string mirror_fen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, rights = "-", ep = "-";
  in >> placement >> side >> rights >> ep;
  auto swap_case = [](char c) {
    return static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
  };
  std::string out, rank;
  for (char c : placement + "/") {
    if (c == '/') {
      out = out.empty() ? rank : rank + "/" + out;
      rank.clear();
    } else {
      rank += swap_case(c);
    }
  }
  out += side == "w" ? " b " : " w ";
  std::string mirrored_rights;
  for (char c : std::string("KQkq"))
    if (rights.find(swap_case(c)) != std::string::npos) mirrored_rights += c;
  out += mirrored_rights.empty() ? "-" : mirrored_rights;
  out += ' ';
  out += ep == "-" ? std::string("-") : std::string{ep[0], static_cast<char>('1' + '8' - ep[1])};
  return out;
}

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

// The move seen from the other side.
inline Move mirror_move(Move m) { return make_move_word(move_from(m) ^ 56, move_to(m) ^ 56, m & ~0xFFFu); }

// Move text seen from the other side: every rank digit r becomes 9 - r.
inline std::string mirror_move_text(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= '1' && c <= '8') c = static_cast<char>('1' + '8' - c);
  return out;
}

// The instance of the mirrored position: the two classes of bishops against
// knights are each other's colour mirror, every other class its own.
inline MaterialClass mirror_instance(MaterialClass m) {
  if (m == MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS) return MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS;
  if (m == MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS) return MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS;
  return m;
}

// ---------------------------------------------------------------- attack sets

// The attack and threat sets of g_position in instance m.
inline PlyRecord attack_maps_of(MaterialClass m) {
  PlyRecord rec{};
  dispatch_material_class(m, [&]<MaterialClass M>() { compute_attack_maps<M>(rec); });
  return rec;
}

// The squares the enemy of side us attacks, from a record of the position.
inline Bitboard enemy_attacks_of(Colour us, const PlyRecord& rec) {
  return us == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
}

// ---------------------------------------------------------------- engine moves

// The engine's move word for a protocol move on the current board, or
// MOVE_NONE when the instance has no word for it (a bishop promotion
// anywhere, a rook promotion outside the general instance).
inline Move engine_move_from_text(std::string_view text, MaterialClass m) {
  const Square from = (text[0] - 'a') + 8 * (text[1] - '1');
  const Square to = (text[2] - 'a') + 8 * (text[3] - '1');
  const PieceCode mover = g_position.board[from];
  Move flags = 0;
  if (type_of(mover) == KING && (to - from == 2 || from - to == 2)) flags = MOVE_CASTLING;
  if (type_of(mover) == PAWN && file_of(from) != file_of(to) && g_position.board[to] == EMPTY) flags = MOVE_EN_PASSANT;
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

// Every man on the board other than pawns and kings is a class piece of
// instance m.
inline bool men_are_class_pieces(MaterialClass m) {
  for (Colour c : {WHITE, BLACK})
    for (PieceType t = KNIGHT; t <= QUEEN; ++t)
      if (g_position.pieces[make_piece(t, c)] && !is_class_piece(m, c, t)) return false;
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
