// Test helpers: set up a position and read the generators' lists as text.
#pragma once

#include <string>
#include <vector>

#include "core/instance_rules.h"
#include "position/move_text.h"
#include "position/attack_maps.h"
#include "position/captures.h"
#include "position/evasions.h"
#include "position/fen.h"
#include "position/perft.h"
#include "position/position.h"
#include "position/quiet_moves.h"
#include "position/ply_record.h"

namespace test_lists {

inline constexpr Bitboard ALL_SQUARES = ~Bitboard{0};

// The search's record of the position under test.
inline PlyRecord& record() { return search_stack[PERFT_ROOT_PLY]; }

// Sets the position up and fills its record with the general attack sets.
inline void set_up(const char* fen) {
  set_position_fen(fen);
  compute_attack_maps<MATERIAL_CLASS_GENERAL>(record());
}

inline Bitboard enemy_attacks(const PlyRecord& rec = record()) {
  return side_to_move == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
}
inline Bitboard enemy_men() { return g_position.pieces[opposite(side_to_move)]; }

// "e2e4", "e7e8q"; en passant captures read "d5c6ep".
inline std::string text_of(Move m) {
  char buf[8];
  move_to_text(m, buf);
  std::string s = buf;
  if (m & MOVE_EN_PASSANT) s += "ep";
  return s;
}

inline std::string join(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

struct Captures {
  std::vector<Move> moves;
  std::vector<std::uint32_t> keys;
};

inline Captures captures(MaterialClass m, Bitboard targets, const PlyRecord& rec = record()) {
  CaptureList list;
  dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    generate_captures<M, Us>(list.moves, list.keys, targets, rec);
  });
  Captures out;
  for (int i = 0; list.moves[i] != MOVE_NONE; ++i) {
    out.moves.push_back(list.moves[i]);
    out.keys.push_back(list.keys[i]);
  }
  return out;
}

// "move/key" words in list order.
inline std::string captures_text(MaterialClass m, Bitboard targets) {
  const Captures c = captures(m, targets);
  std::vector<std::string> words;
  for (std::size_t i = 0; i < c.moves.size(); ++i)
    words.push_back(text_of(c.moves[i]) + "/" + std::to_string(c.keys[i]));
  return join(words);
}

inline std::vector<Move> quiet_moves(MaterialClass m, Bitboard enemy, const Move (&excluded)[5]) {
  Move list[QUIET_LIST_MAX];
  dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    generate_quiet_moves<M, Us>(list, enemy, excluded[0], excluded[1], excluded[2], excluded[3], excluded[4]);
  });
  std::vector<Move> out;
  for (int i = 0; list[i] != MOVE_NONE; ++i) out.push_back(list[i]);
  return out;
}

inline std::vector<Move> quiet_moves(MaterialClass m, Bitboard enemy) {
  constexpr Move none[5] = {NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE};
  return quiet_moves(m, enemy, none);
}

// The generator's result count and the moves up to the terminator.
struct Evasions {
  int count;
  std::vector<Move> moves;
};

inline Evasions evasions(MaterialClass m, Bitboard king_allowed, Bitboard targets) {
  ScoredMove list[EVASION_LIST_MAX];
  for (auto& e : list) e = {0xDEADBEEF, 0xDEADBEEF};
  Evasions out{};
  out.count = dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    return generate_evasions<M, Us>(list, king_allowed, targets);
  });
  for (int i = 0; list[i].move != MOVE_NONE && i < EVASION_LIST_MAX; ++i) out.moves.push_back(list[i].move);
  return out;
}

inline std::string text_of(const std::vector<Move>& moves) {
  std::vector<std::string> words;
  for (Move m : moves) words.push_back(text_of(m));
  return join(words);
}

}  // namespace test_lists
