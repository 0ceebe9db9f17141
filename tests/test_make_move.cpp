// Make, unmake and the null move in every instance: real games replayed move
// by move, each step checked against a recomputation from the board and each
// take-back against the position before the move.
#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "position/fen.h"
#include "position/instance_men.h"
#include "position/make_move.h"
#include "position/protocol_move.h"
#include "tables/keys.h"
#include "tables/psq.h"
#include "test_support.h"

namespace {

using test::GameRecord;

// Checks one move at the current position in instance M: make, compare with
// the recomputation, unmake, compare with the position before; likewise a
// null move with the caller's restore. Leaves the position unchanged.
template <MaterialClass M>
void check_move_round_trip(Colour side, Move move, const std::string& where) {
  static Position before;
  before = g_position;
  UndoRecord undo;
  test::make_for<M>(side, move, undo);
  ASSERT_TRUE(test::derived_fields_match(opposite(side), RULES<M>.carries_psq_opening)) << where;
  ASSERT_EQ(g_position.history_count, before.history_count + 1) << where;
  ASSERT_EQ(g_position.key_history[before.history_count], before.key) << where;
  test::unmake_for<M>(side, move, undo);
  ASSERT_TRUE(test::same_position(g_position, before)) << where;
  // The slot at the old count keeps the key make stored.
  ASSERT_EQ(g_position.key_history[before.history_count], before.key) << where;

  NullMoveUndo null_undo;
  test::null_for<M>(side, null_undo);
  {
    Position passed = before;
    passed.ep_square = 0;
    const Colour saved = side_to_move;
    side_to_move = opposite(side);
    ASSERT_EQ(g_position.key, compute_hash_key(passed)) << where;
    side_to_move = saved;
  }
  ASSERT_EQ(g_position.rule50, RULES<M>.null_move_resets_rule50 ? 0u : before.rule50) << where;
  ASSERT_EQ(g_position.key_history[before.history_count], before.key) << where;
  restore_null_move(null_undo);
  ASSERT_TRUE(test::same_position(g_position, before)) << where;
}

// Where in a game instance M takes over: the general instance from the
// start, the castling instance while rights remain, the mixed instance once
// they are gone, an endgame instance once the men are all of its class.
template <MaterialClass M>
bool instance_covers_position(bool already_active) {
  if constexpr (M == MATERIAL_CLASS_GENERAL) return true;
  if constexpr (M == MATERIAL_CLASS_CASTLING) return g_position.castling != 0;
  if constexpr (M == MATERIAL_CLASS_MIXED) return g_position.castling == 0;
  if (g_position.castling != 0) return false;
  return already_active ? instance_handles_men(M) : test::men_are_class_pieces(M);
}

template <MaterialClass M>
int replay_games_in_instance(const std::vector<GameRecord>& games) {
  int checked = 0;
  for (std::size_t g = 0; g < games.size(); ++g) {
    set_position_fen(games[g].fen.c_str());
    Colour side = side_to_move;
    bool active = false;
    for (std::size_t i = 0; i < games[g].moves.size(); ++i) {
      const bool covers = instance_covers_position<M>(active);
      if (active && !covers) break;  // the instance never runs past here
      active = covers;
      const Move move = test::engine_move_from_text(games[g].moves[i], active ? M : MATERIAL_CLASS_GENERAL);
      if (move == MOVE_NONE) break;  // no engine word for this promotion
      const std::string where = "game " + std::to_string(g + 1) + " move " + std::to_string(i + 1) + " " +
                                games[g].moves[i] + " in " + material_class_name(M);
      UndoRecord undo;
      if (active) {
        check_move_round_trip<M>(side, move, where);
        if (::testing::Test::HasFatalFailure()) return checked;
        ++checked;
        test::make_for<M>(side, move, undo);
        EXPECT_TRUE(test::derived_fields_match(opposite(side), RULES<M>.carries_psq_opening)) << where;
      } else {
        test::make_for<MATERIAL_CLASS_GENERAL>(side, move, undo);
      }
      side = opposite(side);
    }
  }
  return checked;
}

TEST(MakeMove, EveryMoveRoundTripsInEveryInstance) {
  const auto games = test::load_games();
  ASSERT_GE(games.size(), 100u);
  std::map<std::string, int> counts;
  auto run = [&]<MaterialClass M>() { counts[material_class_name(M)] = replay_games_in_instance<M>(games); };
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) {
    dispatch_material_class(static_cast<MaterialClass>(m), run);
    if (HasFatalFailure()) return;
  }
  for (const auto& [name, n] : counts) RecordProperty(name, n);
  // The games reach every class; each must have been exercised.
  for (const auto& [name, n] : counts) EXPECT_GT(n, 500) << name;
}

