// A brute-force mate finder on the engine's own generators, as an oracle
// for the search: every legal move is tried, every reply answered, with no
// pruning and no table.
#pragma once

#include <vector>

#include "core/instance_rules.h"
#include "position/attack_maps.h"
#include "position/captures.h"
#include "position/make_move.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "position/quiet_moves.h"

namespace test {

// The legal moves of side to move in g_position, as instance M generates
// and plays them.
template <MaterialClass M, Colour Us>
std::vector<Move> legal_moves() {
  constexpr Colour Them = opposite(Us);
  PlyRecord rec{}, child{};
  compute_attack_maps<M>(rec);
  CaptureList captures;
  generate_captures<M, Us>(captures.moves, captures.keys, g_position.pieces[Them], rec);
  Move quiet[QUIET_LIST_MAX];
  const Bitboard their_attacks = Us == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
  generate_quiet_moves<M, Us>(quiet, their_attacks, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE,
                              NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE);
  std::vector<Move> pseudo;
  for (int i = 0; captures.moves[i] != MOVE_NONE; ++i) pseudo.push_back(captures.moves[i]);
  for (int i = 0; quiet[i] != MOVE_NONE; ++i) pseudo.push_back(quiet[i]);
  std::vector<Move> legal;
  for (const Move m : pseudo) {
    UndoRecord undo;
    keep_node_hook_inert();
    make_move<M, Us>(m, undo);
    compute_attack_maps<M>(child);
    const Bitboard attackers = Us == WHITE ? child.attacked_by_black : child.attacked_by_white;
    if ((attackers & g_position.pieces[make_piece(KING, Us)]) == 0) legal.push_back(m);
    unmake_move<M, Us>(m, undo);
  }
  return legal;
}

template <MaterialClass M, Colour Us>
bool in_check_now() {
  PlyRecord rec{};
  compute_attack_maps<M>(rec);
  const Bitboard attackers = Us == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
  return (attackers & g_position.pieces[make_piece(KING, Us)]) != 0;
}

template <MaterialClass M, Colour Us>
bool mates_within(int n);

// Whether Us's legal move m mates at once, or (n > 1) leaves every reply
// mated within n - 1 more moves.
template <MaterialClass M, Colour Us>
bool forces_mate(Move m, int n) {
  constexpr Colour Them = opposite(Us);
  UndoRecord undo;
  keep_node_hook_inert();
  make_move<M, Us>(m, undo);
  const std::vector<Move> replies = legal_moves<M, Them>();
  bool forced;
  if (replies.empty()) {
    forced = in_check_now<M, Them>();
  } else {
    forced = n > 1;
    for (std::size_t i = 0; forced && i < replies.size(); ++i) {
      UndoRecord reply_undo;
      keep_node_hook_inert();
      make_move<M, Them>(replies[i], reply_undo);
      forced = mates_within<M, Us>(n - 1);
      unmake_move<M, Them>(replies[i], reply_undo);
    }
  }
  unmake_move<M, Us>(m, undo);
  return forced;
}

// Whether Us, to move, mates within n of its moves whatever the opponent
// does.
template <MaterialClass M, Colour Us>
bool mates_within(int n) {
  if (n <= 0) return false;
  for (const Move m : legal_moves<M, Us>())
    if (forces_mate<M, Us>(m, n)) return true;
  return false;
}

// The moves of Us that mate within n moves.
template <MaterialClass M, Colour Us>
std::vector<Move> mating_moves(int n) {
  std::vector<Move> out;
  for (const Move m : legal_moves<M, Us>())
    if (forces_mate<M, Us>(m, n)) out.push_back(m);
  return out;
}

}  // namespace test
