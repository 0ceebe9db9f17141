// Move-path counts against the known values of tests/data/perft.txt, and
// differential checks of the generators: each specialised instance against
// the general one, evasions against the full move list, and every move of
// the games in tests/data/games.txt found among the generated moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "move_lists.h"
#include "position/history.h"
#include "position/position_check.h"
#include "position/position_command.h"
#include "test_support.h"

using namespace test_lists;

#ifndef VANTOR_DEEP_PERFT_LIMIT
#define VANTOR_DEEP_PERFT_LIMIT 0  // no limit
#endif

namespace {

// Counts up to this size belong to the quick test; larger ones to the deep one.
constexpr std::uint64_t SHALLOW_COUNT_MAX = 2'000'000;

void set_up_checked(const PerftCase& p) {
  set_position_fen(p.fen.c_str());
  ASSERT_TRUE(position_is_valid()) << p.fen;
  ASSERT_TRUE(instance_accepts_position(p.instance)) << p.fen;
}

// Compares every count of the table from low to high (0: no bound); a range
// that holds no count fails rather than passing with nothing compared.
void check_counts(std::uint64_t low, std::uint64_t high) {
  const auto lines = load_perft_cases();
  ASSERT_GE(lines.size(), 30u);
  int compared = 0;
  for (const PerftCase& p : lines) {
    ASSERT_NE(p.instance, MATERIAL_CLASS_COUNT) << p.fen;
    for (std::size_t d = 0; d < p.counts.size(); ++d) {
      if (p.counts[d] < low || (high && p.counts[d] > high)) continue;
      set_up_checked(p);
      EXPECT_EQ(perft(p.instance, static_cast<int>(d + 1)), p.counts[d])
          << material_class_name(p.instance) << " depth " << d + 1 << " " << p.fen;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0) << "no count between " << low << " and " << high;
}

}  // namespace

TEST(Perft, KnownCounts) { check_counts(0, SHALLOW_COUNT_MAX); }

// The large counts; run as a separate, slower test (and only in part in a
// sanitizer build, whose limit the build sets).
TEST(PerftDeep, KnownCounts) { check_counts(SHALLOW_COUNT_MAX + 1, VANTOR_DEEP_PERFT_LIMIT); }

TEST(Perft, DivideSumsToTheTotal) {
  set_position_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  std::uint64_t sum = 0;
  int moves = 0;
  const std::uint64_t total = perft_divide(MATERIAL_CLASS_GENERAL, 3, [&](Move, std::uint64_t count) {
    sum += count;
    ++moves;
  });
  EXPECT_EQ(total, 97862u);
  EXPECT_EQ(sum, total);
  EXPECT_EQ(moves, 48);
}

TEST(Perft, WalkRestoresThePosition) {
  set_position_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  const Position before = g_position;
  perft(MATERIAL_CLASS_GENERAL, 3);
  EXPECT_EQ(std::memcmp(&before, &g_position, offsetof(Position, key_history)), 0);
}

// ------------------------------------------------------------ differential

namespace {

// The general instance's list with instance m's promotion rule applied: no
// rook promotions where the instance has none, and knight promotions only
// where a knight on the promotion square attacks the enemy king when the
// instance asks for that.
bool kept_by(MaterialClass m, Move move) {
  const Move kind = move & MOVE_PROMOTION_MASK;
  if (kind == MOVE_PROMOTE_ROOK && !instance_rules(m).rook_promotion) return false;
  if (kind == MOVE_PROMOTE_KNIGHT && instance_rules(m).knight_promotion_checks)
    return (knight_attacks[move_to(move)] & g_position.pieces[make_piece(KING, opposite(side_to_move))]) != 0;
  return true;
}

std::vector<Move> filtered(MaterialClass m, const std::vector<Move>& general) {
  std::vector<Move> out;
  for (Move move : general)
    if (kept_by(m, move)) out.push_back(move);
  return out;
}

// Pseudo-random history values, many of them tied at 256; a few fixed
// tables, one picked by the seed, set alike in both instances.
const std::vector<HistoryTable>& scrambled_tables() {
  static const std::vector<HistoryTable> tables = [] {
    std::vector<HistoryTable> t(8);
    std::uint32_t x = 12345;
    for (HistoryTable& table : t)
      for (std::uint32_t& v : table) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v = 256 + (x & 1 ? 0 : x % 700);
      }
    return t;
  }();
  return tables;
}

void scramble_history(MaterialClass m, std::uint32_t seed) {
  const HistoryTable& values = scrambled_tables()[seed % 8];
  history_table<MATERIAL_CLASS_GENERAL> = values;
  dispatch_material_class(m, [&]<MaterialClass M>() { history_table<M> = values; });
}

void reset_history(MaterialClass m) {
  reset_history_table<MATERIAL_CLASS_GENERAL>();
  dispatch_material_class(m, []<MaterialClass M>() { reset_history_table<M>(); });
}

int positions_compared = 0;

// Compares every list of instance m with the general instance's at the
// current position (side_to_move to move).
void compare_with_general(MaterialClass m, std::uint32_t seed) {
  const PlyRecord general_rec = attack_maps_of(MATERIAL_CLASS_GENERAL), rec = attack_maps_of(m);
  ASSERT_EQ(rec.attacked_by_white, general_rec.attacked_by_white);
  ASSERT_EQ(rec.attacked_by_black, general_rec.attacked_by_black);
  const Bitboard enemy = enemy_attacks(rec);
  const Bitboard enemy_pawns = g_position.pieces[make_piece(PAWN, opposite(side_to_move))];
  const bool in_check = (enemy & g_position.pieces[make_piece(KING, side_to_move)]) != 0;
  ++positions_compared;

  if (in_check) {
    for (Bitboard targets : {ALL_SQUARES, enemy_men(), enemy_men() & ~enemy_pawns}) {
      const Evasions general = evasions(MATERIAL_CLASS_GENERAL, ~enemy, targets);
      const Evasions mine = evasions(m, ~enemy, targets);
      ASSERT_EQ(mine.moves, filtered(m, general.moves)) << material_class_name(m);
      ASSERT_EQ(mine.count, static_cast<int>(mine.moves.size()));
    }
    return;
  }
  for (Bitboard targets : {enemy_men(), enemy_men() & ~enemy_pawns}) {
    const Captures general = captures(MATERIAL_CLASS_GENERAL, targets, general_rec);
    const Captures mine = captures(m, targets, rec);
    std::vector<std::uint32_t> general_keys;
    for (std::size_t i = 0; i < general.moves.size(); ++i)
      if (kept_by(m, general.moves[i])) general_keys.push_back(general.keys[i]);
    ASSERT_EQ(mine.moves, filtered(m, general.moves)) << material_class_name(m);
    ASSERT_EQ(mine.keys, general_keys) << material_class_name(m);
  }
  ASSERT_EQ(quiet_moves(m, enemy), quiet_moves(MATERIAL_CLASS_GENERAL, enemy)) << material_class_name(m);
  // With history values that reorder the list and two moves left out.
  scramble_history(m, seed);
  const std::vector<Move> plain = quiet_moves(MATERIAL_CLASS_GENERAL, enemy);
  const Move out0 = plain.empty() ? 0 : plain[0], out1 = plain.size() > 2 ? plain[2] : 0;
  const Move excluded[5] = {out1, 0, out0, NO_EXCLUDED_MOVE, 0};
  const std::vector<Move> general = quiet_moves(MATERIAL_CLASS_GENERAL, enemy, excluded);
  reset_history(m);
  scramble_history(m, seed);
  ASSERT_EQ(quiet_moves(m, enemy, excluded), general) << material_class_name(m);
  reset_history(m);
}

void compare_all_instances(std::uint32_t seed) {
  for (int i = 1; i < MATERIAL_CLASS_COUNT; ++i) {
    const auto m = static_cast<MaterialClass>(i);
    if (instance_accepts_position(m)) compare_with_general(m, seed);
  }
}

// The legal moves of instance m from one source of candidates.
enum Source { EVASION_LIST, FULL_LIST, FULL_LIST_WITHOUT_CASTLING };

std::vector<Move> legal_moves(MaterialClass m, Source source) {
  std::vector<Move> legal;
  dispatch_instance(m, side_to_move, [&]<MaterialClass M, Colour Us>() {
    PlyRecord rec{}, child{};
    compute_attack_maps<M>(rec);
    const Bitboard enemy = Us == WHITE ? rec.attacked_by_black : rec.attacked_by_white;
    std::vector<Move> candidates;
    if (source == EVASION_LIST) {
      ScoredMove list[EVASION_LIST_MAX];
      generate_evasions<M, Us>(list, ~enemy, ALL_SQUARES);
      for (int i = 0; list[i].move; ++i) candidates.push_back(list[i].move);
    } else {
      CaptureList caps;
      generate_captures<M, Us>(caps.moves, caps.keys, g_position.pieces[opposite(Us)], rec);
      for (int i = 0; caps.moves[i]; ++i) candidates.push_back(caps.moves[i]);
      Move quiet[QUIET_LIST_MAX];
      generate_quiet_moves<M, Us>(quiet, enemy, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE,
                                  NO_EXCLUDED_MOVE);
      for (int i = 0; quiet[i]; ++i)
        if (!(source == FULL_LIST_WITHOUT_CASTLING && (quiet[i] & MOVE_CASTLING))) candidates.push_back(quiet[i]);
    }
    for (Move move : candidates) {
      keep_node_hook_inert();
      UndoRecord undo;
      make_move<M, Us>(move, undo);
      compute_attack_maps<M>(child);
      const Bitboard theirs = Us == WHITE ? child.attacked_by_black : child.attacked_by_white;
      if (!(theirs & g_position.pieces[make_piece(KING, Us)])) legal.push_back(move);
      unmake_move<M, Us>(move, undo);
    }
  });
  return legal;
}

bool in_check() {
  PlyRecord rec{};
  compute_attack_maps<MATERIAL_CLASS_GENERAL>(rec);
  return (enemy_attacks(rec) & g_position.pieces[make_piece(KING, side_to_move)]) != 0;
}

// In check, the evasion list yields the same legal moves as the full list
// (castling aside: leaving check by castling is the evasion rules' to refuse).
void compare_evasions_with_full_list(MaterialClass m) {
  if (!in_check()) return;
  std::vector<Move> from_evasions = legal_moves(m, EVASION_LIST);
  std::vector<Move> from_all = legal_moves(m, FULL_LIST_WITHOUT_CASTLING);
  std::sort(from_evasions.begin(), from_evasions.end());
  std::sort(from_all.begin(), from_all.end());
  ASSERT_EQ(from_evasions, from_all) << material_class_name(m);
}

}  // namespace