struct WorkedMove {
  const char* name;
  MaterialClass instance;
  const char* fen;
  Move move;
  // Expected after the move.
  PieceCode on_to;
  int opening_change;  // 0x7FFFFFFF: not checked
  std::uint32_t castling;
  std::uint32_t ep_square;
  int material_index_change;
};

TEST(MakeMove, SpecialMovesSetTheirFields) {
  constexpr int ANY = 0x7FFFFFFF;
  const WorkedMove cases[] = {
      {"knight promotion by capture", MATERIAL_CLASS_GENERAL, "6rk/7P/8/8/8/8/8/K7 w - -",
       make_move_word(H7, G8, MOVE_PROMOTE_KNIGHT), WHITE_KNIGHT, ANY, 0, 0, -12 + 324 - 2916},
      {"knight word in castling instance", MATERIAL_CLASS_CASTLING, "6rk/7P/8/8/8/8/8/K6R w K -",
       make_move_word(H7, G8, MOVE_PROMOTE_KNIGHT), WHITE_KNIGHT, ANY, 1, 0, -12 + 324 - 2916},
      {"rook word in general", MATERIAL_CLASS_GENERAL, "7k/P7/8/8/8/8/8/K7 w - -",
       make_move_word(A7, A8, MOVE_PROMOTE_ROOK), WHITE_ROOK, ANY, 0, 0, 4 - 2916},
      {"rook word elsewhere is a knight", MATERIAL_CLASS_PAWNS, "7k/P7/8/8/8/8/8/K7 w - -",
       make_move_word(A7, A8, MOVE_PROMOTE_ROOK), WHITE_KNIGHT, ANY, 0, 0, 324 - 2916},
      {"rook word in mixed is a knight", MATERIAL_CLASS_MIXED, "7k/P7/8/8/8/8/8/K7 w - -",
       make_move_word(A7, A8, MOVE_PROMOTE_ROOK), WHITE_KNIGHT, ANY, 0, 0, 324 - 2916},
      {"white short castling", MATERIAL_CLASS_GENERAL, "4k3/8/8/8/8/8/8/4K2R w K -", MOVE_WHITE_CASTLE_SHORT,
       WHITE_KING, 208 + (1876 - 0), 0, 0, 0},
      {"black long castling", MATERIAL_CLASS_CASTLING, "r3k3/8/8/8/8/8/8/4K3 b q -", MOVE_BLACK_CASTLE_LONG, BLACK_KING,
       -312 - (938 - 0), 0, 0, 0},
      {"rook taken on h8 ends the right", MATERIAL_CLASS_GENERAL, "4k2r/8/8/8/8/8/8/4K2R w Kk -",
       make_move_word(H1, H8), WHITE_ROOK, ANY, 0, 0, -12},
      {"double step without a capturer", MATERIAL_CLASS_GENERAL, START_POSITION_FEN, make_move_word(E2, E4), WHITE_PAWN,
       ANY, 15, 0, 0},
      {"double step beside an enemy pawn", MATERIAL_CLASS_GENERAL, "4k3/8/8/8/3p4/8/4P3/4K3 w - -",
       make_move_word(E2, E4), WHITE_PAWN, ANY, 0, E3, 0},
      {"black double step beside e5", MATERIAL_CLASS_ROOKS, "4k3/5p2/8/4P3/8/8/8/4K3 b - -", make_move_word(F7, F5),
       BLACK_PAWN, ANY, 0, F6, 0},
      {"en passant", MATERIAL_CLASS_GENERAL, "4k3/8/8/4Pp2/8/8/8/4K3 w - f6", make_move_word(E5, F6, MOVE_EN_PASSANT),
       WHITE_PAWN, ANY, 0, 0, -26244},
  };
  test::SideToMoveGuard guard;
  for (const WorkedMove& c : cases) {
    set_position_fen(c.fen);
    const Colour side = side_to_move;
    const Position before = g_position;
    UndoRecord undo;
    dispatch_material_class(c.instance, [&]<MaterialClass M>() {
      test::make_for<M>(side, c.move, undo);
      EXPECT_EQ(g_position.board[move_to(c.move)], c.on_to) << c.name;
      if (c.opening_change != ANY) {
        EXPECT_EQ(g_position.psq_opening - before.psq_opening, c.opening_change) << c.name;
      }
      EXPECT_EQ(g_position.castling, c.castling) << c.name;
      EXPECT_EQ(g_position.ep_square, c.ep_square) << c.name;
      EXPECT_EQ(static_cast<int>(g_position.material_index - before.material_index), c.material_index_change) << c.name;
      EXPECT_TRUE(test::derived_fields_match(opposite(side), true)) << c.name;
      if (c.move & MOVE_CASTLING) {
        EXPECT_EQ(g_position.rule50, 0u) << c.name;
        EXPECT_EQ(g_position.psq_endgame - before.psq_endgame,
                  psq(c.on_to, move_to(c.move)).endgame - psq(c.on_to, move_from(c.move)).endgame)
            << c.name;
      }
      if (c.move & MOVE_EN_PASSANT) {
        EXPECT_EQ(undo.captured, static_cast<std::uint32_t>(EMPTY));
        EXPECT_EQ(g_position.board[move_to(c.move) ^ 8], EMPTY);
      }
      test::unmake_for<M>(side, c.move, undo);
      EXPECT_TRUE(test::same_position(g_position, before)) << c.name;
    });
  }
}

