// FEN set-up, the derived state of a position and the position check.
#include <gtest/gtest.h>

#include "position/fen.h"
#include "position/position.h"
#include "position/position_check.h"
#include "tables/keys.h"
#include "test_support.h"

namespace {

TEST(DerivedState, StartPosition) {
  set_position_fen(START_POSITION_FEN);
  EXPECT_EQ(g_position.psq_opening, 0);
  EXPECT_EQ(g_position.psq_endgame, 0);
  EXPECT_EQ(g_position.material_balance, 0);
  EXPECT_EQ(g_position.material_index, 236195u);
  EXPECT_EQ(g_position.castling, 15u);
  EXPECT_EQ(side_to_move, WHITE);
  EXPECT_EQ(popcount(g_position.occupied), 32);
  for (Bitboard rotated : {g_position.occupied_r90, g_position.occupied_a8h1, g_position.occupied_a1h8})
    EXPECT_EQ(popcount(rotated), 32);
}

TEST(DerivedState, EmptyBoardKeys) {
  set_position_fen("8/8/8/8/8/8/8/8 w - -");
  EXPECT_EQ(g_position.key, SIDE_KEY);
  EXPECT_EQ(g_position.pawn_key, PAWN_KEY_SEED);
  EXPECT_EQ(g_position.material_index, 0u);
  EXPECT_EQ(g_position.castling, 0u);
  EXPECT_EQ(g_position.ep_square, 0u);
  set_position_fen("8/8/8/8/8/8/8/8 b - -");
  EXPECT_EQ(g_position.key, 0u);
}

TEST(DerivedState, CastlingRightsEnterTheKeyLinearly) {
  set_position_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQ -");
  const std::uint64_t with_rights = g_position.key;
  set_position_fen("r3k2r/8/8/8/8/8/8/R3K2R w - -");
  EXPECT_EQ(with_rights, g_position.key ^ castle_keys[1] ^ castle_keys[2]);
}

TEST(DerivedState, LonePawnSums) {
  set_position_fen("8/8/8/3P4/8/8/8/8 w - -");
  EXPECT_EQ(g_position.psq_opening, 255);
  EXPECT_EQ(g_position.psq_endgame, -97);
  set_position_fen("8/8/8/8/3p4/8/8/8 w - -");
  EXPECT_EQ(g_position.psq_opening, -255);
  EXPECT_EQ(g_position.psq_endgame, 97);
}

TEST(DerivedState, SecondQueenAliasesTheOtherSidesQueen) {
  set_position_fen("4k3/8/8/8/8/8/8/QQ2K3 w - -");
  const std::uint32_t two_white = g_position.material_index;
  set_position_fen("q3k3/8/8/8/8/8/8/4K3 w - -");
  EXPECT_EQ(two_white, 2u);
  EXPECT_EQ(g_position.material_index, 2u);
}

TEST(Fen, FieldsAndCounters) {
  set_position_fen(START_POSITION_FEN);
  const std::uint64_t key = g_position.key;
  set_position_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 37 80");
  EXPECT_EQ(g_position.key, key);
  EXPECT_EQ(g_position.rule50, 0u);
  EXPECT_EQ(g_position.history_count, 0u);

  struct Case {
    const char* rights;
    std::uint32_t expected;
  };
  for (const Case& c : {Case{"Qk", 6}, Case{"kq", 12}, Case{"-", 0}, Case{"KQkq", 15}}) {
    const std::string fen = std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.rights + " -";
    set_position_fen(fen.c_str());
    EXPECT_EQ(g_position.castling, c.expected) << c.rights;
  }

  set_position_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
  EXPECT_EQ(side_to_move, WHITE);
  EXPECT_EQ(g_position.castling, 0u);
  EXPECT_EQ(g_position.material_index, 236195u);
}

TEST(Fen, EnPassantNeedsACapturer) {
  struct Case {
    const char* fen;
    std::uint32_t ep;
  };
  // clang-format off
  const Case cases[] = {
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", E3},   // black pawn beside the pushed pawn
      {"4k3/8/8/8/2p1P3/8/8/4K3 b - e3", 0},   // c4 is not beside e4
      {"4k3/8/8/8/P7/7p/8/4K3 b - a3", 0},     // h3 does not wrap to beside a4
      {"4k3/8/8/8/Pp6/8/8/4K3 b - a3", A3},
      {"4k3/8/8/pP6/8/8/8/4K3 w - a6", A6},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - i3", 0},    // file off the board
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e9", 0},
      {"4k3/8/8/8/3pP3/4B3/8/4K3 b - e3", 0},  // the passed square is occupied
  };
  // clang-format on
  for (const Case& c : cases) {
    set_position_fen(c.fen);
    EXPECT_EQ(g_position.ep_square, c.ep) << c.fen;
  }
}

TEST(Fen, PositionalReadingOfOddRanks) {
  // A 9 or a 0 fills one empty square; the rank's slash then fills another.
  set_position_fen("9/8/8/8/8/8/8/8 w - -");
  EXPECT_EQ(g_position.occupied, 0u);
  // Nine pawn letters: eight pawns, the ninth taken as the separator.
  set_position_fen("ppppppppp/8/8/8/8/8/8/8 w - -");
  EXPECT_EQ(g_position.pieces[BLACK_PAWN], RANK_8);
  EXPECT_EQ(popcount(g_position.occupied), 8);
}

TEST(Fen, ShortAndBrokenTextStaysInBounds) {
  // Each of these ends early or holds bytes outside the piece letters; the
  // set-up must read nothing past the text and leave a consistent record.
  const char* texts[] = {"",
                         "r",
                         "rnbqkbnr/pp",
                         "8/8/8/8/8/8/8/8",
                         "8/8/8/8/8/8/8/8 b",
                         "8/8/8/8/8/8/8/8 b KQ",
                         "\xff\xfe/\x80",
                         "88888888/8",
                         "8/8/8/8/8/8/8/8 w - e"};
  for (const char* t : texts) {
    set_position_fen(t);
    EXPECT_TRUE(test::derived_fields_match(side_to_move, true)) << t;
  }
  set_position_fen("8/8/8/8/8/8/8/8 b KQ");
  EXPECT_EQ(side_to_move, BLACK);
  EXPECT_EQ(g_position.castling, 3u);
}

TEST(PositionCheck, AcceptsAndRefuses) {
  struct Case {
    const char* fen;
    bool valid;
  };
  const Case cases[] = {
      {START_POSITION_FEN, true},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq -", false},  // K without the h1 rook
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq -", false},  // rights without the king
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qkq -", true},
      {"4k3/8/8/8/8/8/8/4K3 w - -", true},
      {"8/8/8/8/8/8/8/4K3 w - -", false},      // no black king
      {"4k3/8/8/8/8/8/8/3KK3 w - -", false},   // two white kings
      {"4k3/8/8/8/8/8/8/4R1K1 w - -", false},  // White to move, Black in check
      {"4k3/8/8/8/8/8/8/4R1K1 b - -", true},   // Black to move, in check: searchable
      {"4k3/8/8/pP6/8/8/8/4K3 w - a6", true},
      // Mend: bounds the fixed lists downstream rely on.
      {"4k3/8/8/8/8/8/8/P3K3 w - -", false},                // pawn on the first rank
      {"P3k3/8/8/8/8/8/8/4K3 w - -", false},                // pawn on the last rank
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - -", false},         // nine pawns
      {"QQQ1k3/8/8/8/8/8/PPPPPPPP/4K3 w - -", false},       // two extra queens, no pawn missing
      {"4k3/8/8/8/8/QQ6/1PPPPPPP/4K3 w - -", true},         // one extra queen, one pawn missing
      {"QQQQk3/QQQQ4/QQQQ4/QQQQ4/8/8/8/4K3 w - -", false},  // seventeen white men
      {"4k3/8/8/8/8/NNNNN3/NNNNN3/4K3 w - -", true},        // eight extra knights for eight missing pawns
      {"4k3/8/8/8/N7/NNNNN3/NNNNN3/4K3 w - -", false},      // nine extra knights
      {"4k3/8/8/8/3Pp3/8/8/4K3 w - e3", false},             // White to move, en-passant square on rank 3
  };
  for (const Case& c : cases) {
    set_position_fen(c.fen);
    EXPECT_EQ(position_is_valid(), c.valid) << c.fen;
  }
}

// En-passant squares the FEN reader would not produce, set by hand with the
// key brought up to date, as a corrupt protocol move list could leave them.
TEST(PositionCheck, EnPassantSquareRules) {
  test::SideToMoveGuard guard;
  struct Case {
    const char* fen;
    Square ep;
    bool valid;
  };
  const Case cases[] = {
      {"4k3/8/8/pP6/8/8/8/4K3 w - -", A6, true},
      {"4k3/8/8/p7/7P/8/8/4K3 w - -", A6, false},   // h4 is not beside a5
      {"4k3/8/8/pP6/8/8/8/4K3 w - -", A3, false},   // wrong rank for White to move
      {"4k3/8/8/1P6/8/8/8/4K3 w - -", A6, false},   // no pushed pawn on a5
      {"4k3/8/n7/pP6/8/8/8/4K3 w - -", A6, false},  // the passed square is occupied
      {"n3k3/8/8/pP6/8/8/8/4K3 w - -", A6, true},   // a8 is not the pawn's origin
      {"4k3/n7/8/pP6/8/8/8/4K3 w - -", A6, false},  // the pawn's origin a7 is occupied
      {"4k3/8/8/8/3pP3/8/8/4K3 b - -", E3, true},
      {"4k3/8/8/8/3pP3/8/4N3/4K3 b - -", E3, false},  // origin e2 occupied
      {"4k3/8/8/8/3pP3/4N3/8/4K3 b - -", E3, false},  // passed square e3 occupied
  };
  for (const Case& c : cases) {
    set_position_fen(c.fen);
    g_position.ep_square = static_cast<std::uint32_t>(c.ep);
    g_position.key = compute_hash_key(g_position);
    EXPECT_EQ(position_is_valid(), c.valid) << c.fen << " ep " << c.ep;
  }
}

TEST(PositionCheck, StaleDerivedFieldsAndHistory) {
  set_position_fen(START_POSITION_FEN);
  ASSERT_TRUE(position_is_valid());
  g_position.key ^= 1;
  EXPECT_FALSE(position_is_valid());
  set_position_fen(START_POSITION_FEN);
  g_position.material_index += 1;
  EXPECT_FALSE(position_is_valid());
  set_position_fen(START_POSITION_FEN);
  g_position.rule50 = 1;  // one reversible move with no key behind it
  EXPECT_FALSE(position_is_valid());
  set_position_fen(START_POSITION_FEN);
  test::SideToMoveGuard guard;
  side_to_move = 2;
  EXPECT_FALSE(position_is_valid());
}

}  // namespace
