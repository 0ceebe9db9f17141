// The match referee's board: game ends (mate, stalemate, the fifty-move
// rule, repetitions with their en-passant and castling subtleties,
// insufficient material), what counts as a legal move, the move counters
// and the notation written into PGN files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/referee.h"

namespace {

using referee::Board;
using referee::GameEnd;

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

Board after(const std::string& fen, const std::string& moves) {
  Board b;
  EXPECT_TRUE(referee::play_line(b, fen, words(moves))) << fen << " / " << moves;
  return b;
}

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(RefereeBoard, GameEnds) {
  struct Case {
    const char* what;
    const char* fen;
    const char* moves;
    GameEnd end;
  } cases[] = {
      {"fool's mate", START, "f2f3 e7e5 g2g4 d8h4", GameEnd::CHECKMATE},
      {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", GameEnd::STALEMATE},
      {"stalemate by a move", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f7", GameEnd::STALEMATE},
      {"check is not mate", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", GameEnd::NONE},
      {"the hundredth reversible half-move", "4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "a1a2", GameEnd::FIFTY_MOVES},
      {"ninety-nine are not enough", "4k3/8/8/8/8/8/8/R3K3 w - - 98 80", "a1a2", GameEnd::NONE},
      {"a pawn move starts the count again", "4k3/8/8/8/8/8/P7/R3K3 w - - 99 80", "a2a3", GameEnd::NONE},
      {"a capture starts it again", "4k3/8/8/8/8/8/r7/R3K3 w - - 99 80", "a1a2", GameEnd::NONE},
      {"mate on the hundredth half-move wins", "7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8", GameEnd::CHECKMATE},
      {"third occurrence", START, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", GameEnd::THREEFOLD},
      {"second occurrence", START, "g1f3 g8f6 f3g1 f6g8", GameEnd::NONE},
      {"king and king", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", "", GameEnd::INSUFFICIENT_MATERIAL},
      {"king and knight", "8/8/8/4k3/8/8/8/4KN2 b - - 0 1", "", GameEnd::INSUFFICIENT_MATERIAL},
      {"king and bishop", "8/8/2b5/4k3/8/8/8/4K3 w - - 0 1", "", GameEnd::INSUFFICIENT_MATERIAL},
      {"the last man taken", "8/8/8/8/8/8/1r6/K5k1 w - - 0 1", "a1b2", GameEnd::INSUFFICIENT_MATERIAL},
      {"a bishop promotion leaves king and bishop", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8b",
       GameEnd::INSUFFICIENT_MATERIAL},
      {"bishop against bishop plays on", "8/8/2b5/4k3/8/8/8/4KB2 w - - 0 1", "", GameEnd::NONE},
      {"two knights play on", "8/8/8/4k3/8/8/8/3NKN2 w - - 0 1", "", GameEnd::NONE},
      {"a pawn plays on", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "", GameEnd::NONE},
      {"a rook plays on", "8/8/8/4k3/8/8/8/4KR2 w - - 0 1", "", GameEnd::NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(after(c.fen, c.moves).game_end(), c.end) << c.what;
}

// A position repeats only with the same rights and the same en-passant
// capture actually playable: a cycle of king or knight moves counts from
// the first position it really returns to.
TEST(RefereeBoard, RepetitionsCountRightsAndPlayableEnPassant) {
  struct Case {
    const char* what;
    const char* fen;
    const char* first;  // played before the cycles
    const char* cycle;  // returns to the position after `first`, but for what the case is about
    int counts[3];      // repetitions after one, two and three cycles
  } cases[] = {
      // After d7d5 the capture e5xd6 can be played; after the cycle it cannot.
      {"en passant playable", "4k3/3p4/8/4P3/8/8/8/4K1N1 b - - 0 1", "d7d5", "g1f3 e8e7 f3g1 e7e8", {1, 2, 3}},
      // Here e5xd6 would open the rank to the king: the square is no right.
      {"en passant pinned", "4k3/3p4/8/r3P2K/8/8/8/8 b - - 0 1", "d7d5", "h5h6 e8e7 h6h5 e7e8", {2, 3, 4}},
      // The rooks go and come back, but the rights are gone.
      {"castling rights lost", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "h1g1 h8g8 g1h1 g8h8", {1, 2, 3}},
      {"rights kept", "r3k1nr/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "", "g1f3 g8f6 f3g1 f6g8", {2, 3, 4}},
      {"plain cycle", START, "", "b1c3 b8c6 c3b1 c6b8", {2, 3, 4}},
  };
  for (const Case& c : cases) {
    Board b = after(c.fen, c.first);
    for (int i = 0; i < 3; ++i) {
      for (const auto& m : words(c.cycle)) ASSERT_TRUE(b.play(m)) << c.what << ": " << m;
      EXPECT_EQ(b.repetitions(), c.counts[i]) << c.what << " after cycle " << i + 1;
      EXPECT_EQ(b.game_end() == GameEnd::THREEFOLD, c.counts[i] >= 3) << c.what << " after cycle " << i + 1;
    }
  }
}

TEST(RefereeBoard, LegalMovesAreExactlyTheRules) {
  Board b;
  EXPECT_EQ(b.legal_moves().size(), 20u);
  for (const char* bad : {"e2e5", "e1g1", "e7e5", "a1a1", "e2e4q", "e2", "", "i9a1", "g1g3"})
    EXPECT_FALSE(b.play(bad)) << bad;
  EXPECT_EQ(b.fen(), START);  // a refused move changes nothing

  // The general instance counts, bishop promotions added: a known total.
  b.set_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  EXPECT_EQ(b.legal_moves().size(), 48u);
  EXPECT_TRUE(b.find("e1g1") && b.find("e1c1"));

  // Promotions: four men to choose, none without a letter.
  b.set_fen("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  for (const char* m : {"e7e8q", "e7e8r", "e7e8b", "e7e8n"}) EXPECT_TRUE(b.find(m)) << m;
  EXPECT_FALSE(b.find("e7e8"));
  ASSERT_TRUE(b.play("e7e8b"));
  EXPECT_EQ(b.fen(), "4B3/8/8/8/8/8/k7/4K3 b - - 0 1");

  // A pinned knight stays; a king does not walk into check.
  b.set_fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_FALSE(b.find("e2c3"));
  EXPECT_FALSE(b.find("e1e2"));
  EXPECT_TRUE(b.find("e1d1"));
}

TEST(RefereeBoard, CountersAndSetUp) {
  Board b = after(START, "e2e4 c7c5 g1f3");
  EXPECT_EQ(b.fen(), "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
  ASSERT_TRUE(b.play("d7d6"));
  EXPECT_EQ(b.halfmove_clock(), 0);
  EXPECT_EQ(b.fullmove_number(), 3);
  // Four fields are enough; the counters then start at 0 and 1.
  EXPECT_TRUE(b.set_fen("4k3/8/8/8/8/8/8/4K3 b - -"));
  EXPECT_EQ(b.fen(), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  // Positions that are not legal leave the board as it was.
  for (const char* bad :
       {"", "garbage", "8/8/8/8/8/8/8/8 w - -", "4k3/8/8/8/8/8/4q3/4K3 b - - 0 1", "4k3/8/8/8/8/8/8/4K3 w K - 0 1",
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 0", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra"})
    EXPECT_FALSE(b.set_fen(bad)) << bad;
  EXPECT_EQ(b.fen(), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
}

TEST(RefereeBoard, StandardNotation) {
  struct Case {
    const char* fen;
    const char* move;
    const char* san;
  } cases[] = {
      {START, "g1f3", "Nf3"},
      {START, "e2e4", "e4"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a3a2", "Q3a2"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "b8=Q+"},
      {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8b", "e8=B"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", "Kxd2"},
  };
  for (const Case& c : cases) {
    Board b;
    ASSERT_TRUE(b.set_fen(c.fen)) << c.fen;
    EXPECT_EQ(b.san(c.move), c.san) << c.fen << " " << c.move;
  }
  EXPECT_EQ(Board().san("e2e5"), "");
}

}  // namespace