TEST(MakeMove, ChangesOnlyTheMoversKeysAndTheSide) {
  set_position_fen(START_POSITION_FEN);
  const std::uint64_t key = g_position.key;
  UndoRecord undo;
  test::make_for<MATERIAL_CLASS_GENERAL>(WHITE, make_move_word(E2, E4), undo);
  EXPECT_EQ(g_position.key, key ^ piece_key(WHITE_PAWN, E2) ^ piece_key(WHITE_PAWN, E4) ^ SIDE_KEY);
}

TEST(NullMove, ClearsEnPassantAndRestores) {
  set_position_fen("4k3/8/8/4Pp2/8/8/8/4K3 w - f6");
  ASSERT_EQ(g_position.ep_square, static_cast<std::uint32_t>(F6));
  g_position.rule50 = 7;
  g_position.history_count = 9;
  const Position before = g_position;
  auto check = [&]<MaterialClass M>() {
    NullMoveUndo undo;
    make_null_move<M, WHITE>(undo);
    EXPECT_EQ(g_position.ep_square, 0u);
    EXPECT_EQ(g_position.key, before.key ^ SIDE_KEY ^ ep_keys[F6 & 7]);
    EXPECT_EQ(g_position.rule50, M == MATERIAL_CLASS_GENERAL ? 7u : 0u);
    EXPECT_EQ(g_position.history_count, 10u);
    // A move made on top of the pass stores its key at the next index.
    UndoRecord move_undo;
    const std::uint64_t passed_key = g_position.key;
    test::make_for<M>(BLACK, make_move_word(E8, D8), move_undo);
    EXPECT_EQ(g_position.key_history[10], passed_key);
    test::unmake_for<M>(BLACK, make_move_word(E8, D8), move_undo);
    restore_null_move(undo);
    EXPECT_TRUE(test::same_position(g_position, before));
  };
  for_each_material_class(check);
}

