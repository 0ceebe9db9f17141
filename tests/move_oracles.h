// Oracles of the generator and validity tests: a brute-force move
// enumerator that walks the mailbox (independent of the engine's lookup
// tables), a legal move walk, and a corpus of positions from the shared data
// files and random boards.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/attack_maps.h"
#include "position/fen.h"
#include "position/make_move.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "position/position_check.h"
#include "position/position_command.h"
#include "test_support.h"

namespace oracle {

using namespace test;

// ---------------------------------------------------------------- geometry

inline bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

inline constexpr int DIAGONAL_STEPS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
inline constexpr int STRAIGHT_STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
inline constexpr int KNIGHT_JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
inline constexpr int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// Squares reached along the given directions, up to and including the first
// occupied square, by walking the board.
inline Bitboard ray_walk(Square s, const int (&steps)[4][2], Bitboard occupied) {
  Bitboard out = 0;
  for (const auto& d : steps) {
    int f = file_of(s) + d[0], r = rank_of(s) + d[1];
    while (on_board(f, r)) {
      const Square t = make_square(f, r);
      out |= square_bit(t);
      if (occupied & square_bit(t)) break;
      f += d[0], r += d[1];
    }
  }
  return out;
}

template <int N>
inline Bitboard leaps(Square s, const int (&steps)[N][2]) {
  Bitboard out = 0;
  for (const auto& d : steps)
    if (on_board(file_of(s) + d[0], rank_of(s) + d[1]))
      out |= square_bit(make_square(file_of(s) + d[0], rank_of(s) + d[1]));
  return out;
}

// What the man on s attacks on the given occupancy, by walking the board.
inline Bitboard man_attacks(PieceCode man, Square s, Bitboard occupied) {
  switch (type_of(man)) {
    case PAWN: {
      Bitboard out = 0;
      const int r = rank_of(s) + (colour_of(man) == WHITE ? 1 : -1);
      for (int df : {-1, 1})
        if (on_board(file_of(s) + df, r)) out |= square_bit(make_square(file_of(s) + df, r));
      return out;
    }
    case KNIGHT: return leaps(s, KNIGHT_JUMPS);
    case BISHOP: return ray_walk(s, DIAGONAL_STEPS, occupied);
    case ROOK: return ray_walk(s, STRAIGHT_STEPS, occupied);
    case QUEEN: return ray_walk(s, DIAGONAL_STEPS, occupied) | ray_walk(s, STRAIGHT_STEPS, occupied);
    case KING: return leaps(s, KING_STEPS);
    default: return 0;
  }
}

// ---------------------------------------------------------------- enumerator

// Every move word that the validity test of stored moves must accept for
// side Us in instance M, found by walking the mailbox: captures of enemy men
// other than the king, quiet moves, pawn pushes and captures (with the three
// promotion words on the last rank, the rook word only where 0x8000 alone
// promotes to a rook), en passant onto the en-passant square, castling with
// its right, free path, rook in the corner and unattacked king passage, and
// king moves onto squares the enemy does not attack. Only men of the kinds
// the instance handles are moved.
template <MaterialClass M, Colour Us>
std::vector<Move> reference_moves(const PlyRecord& ply) {
  constexpr Colour Them = opposite(Us);
  const Position& pos = g_position;
  const Bitboard attacked = enemy_attacks_of(Us, ply);
  std::vector<Move> out;
  auto can_land = [&](Square t) {
    const PieceCode c = pos.board[t];
    return c == EMPTY || (colour_of(c) == Them && type_of(c) != KING);
  };
  const int dir = Us == WHITE ? 1 : -1;
  const int last_rank = Us == WHITE ? 7 : 0;
  const int second_rank = Us == WHITE ? 1 : 6;
  const int fifth_rank = Us == WHITE ? 4 : 3;
  auto add_pawn_move = [&](Square f, Square t) {
    if (rank_of(t) == last_rank) {
      out.push_back(make_move_word(f, t, MOVE_PROMOTE_QUEEN));
      out.push_back(make_move_word(f, t, MOVE_PROMOTE_KNIGHT));
      if (RULES<M>.rook_promotion) out.push_back(make_move_word(f, t, MOVE_PROMOTE_ROOK));
    } else {
      out.push_back(make_move_word(f, t));
    }
  };
  for (Square f = 0; f < 64; ++f) {
    const PieceCode man = pos.board[f];
    if (man == EMPTY || colour_of(man) != Us) continue;
    const PieceType kind = type_of(man);
    if (!handles(M, Us, kind)) continue;
    if (kind == PAWN) {
      const int r1 = rank_of(f) + dir;
      if (!on_board(file_of(f), r1)) continue;
      const Square one = make_square(file_of(f), r1);
      if (pos.board[one] == EMPTY) {
        add_pawn_move(f, one);
        if (rank_of(f) == second_rank && pos.board[one + 8 * dir] == EMPTY)
          out.push_back(make_move_word(f, one + 8 * dir));
      }
      for (int df : {-1, 1}) {
        if (!on_board(file_of(f) + df, r1)) continue;
        const Square t = make_square(file_of(f) + df, r1);
        const PieceCode c = pos.board[t];
        if (c != EMPTY && colour_of(c) == Them && type_of(c) != KING) add_pawn_move(f, t);
        if (c == EMPTY && rank_of(f) == fifth_rank && pos.ep_square == static_cast<std::uint32_t>(t) &&
            pos.board[t - 8 * dir] == make_piece(PAWN, Them))
          out.push_back(make_move_word(f, t, MOVE_EN_PASSANT));
      }
      continue;
    }
    Bitboard to_set = man_attacks(man, f, pos.occupied);
    if (kind == KING) to_set &= ~attacked;
    for (Square t = 0; t < 64; ++t)
      if ((to_set & square_bit(t)) && can_land(t)) out.push_back(make_move_word(f, t));
  }
  if constexpr (RULES<M>.castling) {
    const Square back = Us == WHITE ? 0 : 56;
    const PieceCode king = make_piece(KING, Us), rook = make_piece(ROOK, Us);
    const std::uint32_t short_right = Us == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
    const std::uint32_t long_right = Us == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
    auto unattacked = [&](std::initializer_list<int> files) {
      for (int file : files)
        if (attacked & square_bit(back + file)) return false;
      return true;
    };
    if (pos.board[back + 4] == king) {
      if ((pos.castling & short_right) && pos.board[back + 5] == EMPTY && pos.board[back + 6] == EMPTY &&
          pos.board[back + 7] == rook && unattacked({4, 5, 6}))
        out.push_back(make_move_word(back + 4, back + 6, MOVE_CASTLING));
      if ((pos.castling & long_right) && pos.board[back + 1] == EMPTY && pos.board[back + 2] == EMPTY &&
          pos.board[back + 3] == EMPTY && pos.board[back] == rook && unattacked({2, 3, 4}))
        out.push_back(make_move_word(back + 4, back + 2, MOVE_CASTLING));
    }
  }
  return out;
}

// Whether the side that just moved (Us) left its own king attacked, from a
// record filled for the child position.
template <Colour Us>
bool leaves_king_attacked(const PlyRecord& child) {
  const Bitboard by_enemy = Us == WHITE ? child.attacked_by_black : child.attacked_by_white;
  return (by_enemy & g_position.pieces[make_piece(KING, Us)]) != 0;
}

template <Colour Us>
bool gives_check(const PlyRecord& child) {
  const Bitboard by_us = Us == WHITE ? child.attacked_by_white : child.attacked_by_black;
  return (by_us & g_position.pieces[make_piece(KING, opposite(Us))]) != 0;
}

// The legal moves of side Us among the reference moves (make, test, unmake).
template <MaterialClass M, Colour Us>
std::vector<Move> legal_moves() {
  PlyRecord ply{}, child{};
  compute_attack_maps<M>(ply);
  std::vector<Move> legal;
  for (Move m : reference_moves<M, Us>(ply)) {
    UndoRecord undo;
    keep_node_hook_inert();
    make_move<M, Us>(m, undo);
    compute_attack_maps<M>(child);
    if (!leaves_king_attacked<Us>(child)) legal.push_back(m);
    unmake_move<M, Us>(m, undo);
  }
  return legal;
}

// ---------------------------------------------------------------- corpus

struct CorpusPosition {
  MaterialClass instance;
  std::string fen;
};

// Positions of the shared game records: every position along every game,
// for the general instance.
inline std::vector<CorpusPosition> game_positions() {
  std::vector<CorpusPosition> out;
  for (const test::GameRecord& game : test::load_games()) {
    set_position_fen(game.fen.c_str());
    out.push_back({MATERIAL_CLASS_GENERAL, position_fen()});
    for (const std::string& text : game.moves) {
      const InputMove m = parse_move_text(text);
      if (m == INPUT_MOVE_UNREADABLE || !apply_position_move(m)) break;
      init_position_from_board(g_position);
      out.push_back({MATERIAL_CLASS_GENERAL, position_fen()});
    }
  }
  return out;
}

// Positions along seeded random legal walks from the move-path count FENs,
// each with the instance its line names.
inline std::vector<CorpusPosition> walk_positions(int walks_per_line, int plies, unsigned seed) {
  std::vector<CorpusPosition> out;
  std::mt19937 rng(seed);
  for (const test::PerftCase& line : test::load_perft_cases()) {
    const MaterialClass instance = line.instance;
    if (instance == MATERIAL_CLASS_COUNT) continue;
    const std::string& fen = line.fen;
    for (int w = 0; w < walks_per_line; ++w) {
      set_position_fen(fen.c_str());
      for (int p = 0; p < plies; ++p) {
        if (!position_is_valid()) break;
        out.push_back({instance, position_fen()});
        const bool moved = dispatch_material_class(instance, [&]<MaterialClass M>() {
          return dispatch_colour(side_to_move, [&]<Colour Us>() {
            const std::vector<Move> legal = legal_moves<M, Us>();
            if (legal.empty()) return false;
            UndoRecord undo;
            keep_node_hook_inert();
            make_move<M, Us>(legal[rng() % legal.size()], undo);
            return true;
          });
        });
        if (!moved) break;
        // The walk moves with make_move, which leaves side_to_move alone.
        side_to_move = opposite(side_to_move);
        const std::string next = position_fen();
        set_position_fen(next.c_str());
      }
    }
  }
  return out;
}

// Random positions of each instance's material: kings, pawns on ranks 2-7
// and class pieces of both colours, kept when position_is_valid accepts them.
inline std::vector<CorpusPosition> random_positions(int per_instance, unsigned seed) {
  std::vector<CorpusPosition> out;
  std::mt19937 rng(seed);
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) {
    const auto instance = static_cast<MaterialClass>(m);
    int made = 0;
    while (made < per_instance) {
      RandomBoard board(rng);
      board.place('K');
      board.place('k');
      for (Colour c : {WHITE, BLACK}) {
        const int pawns = static_cast<int>(rng() % 5);
        for (int i = 0; i < pawns; ++i) board.place(c == WHITE ? 'P' : 'p');
        const char* letters = c == WHITE ? "NBRQ" : "nbrq";
        for (PieceType t = KNIGHT; t <= QUEEN; ++t) {
          if (!is_class_piece(instance, c, t)) continue;
          const int n = 1 + static_cast<int>(rng() % 2);
          for (int i = 0; i < n; ++i) board.place(letters[t - KNIGHT]);
        }
        // Now and then a queen or knight made by promotion.
        if (rng() % 4 == 0) board.place(c == WHITE ? (rng() % 2 ? 'Q' : 'N') : (rng() % 2 ? 'q' : 'n'));
      }
      const std::string fen = board.fen(rng() % 2 ? WHITE : BLACK);
      set_position_fen(fen.c_str());
      if (!position_is_valid()) continue;
      out.push_back({instance, fen});
      ++made;
    }
  }
  return out;
}

// The whole corpus, built once per test binary.
inline const std::vector<CorpusPosition>& corpus() {
  static const std::vector<CorpusPosition> all = [] {
    std::vector<CorpusPosition> v = game_positions();
    for (auto& p : walk_positions(6, 40, 7)) v.push_back(std::move(p));
    for (auto& p : random_positions(300, 11)) v.push_back(std::move(p));
    return v;
  }();
  return all;
}

// Whether the side to move is in check, by the general instance's maps.
inline bool side_to_move_in_check(const PlyRecord& ply) {
  const Bitboard king = g_position.pieces[make_piece(KING, side_to_move)];
  return (enemy_attacks_of(side_to_move, ply) & king) != 0;
}

}  // namespace oracle