// Every node of short walks from the positions of perft.txt, in the general
// instance and in the line's own.
TEST(Differential, InstancesAgreeOnWalkedPositions) {
  positions_compared = 0;
  for (const PerftCase& p : load_perft_cases()) {
    set_up_checked(p);
    const Colour root = side_to_move;
    const int depth = p.counts.size() > 2 && p.counts[2] <= 10000 ? 3 : 2;
    std::uint32_t seed = 1;
    std::vector<MaterialClass> walkers = {MATERIAL_CLASS_GENERAL};
    if (p.instance != MATERIAL_CLASS_GENERAL) walkers.push_back(p.instance);
    for (MaterialClass walker : walkers) {
      set_position_fen(p.fen.c_str());
      auto visit = [&](int ply) {
        side_to_move = root ^ ((ply - PERFT_ROOT_PLY) & 1);
        compare_all_instances(++seed);
        compare_evasions_with_full_list(walker);
        side_to_move = root;
      };
      visit(PERFT_ROOT_PLY);
      perft(walker, depth, visit);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  EXPECT_GT(positions_compared, 10000);
}

// Replays the games with the general instance's legal moves: every game move
// must be among them; each position on the way is compared across the
// instances that could run on it.
TEST(Differential, EveryGameMoveIsGenerated) {
  positions_compared = 0;
  int plies = 0;
  for (const GameRecord& g : load_games()) {
    set_position_fen(g.fen.c_str());
    ASSERT_TRUE(position_is_valid()) << g.fen;
    for (const std::string& text : g.moves) {
      compare_all_instances(static_cast<std::uint32_t>(plies));
      compare_evasions_with_full_list(MATERIAL_CLASS_GENERAL);
      if (testing::Test::HasFatalFailure()) return;
      ++plies;
      if (text.size() == 5 && text[4] == 'b') {
        // No engine move promotes to a bishop; such a move comes in through
        // the protocol path only.
        ASSERT_TRUE(apply_position_move(parse_move_text(text)));
        init_position_from_board(g_position);
        continue;
      }
      const std::vector<Move> legal = legal_moves(MATERIAL_CLASS_GENERAL, in_check() ? EVASION_LIST : FULL_LIST);
      auto found = std::find_if(legal.begin(), legal.end(), [&](Move m) {
        char buf[8];
        move_to_text(m, buf);
        return text == buf;
      });
      ASSERT_NE(found, legal.end()) << "game move " << text << " not generated in " << g.fen;
      UndoRecord undo;
      keep_node_hook_inert();
      if (side_to_move == WHITE)
        make_move<MATERIAL_CLASS_GENERAL, WHITE>(*found, undo);
      else
        make_move<MATERIAL_CLASS_GENERAL, BLACK>(*found, undo);
      side_to_move = opposite(side_to_move);
    }
  }
  EXPECT_GT(plies, 5000);
  EXPECT_GT(positions_compared, 1000);
}