// The per-instance rows of make and unmake, written out instance by
// instance rather than read back from the rules record, so that a wrong row
// in the record cannot agree with itself.
struct InstanceRow {
  MaterialClass instance;
  bool castles;               // rights follow the squares, and a castling word moves the rook
  PieceCode rook_word_gives;  // the man 0x8000 alone puts on the last rank
  bool carries_opening;       // the mover's opening value enters psq_opening
};

constexpr InstanceRow INSTANCE_ROWS[] = {
    {MATERIAL_CLASS_GENERAL, true, WHITE_ROOK, true},
    {MATERIAL_CLASS_PAWNS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_BISHOPS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_KNIGHTS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_QUEENS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_ROOKS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_ROOKS_BISHOPS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_ROOKS_KNIGHTS, false, WHITE_KNIGHT, false},
    {MATERIAL_CLASS_CASTLING, true, WHITE_KNIGHT, true},
    {MATERIAL_CLASS_MIXED, false, WHITE_KNIGHT, true},
};
static_assert(std::size(INSTANCE_ROWS) == MATERIAL_CLASS_COUNT);

TEST(MakeMove, InstanceRows) {
  test::SideToMoveGuard guard;
  for (const InstanceRow& row : INSTANCE_ROWS) {
    const char* name = material_class_name(row.instance);
    dispatch_material_class(row.instance, [&]<MaterialClass M>() {
      // Castling: the rook's half and the rights.
      set_position_fen("4k3/8/8/8/8/8/8/4K2R w K -");
      Position before = g_position;
      UndoRecord undo;
      test::make_for<M>(WHITE, MOVE_WHITE_CASTLE_SHORT, undo);
      EXPECT_EQ(g_position.board[F1], row.castles ? WHITE_ROOK : EMPTY) << name;
      EXPECT_EQ(g_position.board[H1], row.castles ? EMPTY : WHITE_ROOK) << name;
      EXPECT_EQ(g_position.castling, row.castles ? 0u : CASTLE_WHITE_SHORT) << name;
      EXPECT_EQ(g_position.rule50, row.castles ? 0u : 1u) << name;
      test::unmake_for<M>(WHITE, MOVE_WHITE_CASTLE_SHORT, undo);
      EXPECT_TRUE(test::same_position(g_position, before)) << name;

      // A rook leaving its corner ends the right only where rights are kept.
      test::make_for<M>(WHITE, make_move_word(H1, H4), undo);
      EXPECT_EQ(g_position.castling, row.castles ? 0u : CASTLE_WHITE_SHORT) << name;
      test::unmake_for<M>(WHITE, make_move_word(H1, H4), undo);

      // The rook promotion word.
      set_position_fen("7k/P7/8/8/8/8/8/K7 w - -");
      before = g_position;
      const Move promotion = make_move_word(A7, A8, MOVE_PROMOTE_ROOK);
      test::make_for<M>(WHITE, promotion, undo);
      EXPECT_EQ(g_position.board[A8], row.rook_word_gives) << name;
      EXPECT_EQ(g_position.material_index - before.material_index,
                material_index_delta[row.rook_word_gives - 2] - material_index_delta[WHITE_PAWN - 2])
          << name;
      test::unmake_for<M>(WHITE, promotion, undo);
      EXPECT_TRUE(test::same_position(g_position, before)) << name;

      // The mover's opening value; its endgame value moves in every instance.
      set_position_fen("4k3/8/8/8/8/8/8/4K1N1 w - -");
      before = g_position;
      test::make_for<M>(WHITE, make_move_word(G1, F3), undo);
      const int opening = psq(WHITE_KNIGHT, F3).opening - psq(WHITE_KNIGHT, G1).opening;
      const int endgame = psq(WHITE_KNIGHT, F3).endgame - psq(WHITE_KNIGHT, G1).endgame;
      EXPECT_EQ(g_position.psq_opening - before.psq_opening, row.carries_opening ? opening : 0) << name;
      EXPECT_EQ(g_position.psq_endgame - before.psq_endgame, endgame) << name;
      test::unmake_for<M>(WHITE, make_move_word(G1, F3), undo);
      EXPECT_TRUE(test::same_position(g_position, before)) << name;
    });
  }
}

}  // namespace
