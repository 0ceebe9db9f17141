// The move-path walk: every legal move path of a given length from
// g_position, built the way the root search builds its move list, every
// move of the last ply made and tested too. Used by the perft tool and the
// tests, and by anything that wants to visit the nodes of such a walk.
#pragma once

#include <cstdint>

#include "core/instance_rules.h"
#include "core/types.h"
#include "position/attack_maps.h"
#include "position/captures.h"
#include "position/evasions.h"
#include "position/make_move.h"
#include "position/node_hook.h"
#include "position/ply_record.h"
#include "position/position.h"
#include "position/quiet_moves.h"

// The root of a walk uses this record of search_stack, as the root search
// does; each ply below takes the next one.
inline constexpr int PERFT_ROOT_PLY = 1;
inline constexpr int PERFT_DEPTH_MAX = SEARCH_STACK_SIZE - 1 - PERFT_ROOT_PLY;

// A visitor that does nothing.
struct PerftNoVisit {
  void operator()(int /*ply*/) const {}
};

// Counts the legal move paths of length depth (1 or more) from g_position
// with side Us to move, whose attack sets search_stack[ply] holds. Calls
// visit(ply + 1) for every legal child once its record is filled.
template <MaterialClass M, Colour Us, typename Visit>
std::uint64_t perft_node(int depth, int ply, Visit& visit) {
  constexpr Colour Them = opposite(Us);
  const PlyRecord& rec = search_stack[ply];
  const Bitboard enemy_attacks = Us == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
  std::uint64_t count = 0;

  auto try_move = [&](Move move) {
    keep_node_hook_inert();
    UndoRecord undo;
    make_move<M, Us>(move, undo);
    PlyRecord& child = search_stack[ply + 1];
    compute_attack_maps<M>(child);
    const Bitboard their_attacks = Us == WHITE ? child.attacked_by_black : child.attacked_by_white;
    if (!(their_attacks & g_position.pieces[make_piece(KING, Us)])) {
      visit(ply + 1);
      count += depth == 1 ? 1 : perft_node<M, Them>(depth - 1, ply + 1, visit);
    }
    unmake_move<M, Us>(move, undo);
  };

  if (enemy_attacks & g_position.pieces[make_piece(KING, Us)]) {
    ScoredMove evasions[EVASION_LIST_MAX];
    generate_evasions<M, Us>(evasions, ~enemy_attacks, ~Bitboard{0});
    for (const ScoredMove* e = evasions; e->move != MOVE_NONE; ++e) try_move(e->move);
  } else {
    CaptureList captures;
    generate_captures<M, Us>(captures.moves, captures.keys, g_position.pieces[Them], rec);
    Move quiet[QUIET_LIST_MAX];
    generate_quiet_moves<M, Us>(quiet, enemy_attacks, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE,
                                NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE);
    for (const Move* m = captures.moves; *m != MOVE_NONE; ++m) try_move(*m);
    for (const Move* m = quiet; *m != MOVE_NONE; ++m) try_move(*m);
  }
  return count;
}

// The move-path count of length depth (1 to PERFT_DEPTH_MAX) from g_position
// and side_to_move in instance m. The position must pass position_is_valid
// and instance_accepts_position(m).
template <typename Visit = PerftNoVisit>
std::uint64_t perft(MaterialClass m, int depth, Visit visit = {}) {
  return dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    compute_attack_maps<M>(search_stack[PERFT_ROOT_PLY]);
    return perft_node<M, Us>(depth, PERFT_ROOT_PLY, visit);
  });
}

// The same count split by root move: calls report(move, count) for each
// legal root move in list order (captures, then quiet moves, or the
// evasions) and returns the total.
template <typename Report>
std::uint64_t perft_divide(MaterialClass m, int depth, Report report) {
  return dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    constexpr Colour Them = opposite(Us);
    PlyRecord& rec = search_stack[PERFT_ROOT_PLY];
    compute_attack_maps<M>(rec);
    const Bitboard enemy_attacks = Us == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
    Move moves[CAPTURE_LIST_MAX + QUIET_LIST_MAX];
    if (enemy_attacks & g_position.pieces[make_piece(KING, Us)]) {
      ScoredMove evasions[EVASION_LIST_MAX];
      const int n = generate_evasions<M, Us>(evasions, ~enemy_attacks, ~Bitboard{0});
      for (int i = 0; i <= n; ++i) moves[i] = evasions[i].move;
    } else {
      CaptureList captures;
      generate_captures<M, Us>(captures.moves, captures.keys, g_position.pieces[Them], rec);
      int n = 0;
      while (captures.moves[n] != MOVE_NONE) moves[n] = captures.moves[n], ++n;
      generate_quiet_moves<M, Us>(moves + n, enemy_attacks, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE,
                                  NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE);
    }
    std::uint64_t total = 0;
    PerftNoVisit none;
    for (const Move* m = moves; *m != MOVE_NONE; ++m) {
      keep_node_hook_inert();
      UndoRecord undo;
      make_move<M, Us>(*m, undo);
      PlyRecord& child = search_stack[PERFT_ROOT_PLY + 1];
      compute_attack_maps<M>(child);
      const Bitboard their_attacks = Us == WHITE ? child.attacked_by_black : child.attacked_by_white;
      if (!(their_attacks & g_position.pieces[make_piece(KING, Us)])) {
        const std::uint64_t count = depth == 1 ? 1 : perft_node<M, Them>(depth - 1, PERFT_ROOT_PLY + 1, none);
        total += count;
        report(*m, count);
      }
      unmake_move<M, Us>(*m, undo);
    }
    return total;
  });
}
