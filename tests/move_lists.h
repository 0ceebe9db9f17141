// Test helpers: set up a position and read the generators' lists as text.
#pragma once

#include <string>
#include <vector>

#include "core/instance_rules.h"
#include "position/attack_maps.h"
#include "position/captures.h"
#include "position/evasions.h"
#include "position/fen.h"
#include "position/perft.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "position/quiet_moves.h"
#include "test_support.h"

namespace test_lists {

using namespace test;

// Runs the engine's move generators on a position under test and hands back their lists as vectors
// or text. The set-up step loads the global position and fills one shared ply record, which the
// capture and attack helpers read by default, so it has to come first. Each wrapper turns a
// run-time material class and the current side to move into a template instance, lets it fill a
// fixed array, and copies the entries before MOVE_NONE.
inline constexpr Bitboard ALL_SQUARES = ~Bitboard{0};

// The search's record of the position under test.
inline PlyRecord& record() { return search_stack[PERFT_ROOT_PLY]; }

// Sets the position up and fills its record with the general attack sets.
inline void set_up(const char* fen) {
  // The position goes in first because the attack sets are computed from the global board.
  set_position_fen(fen);
  compute_attack_maps<MATERIAL_CLASS_GENERAL>(record());
}

// The default record is looked up at each call, so the result follows the latest set-up.
inline Bitboard enemy_attacks(const PlyRecord& rec = record()) { return enemy_attacks_of(side_to_move, rec); }
inline Bitboard enemy_men() { return g_position.pieces[opposite(side_to_move)]; }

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
  // Only the moves are tested for the terminator; keys[i] belongs to moves[i].
  for (int i = 0; list.moves[i] != MOVE_NONE; ++i) {
    out.moves.push_back(list.moves[i]);
    out.keys.push_back(list.keys[i]);
  }
  return out;
}

// "move/key" words in list order.
inline std::string captures_text(MaterialClass m, Bitboard targets) {
  const Captures c = captures(m, targets);
  std::string s;
  for (std::size_t i = 0; i < c.moves.size(); ++i) {
    // No captures give an empty string; two give one blank between them and none at the ends.
    if (!s.empty()) s += ' ';
    s += marked_move_text(c.moves[i]) + "/" + std::to_string(c.keys[i]);
  }
  return s;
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
  // Fills every slot with a marker, so entries the generator never wrote cannot pass for its
  // output.
  for (auto& e : list) e = {0xDEADBEEF, 0xDEADBEEF};
  Evasions out{};
  out.count = dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    return generate_evasions<M, Us>(list, king_allowed, targets);
  });
  for (int i = 0; list[i].move != MOVE_NONE && i < EVASION_LIST_MAX; ++i) out.moves.push_back(list[i].move);
  return out;
}

}  // namespace test_lists
