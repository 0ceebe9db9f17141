// The evaluation over many positions: the nodes of perft walks and the
// positions of the sample games. Oracles: the attack maps, a fresh pawn
// analysis, the colour mirror, and the other instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "eval_support.h"
#include "position/attack_maps.h"
#include "position/perft.h"
#include "position/position_check.h"
#include "position/position_command.h"

using namespace eval_test;

namespace {

// Walks of at most this many leaves per perft line keep the suite quick,
// also in the sanitizer build.
constexpr std::uint64_t WALK_LEAVES_MAX = 4000;

// The instances whose men fit the position (the class it belongs to for the
// attack sets).
std::vector<MaterialClass> fitting_instances() {
  std::vector<MaterialClass> v;
  for (MaterialClass m : all_instances())
    if (instance_handles_men(m)) v.push_back(m);
  return v;
}

// Whether the rook-pawn step ran with a zero sum: then only Black's tests
// run in both the position and its mirror, which test different things.
bool rook_pawn_tie(MaterialClass m, const EvalSums& s) {
  return instance_rules(m).eval_rook_pawn_draw && (current_flags() & MAT_ROOK_PAWN_DRAW) && s.endgame == 0;
}

// Records how far the mirrored score strays from the negated score.
struct MirrorStats {
  std::map<int, std::uint64_t> full_path;      // score + mirrored score, full path
  std::map<int, std::uint64_t> material_only;  // the same on the material-only path
  std::uint64_t ties = 0;
  std::uint64_t aliased = 0;
  std::uint64_t compared = 0;
};

// Evaluates the current position in m, then its colour mirror, and checks
// that the mirror negates the sums exactly and mirrors the four sets.
void check_mirror(MaterialClass m, Colour side, MirrorStats& stats) {
  if (!material_index_is_exact()) {
    ++stats.aliased;
    return;
  }
  PlyRecord a{}, b{};
  const EvalSums sa = evaluate_instance(m, side, a);
  const bool tie = rook_pawn_tie(m, sa);
  const Position saved = g_position;
  const Colour saved_side = side_to_move;
  set_mirrored(saved, side);
  const EvalSums sb = evaluate_instance(mirror_instance(m), side_to_move, b);
  g_position = saved;
  side_to_move = saved_side;

  const std::string where = std::string(material_class_name(m));
  ASSERT_EQ(sa.material_only, sb.material_only) << where;
  ASSERT_EQ(sa.opening, -sb.opening) << where;
  ASSERT_EQ(sa.endgame, -sb.endgame) << where;
  ASSERT_EQ(a.attacked_by_white, flip(b.attacked_by_black)) << where;
  ASSERT_EQ(a.attacked_by_black, flip(b.attacked_by_white)) << where;
  ASSERT_EQ(a.threatened_white, flip(b.threatened_black)) << where;
  ASSERT_EQ(a.threatened_black, flip(b.threatened_white)) << where;
  ++stats.compared;
  if (tie) {
    ++stats.ties;
    return;
  }
  const int stray = a.static_eval + b.static_eval;
  ++(sa.material_only ? stats.material_only : stats.full_path)[stray];
  // The arithmetic shifts round toward minus infinity in both positions: the
  // material-only base >> 5 strays by -1 when the base is not a multiple of
  // 32, the full path by at most one unit either way (see the report below).
  if (sa.material_only) {
    ASSERT_TRUE(stray == 0 || stray == -1) << where << " stray " << stray;
  } else {
    ASSERT_LE(std::abs(stray), 1) << where << " stray " << stray;
  }
}

void print_stats(const char* title, const MirrorStats& s) {
  std::printf("[ mirror ] %s: %llu comparisons, %llu rook-pawn ties and %llu aliased materials skipped\n", title,
              static_cast<unsigned long long>(s.compared), static_cast<unsigned long long>(s.ties),
              static_cast<unsigned long long>(s.aliased));
  for (const auto& [stray, n] : s.full_path)
    std::printf("[ mirror ]   full path, score + mirror = %d: %llu\n", stray, static_cast<unsigned long long>(n));
  for (const auto& [stray, n] : s.material_only)
    std::printf("[ mirror ]   material only, score + mirror = %d: %llu\n", stray, static_cast<unsigned long long>(n));
}

// Every check one position gets: in each fitting instance the evaluation's
// sets equal the attack maps and the cached pawn entry equals a fresh
// analysis; then the colour mirror.
void check_position(Colour side, MirrorStats& stats) {
  for (MaterialClass m : fitting_instances()) {
    PlyRecord rec{};
    const EvalSums sums = evaluate_instance(m, side, rec);
    ASSERT_TRUE(sets_equal(rec, attack_maps_of(m))) << material_class_name(m);
    // The full path has just read (or written) the structure's slot.
    if (!sums.material_only) {
      const PawnHashEntry& cached = pawn_hash_table[static_cast<std::uint32_t>(g_position.pawn_key) & PAWN_HASH_MASK];
      PawnHashEntry fresh = compute_pawn_structure(g_position.pieces[WHITE_PAWN], g_position.pieces[BLACK_PAWN]);
      fresh.check = static_cast<std::uint32_t>(g_position.pawn_key >> 32);
      ASSERT_EQ(cached, fresh) << material_class_name(m);
    }
    check_mirror(m, side, stats);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

class EvalWalks : public EvalTest {};

// Replays the sample games position by position.
template <typename F>
int for_each_game_position(F&& f) {
  int positions = 0;
  for (const GameRecord& game : load_games()) {
    setup(game.fen);
    for (std::size_t i = 0;; ++i) {
      f();
      if (::testing::Test::HasFatalFailure()) return positions;
      ++positions;
      if (i == game.moves.size() || !apply_position_move(parse_move_text(game.moves[i]))) break;
      init_position_from_board(g_position);
    }
  }
  return positions;
}

TEST_F(EvalWalks, SetsPawnEntriesAndMirrorAgreeAtWalkNodes) {
  MirrorStats stats;
  std::uint64_t nodes = 0;
  for (const PerftCase& line : load_perft_cases()) {
    int depth = 0;
    while (depth < static_cast<int>(line.counts.size()) && line.counts[depth] <= WALK_LEAVES_MAX) ++depth;
    if (depth == 0) depth = 1;
    setup(line.fen);
    ASSERT_TRUE(position_is_valid()) << line.fen;
    const Colour root_side = side_to_move;
    auto visit = [&](int ply) {
      if (::testing::Test::HasFatalFailure()) return;
      ++nodes;
      // The side to move alternates from the root's record on.
      const Colour side = ((ply - PERFT_ROOT_PLY) & 1) ? opposite(root_side) : root_side;
      // The walk's own record of this node came from the walking instance's
      // attack maps.
      PlyRecord rec{};
      evaluate_instance(line.instance, side, rec);
      ASSERT_TRUE(sets_equal(rec, search_stack[ply])) << line.fen << " ply " << ply;
      // The walking instance's make-move keeps only what that instance reads
      // (the endgame copies drop the opening piece-square sum), so the other
      // instances see the node rebuilt from its board.
      const Position walked = g_position;
      init_position_from_board(g_position);
      check_position(side, stats);
      g_position = walked;
    };
    perft(line.instance, depth, visit);
    ASSERT_FALSE(HasFatalFailure()) << line.fen;
  }
  print_stats("perft nodes", stats);
  EXPECT_GT(nodes, 20000u);
}

TEST_F(EvalWalks, SetsPawnEntriesAndMirrorAgreeInGames) {
  MirrorStats stats;
  const int positions = for_each_game_position([&] { check_position(side_to_move, stats); });
  print_stats("game positions", stats);
  EXPECT_GT(positions, 5000);
}

// With a window that sends everything down the material-only path, the
// sets still equal the attack maps and the mirror still holds.
TEST_F(EvalWalks, MaterialOnlyPathKeepsTheSetsAndTheMirror) {
  lazy_eval_low = 500;
  MirrorStats stats;
  for_each_game_position([&] { check_position(side_to_move, stats); });
  print_stats("game positions, material only", stats);
  EXPECT_TRUE(stats.full_path.empty());
  EXPECT_GT(stats.compared, 5000u);
}

// Where none of the three dropped endgame rules applies (unstoppable passers,
// opposite bishops, the rook pawn), the castling copy equals the general
// one; the mixed copy equals the castling one without castling rights.
TEST_F(EvalWalks, CastlingAndMixedAgainstGeneral) {
  int compared_general = 0, compared_mixed = 0;
  auto passer_rule_applies = [] {
    const PawnHashEntry p = compute_pawn_structure(g_position.pieces[WHITE_PAWN], g_position.pieces[BLACK_PAWN]);
    auto pieces = [](Colour c) {
      return g_position.pieces[make_piece(KNIGHT, c)] | g_position.pieces[make_piece(BISHOP, c)] |
             g_position.pieces[make_piece(ROOK, c)] | g_position.pieces[make_piece(QUEEN, c)];
    };
    return (p.passed_white && !pieces(BLACK)) || (p.passed_black && !pieces(WHITE));
  };
  auto check = [&] {
    PlyRecord general{}, castling{}, mixed{};
    const EvalSums g = evaluate_instance(MATERIAL_CLASS_GENERAL, side_to_move, general);
    const EvalSums c = evaluate_instance(MATERIAL_CLASS_CASTLING, side_to_move, castling);
    const EvalSums x = evaluate_instance(MATERIAL_CLASS_MIXED, side_to_move, mixed);
    const std::uint32_t flags = current_flags();
    if (!passer_rule_applies() && !(flags & (MAT_OPPOSITE_BISHOPS | MAT_ROOK_PAWN_DRAW))) {
      ASSERT_EQ(g.opening, c.opening);
      ASSERT_EQ(g.endgame, c.endgame);
      ASSERT_EQ(general.static_eval, castling.static_eval);
      ++compared_general;
    }
    if (g_position.castling == 0) {
      ASSERT_EQ(c.opening, x.opening);
      ASSERT_EQ(castling.static_eval, mixed.static_eval);
      ++compared_mixed;
    }
    ASSERT_EQ(c.endgame, x.endgame);  // rights only touch the shelter, an opening term
  };
  for_each_game_position(check);
  EXPECT_GT(compared_general, 5000);
  EXPECT_GT(compared_mixed, 2000);
}

// Every copy gives the general copy's material-only score, except where the
// rook-pawn step of the general copy (and not of the copy) zeroes it.
TEST_F(EvalWalks, MaterialOnlyScoreIsTheSameInEveryCopy) {
  lazy_eval_low = 500;
  int compared = 0;
  for_each_game_position([&] {
    PlyRecord general{};
    evaluate_instance(MATERIAL_CLASS_GENERAL, side_to_move, general);
    const bool rule = current_flags() & MAT_ROOK_PAWN_DRAW;
    for (MaterialClass m : fitting_instances()) {
      PlyRecord rec{};
      evaluate_instance(m, side_to_move, rec);
      if (rule && instance_rules(m).eval_rook_pawn_draw != instance_rules(MATERIAL_CLASS_GENERAL).eval_rook_pawn_draw)
        ASSERT_TRUE(rec.static_eval == general.static_eval || general.static_eval == 0) << material_class_name(m);
      else
        ASSERT_EQ(rec.static_eval, general.static_eval) << material_class_name(m);
      ++compared;
    }
  });
  EXPECT_GT(compared, 5000);
}

// In a pawn ending the general copy blends at phase 64, where only the
// endgame sum counts, and has the same terms as the pawn copy; only its
// rook-pawn step can set its score apart (to 0).
TEST_F(EvalWalks, PawnEndingsMatchThePawnCopy) {
  int compared = 0;
  for (const PerftCase& line : load_perft_cases()) {
    if (line.instance != MATERIAL_CLASS_PAWNS) continue;
    int depth = 0;
    while (depth < static_cast<int>(line.counts.size()) && line.counts[depth] <= 20000) ++depth;
    setup(line.fen);
    const Colour root_side = side_to_move;
    auto visit = [&](int ply) {
      const Colour side = ((ply - PERFT_ROOT_PLY) & 1) ? opposite(root_side) : root_side;
      if (g_position.pieces[WHITE_QUEEN] | g_position.pieces[BLACK_QUEEN] | g_position.pieces[WHITE_KNIGHT] |
          g_position.pieces[BLACK_KNIGHT])
        return;  // a promotion ended the pawn ending
      PlyRecord general{}, pawns{};
      const EvalSums g = evaluate_instance(MATERIAL_CLASS_GENERAL, side, general);
      const EvalSums p = evaluate_instance(MATERIAL_CLASS_PAWNS, side, pawns);
      ASSERT_EQ(g.endgame, p.endgame);
      if (general.static_eval != 0) {
        ASSERT_EQ(general.static_eval, pawns.static_eval);
      }
      ++compared;
    };
    perft(line.instance, depth, visit);
  }
  EXPECT_GT(compared, 4000);
}

}  // namespace
