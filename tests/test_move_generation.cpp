// Exact lists of the capture, quiet-move and evasion generators in the cases
// where their order, keys and masks matter, and the tables behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "move_lists.h"
#include "position/history.h"
#include "position/lookups.h"
#include "position/position_check.h"
#include "tables/evasion_tables.h"
#include "test_support.h"

using namespace test_lists;

namespace {

// A FEN of the given men, White to move unless black_to_move.
std::string fen_of(const std::vector<std::pair<Square, char>>& men, bool black_to_move) {
  // Zero marks a square that no man names. If two pairs share a square, the later one wins.
  char board[64] = {};
  for (const auto& [s, c] : men) board[s] = c;
  const std::string fen = test::placement_field(board);
  // The last two fields are dashes, so these boards carry neither castling rights nor an en
  // passant square.
  return fen + (black_to_move ? " b - -" : " w - -");
}

// The history tables are global and decide the order of quiet moves, so an entry raised by one
// test would reorder the exact lists of the next. Resetting before each test gives it a known
// start, and resetting afterwards also covers tests outside this fixture that expect the tables at
// rest.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_all_history(); }
  void TearDown() override { reset_all_history(); }
  static void reset_all_history() {
    // Each material class has its own table, so the lambda runs once per class with the class as
    // its template argument. Resetting only the class under test would leave the other tables as
    // they were.
    for_each_material_class([]<MaterialClass M>() { reset_history_table<M>(); });
  }
};

}  // namespace

// ---------------------------------------------------------------- tables

TEST(EvasionTables, CheckBlockOfLinesAndContacts) {
  // An entry is indexed by king first and checker second. Its block holds the squares between the
  // two men plus the checker's own square, and its king_escape lacks the one square directly
  // behind the king on the line of check. With king d4 and checker f4, block is e4 and f4, and c4
  // is forbidden. Where that square would lie off the board, as for e1 and e8, or where the men
  // share no line, as for e1 and f3, nothing is forbidden.
  struct Case {
    Square king, checker;
    Bitboard block, king_escape;
  } cases[] = {
      {E1, E8, squares({E2, E3, E4, E5, E6, E7, E8}), ALL_SQUARES},
      {D4, F4, squares({E4, F4}), ~square_bit(C4)},
      {E2, F3, squares({F3}), ~square_bit(D1)},
      {H4, E4, squares({E4, F4, G4}), ALL_SQUARES},
      {E1, F3, squares({F3}), ALL_SQUARES},
      {E4, E4, squares({E4}), ALL_SQUARES},
      {A1, H8, squares({B2, C3, D4, E5, F6, G7, H8}), ALL_SQUARES},
      {B2, H8, squares({C3, D4, E5, F6, G7, H8}), ~square_bit(A1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "king " << c.king << " checker " << c.checker);
    EXPECT_EQ(check_block[c.king][c.checker].block, c.block);
    EXPECT_EQ(check_block[c.king][c.checker].king_escape, c.king_escape);
  }
}

// Against the slider lookups: on a board with only king and checker, the
// squares between are where the two men's line attacks meet, and the
// forbidden escape is the king's neighbour that a slider on the checker's
// square would reach with the king removed.
TEST(EvasionTables, CheckBlockAgreesWithSliderLookups) {
  for (Square k = 0; k < 64; ++k)
    for (Square c = 0; c < 64; ++c) {
      // Two men on one square have no line between them to measure. The e4, e4 case of the test
      // above fixes what such an entry holds.
      if (k == c) continue;
      // Two boards are needed because the king stops the slider's ray: on the board of both men
      // the attack ends at the king, and only with the king gone does it reach the square behind.
      Position both{}, checker_only{};
      toggle_occupancy(both, k);
      toggle_occupancy(both, c);
      toggle_occupancy(checker_only, c);
      Bitboard block = square_bit(c), escape = ALL_SQUARES;
      for (auto attacks : {bishop_attacks, rook_attacks}) {
        // A slider that does not reach the king must be skipped, because two rooks off each
        // other's lines still have attacks that cross at two corner squares, and these would
        // wrongly enter the block.
        if (!(attacks(c, both) & square_bit(k))) continue;
        // For king d4 and checker f4, the rook attacks of both squares meet only on e4. Added to
        // the checker's own square, that gives the block e4, f4.
        block |= attacks(k, both) & attacks(c, both);
        // Continuing with d4 and f4: without the king the rook on f4 also reaches c4, b4 and a4.
        // Keeping the king's neighbours leaves c4 and e4, and removing what was attacked with the
        // king in place drops e4, so just c4 is forbidden.
        escape &= ~(attacks(c, checker_only) & king_attacks[k] & ~attacks(c, both));
      }
      ASSERT_EQ(check_block[k][c].block, block) << k << " " << c;
      ASSERT_EQ(check_block[k][c].king_escape, escape) << k << " " << c;
    }
}

// The escape table is a mask by piece code: full for a pawn of either colour, empty for every
// other code. A pawn's attack does not run on through the king, so the square behind him stays
// open. The evasion cases below show the difference: a king on e4 may step to f3 when a pawn on d5
// checks, but not when a bishop does.
TEST(EvasionTables, PawnTables) {
  for (PieceCode p = 0; p < 14; ++p)
    EXPECT_EQ(pawn_checker_escape[p], p == WHITE_PAWN || p == BLACK_PAWN ? ALL_SQUARES : 0) << p;
  // West and east say where the capturing pawn stands as seen from the target. White takes on e4
  // from d3 or f3, one rank below, and Black takes on e5 from d6 or f6, one rank above. On the
  // a-file the western entry is empty and on the h-file the eastern one is, so no capturer wraps
  // round the edge.
  EXPECT_EQ(pawn_capturer_west[WHITE][E4], square_bit(D3));
  EXPECT_EQ(pawn_capturer_east[WHITE][E4], square_bit(F3));
  EXPECT_EQ(pawn_capturer_west[WHITE][A5], 0u);
  EXPECT_EQ(pawn_capturer_west[BLACK][E5], square_bit(D6));
  EXPECT_EQ(pawn_capturer_east[BLACK][E5], square_bit(F6));
  EXPECT_EQ(pawn_capturer_east[BLACK][H3], 0u);
  // The capturer of s is the square whose pawn attacks s.
  for (Colour c : {WHITE, BLACK})
    for (Square s = 0; s < 64; ++s) {
      // Collects by brute force the squares from which a pawn of this colour attacks s, which
      // inverts pawn_attacks. The union of the two tables must equal this set, and the two halves
      // must not overlap, or one pawn would count as a capturer from both sides.
      Bitboard from = 0;
      for (Square f = 0; f < 64; ++f)
        if (pawn_attacks[c][f] & square_bit(s)) from |= square_bit(f);
      EXPECT_EQ(pawn_capturer_west[c][s] | pawn_capturer_east[c][s], from) << c << " " << s;
      EXPECT_EQ(pawn_capturer_west[c][s] & pawn_capturer_east[c][s], 0u);
    }
}

// This test calls no reset before its first checks, so it also shows that the tables hold 256
// without one. Writing 999 in the general table must leave the same index of the castling table
// alone. Filling with 7 before the reset makes sure that every entry is rewritten, and the reset
// leaves the table at rest for later tests.
TEST(History, EveryInstanceHasItsOwnTableAtRest) {
  EXPECT_EQ(history_table<MATERIAL_CLASS_MIXED>[0], 256u);
  EXPECT_EQ(history_table<MATERIAL_CLASS_ROOKS>[HISTORY_SIZE - 1], 256u);
  history_table<MATERIAL_CLASS_GENERAL>[history_index(WHITE_KNIGHT, F3)] = 999;
  EXPECT_EQ(history_table<MATERIAL_CLASS_CASTLING>[history_index(WHITE_KNIGHT, F3)], 256u);
  history_table<MATERIAL_CLASS_GENERAL>.fill(7);
  reset_history_table<MATERIAL_CLASS_GENERAL>();
  for (std::uint32_t v : history_table<MATERIAL_CLASS_GENERAL>) ASSERT_EQ(v, 256u);
}

// ---------------------------------------------------------------- captures

TEST_F(GeneratorTest, CapturesExactLists) {
  // Each expected entry is a move, a slash and its ordering key, in the order generated. A
  // promotion to a queen by capture has the key of a pawn taking that victim, such as 393 for a
  // rook; a queening push has 128. Minor promotions have 1 with a capture and 0 without. En
  // passant has 193 for both colours.
  struct Case {
    const char* name;
    const char* fen;
    // The instance decides which promotions are listed. The general one gives queen, knight and
    // rook, and the rooks and bishops one gives queen and knight. The castling and mixed ones add
    // the knight only if it would check: from g8 it attacks f6 and h6 but not e8.
    MaterialClass instance;
    bool without_enemy_pawns;
    const char* expected;
  } cases[] = {
      {"initial position", START_POSITION_FEN, MATERIAL_CLASS_GENERAL, false, ""},
      {"edge pawns do not wrap", "4k3/p7/6n1/7P/1p6/P6p/8/4K3 w - -", MATERIAL_CLASS_GENERAL, false,
       "h5g6/265 a3b4/201"},
      {"en passant does not wrap", "4k3/8/8/pP6/7P/8/8/4K3 w - a6", MATERIAL_CLASS_GENERAL, false, "b5a6ep/193"},
      {"en passant and pushes ignore the targets", "r3k3/1P6/8/pP6/8/8/8/4K3 w - a6", MATERIAL_CLASS_GENERAL, true,
       "b5a6ep/193 b7b8q/128 b7b8n/0 b7b8r/0 b7a8q/393 b7a8n/1 b7a8r/1"},
      {"king takes behind itself on the checking rank", "7k/8/8/8/r3Kp2/8/8/8 w - -", MATERIAL_CLASS_GENERAL, false,
       "e4f4/160"},
      {"king avoids defended men", "7k/8/8/4p3/3pK3/8/8/8 w - -", MATERIAL_CLASS_GENERAL, false, "e4e5/160"},
      {"b7 promotions", "r1b1k3/1P6/8/8/8/8/8/4K3 w - -", MATERIAL_CLASS_GENERAL, false,
       "b7b8q/128 b7b8n/0 b7b8r/0 b7a8q/393 b7a8n/1 b7a8r/1 b7c8q/329 b7c8n/1 b7c8r/1"},
      {"b7 promotions, queen and knight only", "r1b1k3/1P6/8/8/8/8/8/4K3 w - -", MATERIAL_CLASS_ROOKS_BISHOPS, false,
       "b7b8q/128 b7b8n/0 b7a8q/393 b7a8n/1 b7c8q/329 b7c8n/1"},
      {"black pawn takes both ways", "4k3/8/8/8/3p4/2P1P3/8/4K3 b - -", MATERIAL_CLASS_GENERAL, false,
       "d4c3/193 d4e3/193"},
      {"black en passant", "4k3/8/8/8/2Pp4/8/8/4K3 b - c3", MATERIAL_CLASS_GENERAL, false, "d4c3ep/193"},
      {"black en passant from both sides", "4k3/8/8/8/1pPp4/8/8/4K3 b - c3", MATERIAL_CLASS_GENERAL, false,
       "d4c3ep/193 b4c3ep/193"},
      {"white en passant from both sides", "4k3/8/8/1PpP4/8/8/8/4K3 w - c6", MATERIAL_CLASS_GENERAL, false,
       "d5c6ep/193 b5c6ep/193"},
      {"checking knight promotion, king f6", "8/6P1/5k2/8/8/8/8/4K3 w - -", MATERIAL_CLASS_CASTLING, false,
       "g7g8q/128 g7g8n/0"},
      {"checking knight promotion, king h6", "8/6P1/7k/8/8/8/8/4K3 w - -", MATERIAL_CLASS_CASTLING, false,
       "g7g8q/128 g7g8n/0"},
      {"no knight promotion without check", "4k3/6P1/8/8/8/8/8/4K3 w - -", MATERIAL_CLASS_CASTLING, false, "g7g8q/128"},
      {"no knight promotion without check, mixed", "4k3/6P1/8/8/8/8/8/4K3 w - -", MATERIAL_CLASS_MIXED, false,
       "g7g8q/128"},
      {"capture promotion that checks", "4kr2/6P1/7k/8/8/8/8/4K3 w - -", MATERIAL_CLASS_MIXED, false,
       "g7g8q/128 g7g8n/0 g7f8q/393"},
      {"black promotions", "4k3/8/8/8/8/8/6p1/4K2R b - -", MATERIAL_CLASS_GENERAL, false,
       "g2g1q/128 g2g1n/0 g2g1r/0 g2h1q/385 g2h1n/1 g2h1r/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position must be set up first, because the target mask below is read from it.
    set_up(c.fen);
    // The mask limits ordinary captures. En passant and promotion pushes end on empty squares that
    // no mask of enemy men contains, so they are expected even though their squares are missing
    // from it.
    Bitboard targets = enemy_men();
    if (c.without_enemy_pawns) targets &= ~g_position.pieces[make_piece(PAWN, opposite(side_to_move))];
    EXPECT_EQ(captures_text(c.instance, targets), c.expected);
  }
}

// Every mover-victim pair against the table of keys: White's keys, and
// Black's 8 less on the mirrored board.
TEST_F(GeneratorTest, CaptureKeysByMoverAndVictim) {
  // Rows are movers from pawn to king and columns are victims from pawn to queen. The victim
  // decides first: the lowest key in each column exceeds the highest in the column before, so king
  // takes knight at 224 ranks above pawn takes pawn at 201. Within a column the key falls from the
  // pawn's row down to the king's.
  const std::uint32_t white_keys[6][5] = {
      {201, 265, 329, 393, 457}, {192, 260, 324, 392, 456}, {184, 252, 316, 384, 448},
      {176, 240, 304, 376, 440}, {168, 232, 296, 360, 432}, {160, 224, 288, 352, 416},
  };
  // The letters must stay in the order of the table's rows and columns, since the loop counters
  // index both.
  const char movers[] = "PNBRQK", victims[] = "pnbrq";
  // A victim square each mover reaches from d4; the other king stands on h7,
  // off every line from d4.
  const Square victim_square[6] = {E5, E6, E5, D5, D5, D5};
  for (int mover = 0; mover < 6; ++mover)
    for (int victim = 0; victim < 5; ++victim)
      for (bool black : {false, true}) {
        // Flipping these three bits mirrors the rank and keeps the file, so d4 becomes d5 and h7
        // becomes h2.
        auto square = [&](Square s) { return black ? s ^ 56 : s; };
        // Upper and lower case letters differ in this one bit, so the flip changes a man's colour
        // and keeps its kind.
        auto man = [&](char c) { return black ? static_cast<char>(c ^ 0x20) : c; };
        std::vector<std::pair<Square, char>> men = {{square(D4), man(movers[mover])},
                                                    {square(victim_square[mover]), man(victims[victim])},
                                                    {square(H7), man('k')}};
        // When the king is the mover he already stands on d4, and a second king of that side must
        // not be added.
        if (movers[mover] != 'K') men.push_back({square(A1), man('K')});
        set_up(fen_of(men, black).c_str());
        const Captures c = captures(MATERIAL_CLASS_GENERAL, enemy_men());
        SCOPED_TRACE(testing::Message() << movers[mover] << "x" << victims[victim] << (black ? " black" : " white"));
        // The board offers exactly one capture. The check has to stop the test on failure, because
        // the next line reads the first key.
        ASSERT_EQ(c.moves.size(), 1u);
        EXPECT_EQ(c.keys[0], white_keys[mover][victim] - (black ? 8 : 0));
      }
}

// ---------------------------------------------------------------- quiet moves

TEST_F(GeneratorTest, QuietMovesExactLists) {
  // With the history at rest the lists show the order of generation. Pawns come first by ascending
  // square, each with its double push before its single one, and the king's steps come last.
  // Castling precedes the rook moves, short before long. Pawn moves to the last rank are left out,
  // as are captures: the queen on d4 gets neither d5 nor anything beyond it.
  struct Case {
    const char* name;
    const char* fen;
    const char* expected;
  } cases[] = {
      {"start position", START_POSITION_FEN,
       "a2a4 a2a3 b2b4 b2b3 c2c4 c2c3 d2d4 d2d3 e2e4 e2e3 f2f4 f2f3 g2g4 g2g3 h2h4 h2h3 b1a3 b1c3 g1f3 g1h3"},
      {"after 1. e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
       "a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 b8a6 b8c6 g8f6 g8h6"},
      {"castling both ways, White", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
       "e1g1 e1c1 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
       "e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"castling both ways, Black", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -",
       "e8g8 e8c8 a8a2 a8a3 a8a4 a8a5 a8a6 a8a7 a8b8 a8c8 a8d8 h8h2 h8h3 h8h4 h8h5 h8h6 h8h7 h8f8 h8g8 "
       "e8d7 e8e7 e8f7 e8d8 e8f8"},
      {"ascending scan, White", "4k3/p7/8/1P6/1p6/8/P7/4K3 w - -", "a2a4 a2a3 b5b6 e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"ascending scan, Black", "4k3/p7/8/1P6/1p6/8/P7/4K3 b - -", "b4b3 a7a5 a7a6 e8d7 e8e7 e8f7 e8d8 e8f8"},
      {"blocked pawns and no promotions, White", "4k3/6P1/8/8/2p5/3p4/2PP4/4K3 w - -", "c2c3 e1d1 e1f1 e1f2"},
      {"blocked pawns and no promotions, Black", "4k3/2pp4/3P4/2P5/8/8/6p1/4K3 b - -", "c7c6 e8f7 e8d8 e8f8"},
      {"captures are not quiet", "4k3/8/8/3p4/3Q4/8/8/K7 w - -",
       "d4d1 d4g1 d4b2 d4d2 d4f2 d4c3 d4d3 d4e3 d4a4 d4b4 d4c4 d4e4 d4f4 d4g4 d4h4 d4c5 d4e5 d4b6 d4f6 d4a7 d4g7 "
       "d4h8 a1b1 a1a2 a1b2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up(c.fen);
    // The attack mask removes the king's steps to attacked squares. In the blocked White case e1e2
    // is missing because the pawn on d3 attacks e2.
    EXPECT_EQ(list_text(quiet_moves(MATERIAL_CLASS_GENERAL, enemy_attacks())), c.expected);
  }
}

// In the expected texts castling reads like a plain king move, e1g1, so this test compares the
// whole words, which also carry the castling mark.
TEST_F(GeneratorTest, QuietMovesCastlingWords) {
  set_up("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  std::vector<Move> white = quiet_moves(MATERIAL_CLASS_GENERAL, enemy_attacks());
  EXPECT_EQ(white[0], MOVE_WHITE_CASTLE_SHORT);
  EXPECT_EQ(white[1], MOVE_WHITE_CASTLE_LONG);
  set_up("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
  std::vector<Move> black = quiet_moves(MATERIAL_CLASS_GENERAL, enemy_attacks());
  EXPECT_EQ(black[0], MOVE_BLACK_CASTLE_SHORT);
  EXPECT_EQ(black[1], MOVE_BLACK_CASTLE_LONG);
  // Every other move is a plain word.
  for (std::size_t i = 2; i < black.size(); ++i) EXPECT_EQ(black[i] & ~0xFFFu, 0u) << marked_move_text(black[i]);
}

// The attacked squares are given by hand, so each condition is tested alone. Castling is dropped
// when the square the king crosses or the one he lands on is attacked. An attack on b1 does not
// matter, since the king never passes there, but a man on b1 blocks the long side. An attack on
// the king's own square changes nothing here, so this generator does not itself refuse to castle
// out of check.
TEST_F(GeneratorTest, CastlingPathAndPassage) {
  struct Case {
    const char* name;
    const char* fen;
    Bitboard attacked;
    std::vector<Move> castlings;
  } cases[] = {
      {"g1 attacked", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", square_bit(G1), {MOVE_WHITE_CASTLE_LONG}},
      {"b1 attacked only",
       "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
       square_bit(B1),
       {MOVE_WHITE_CASTLE_SHORT, MOVE_WHITE_CASTLE_LONG}},
      {"f1 and d1 attacked", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", squares({F1, D1}), {}},
      {"e1 attacked",
       "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
       square_bit(E1),
       {MOVE_WHITE_CASTLE_SHORT, MOVE_WHITE_CASTLE_LONG}},
      {"man on b1", "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", 0, {MOVE_WHITE_CASTLE_SHORT}},
      {"man on g1", "r3k2r/8/8/8/8/8/8/R3K1NR w KQkq -", 0, {MOVE_WHITE_CASTLE_LONG}},
      {"short right only", "r3k2r/8/8/8/8/8/8/R3K2R w Kkq -", 0, {MOVE_WHITE_CASTLE_SHORT}},
      {"black, c8 attacked", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", square_bit(C8), {MOVE_BLACK_CASTLE_SHORT}},
      {"black, f8 attacked", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", square_bit(F8), {MOVE_BLACK_CASTLE_LONG}},
      {"black, man on b8", "rn2k2r/8/8/8/8/8/8/R3K2R b KQkq -", 0, {MOVE_BLACK_CASTLE_SHORT}},
      {"black, long right only", "r3k2r/8/8/8/8/8/8/R3K2R b KQq -", 0, {MOVE_BLACK_CASTLE_LONG}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up(c.fen);
    std::vector<Move> castlings;
    // The filter goes by the mark and not by the squares, and it keeps the generated order, so
    // short castling must precede long in the expected list.
    for (Move m : quiet_moves(MATERIAL_CLASS_GENERAL, c.attacked))
      if (m & MOVE_CASTLING) castlings.push_back(m);
    EXPECT_EQ(castlings, c.castlings);
  }
}

// Moves are sorted by descending score and equal scores keep their generated order. The score is
// the history entry for the man and its target square, halved for a king's step but not for
// castling. An entry of 600 thus gives the step to f2 a score of 300, which ties with castling at
// 300 and stays behind it.
TEST_F(GeneratorTest, QuietMovesSortedByHistory) {
  HistoryTable& h = history_table<MATERIAL_CLASS_GENERAL>;
  struct Case {
    const char* name;
    const char* fen;
    // Entries not named stay at 256. A king's step therefore needs 514, which halves to 257, to
    // pass the other moves; 512 halves to 256 and only lifts it above the remaining king steps. In
    // the unsigned case 0x80000000 must rank above 0x7FFFFFFF, where a signed comparison would put
    // it last. The last case raises a White pawn entry that must not affect Black's moves.
    std::vector<std::pair<int, std::uint32_t>> values;
    const char* expected;
  } cases[] = {
      {"raised knight move first",
       START_POSITION_FEN,
       {{history_index(WHITE_KNIGHT, F3), 300}},
       "g1f3 a2a4 a2a3 b2b4 b2b3 c2c4 c2c3 d2d4 d2d3 e2e4 e2e3 f2f4 f2f3 g2g4 g2g3 h2h4 h2h3 b1a3 b1c3 g1h3"},
      {"castling at full value, king steps at half",
       "4k3/8/8/8/8/8/8/4K2R w K -",
       {{history_index(WHITE_KING, G1), 300}, {history_index(WHITE_KING, F2), 600}},
       "e1g1 e1f2 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1f1 e1d2 e1e2"},
      {"king step needs 514 to pass the others",
       "4k3/8/8/8/8/8/8/R3K3 w Q -",
       {{history_index(WHITE_KING, F2), 514}, {history_index(WHITE_KING, F1), 512}},
       "e1f2 e1c1 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1f1 e1d1 e1d2 e1e2"},
      {"scores compare unsigned",
       "4k3/8/8/8/8/8/8/R3K3 w - -",
       {{history_index(WHITE_ROOK, A2), 0x7FFFFFFF}, {history_index(WHITE_ROOK, A3), 0x80000000}},
       "a1a3 a1a2 a1b1 a1c1 a1d1 a1a4 a1a5 a1a6 a1a7 a1a8 e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"black rows",
       "4k3/p7/8/8/8/8/8/4K3 b - -",
       {{history_index(BLACK_KING, D8), 1000},
        {history_index(BLACK_PAWN, A6), 300},
        {history_index(WHITE_PAWN, A5), 900}},
       "e8d8 a7a6 a7a5 e8d7 e8e7 e8f7 e8f8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one table, so entries raised by the previous case have to be cleared before
    // this one's are written.
    reset_history_table<MATERIAL_CLASS_GENERAL>();
    for (const auto& [index, value] : c.values) h[index] = value;
    set_up(c.fen);
    // An empty attack mask keeps every king step in the list, so the order depends on the scores
    // alone.
    EXPECT_EQ(list_text(quiet_moves(MATERIAL_CLASS_GENERAL, 0)), c.expected);
  }
}

// Excluded moves are matched by their whole word and the rest keep their order. A word that
// matches nothing, such as zero or a capture, has no effect. In the castling case the marked long
// castling is removed, while the plain word e1 to g1 leaves short castling in the list because it
// lacks the mark.
TEST_F(GeneratorTest, QuietMovesExclusions) {
  auto word = [](Square from, Square to) { return make_move_word(from, to); };
  const Move X = NO_EXCLUDED_MOVE;
  struct Case {
    const char* name;
    const char* fen;
    // There are always five slots, and unused ones hold the filler X. The small position has
    // exactly five quiet moves, so a full set of exclusions can empty its list.
    Move excluded[5];
    const char* expected;
  } cases[] = {
      {"nothing", "7k/8/8/8/8/8/6PP/7K w - -", {X, X, X, X, X}, "g2g4 g2g3 h2h4 h2h3 h1g1"},
      {"zero and captures change nothing",
       "7k/8/8/8/8/8/6PP/7K w - -",
       {0, 0, word(G2, H3), 0x1000, X},
       "g2g4 g2g3 h2h4 h2h3 h1g1"},
      {"every move",
       "7k/8/8/8/8/8/6PP/7K w - -",
       {word(H1, G1), word(G2, G4), word(H2, H3), word(G2, G3), word(H2, H4)},
       ""},
      {"first, middle and last",
       "7k/8/8/8/8/8/6PP/7K w - -",
       {word(G2, G4), word(H2, H4), word(H1, G1), X, X},
       "g2g3 h2h3"},
      {"the only move left",
       "7k/8/8/8/8/8/6PP/7K w - -",
       {word(G2, G4), word(G2, G3), word(H2, H4), word(H1, G1), X},
       "h2h3"},
      {"start position, three excluded",
       START_POSITION_FEN,
       {word(E2, E4), word(G1, F3), word(D2, D4), X, X},
       "a2a4 a2a3 b2b4 b2b3 c2c4 c2c3 d2d3 e2e3 f2f4 f2f3 g2g4 g2g3 h2h4 h2h3 b1a3 b1c3 g1h3"},
      {"castling word",
       "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
       {MOVE_WHITE_CASTLE_LONG, word(A1, A7), word(E1, F2), word(E1, G1), X},
       "e1g1 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 e1d1 e1f1 e1d2 e1e2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up(c.fen);
    EXPECT_EQ(list_text(quiet_moves(MATERIAL_CLASS_GENERAL, enemy_attacks(), c.excluded)), c.expected);
  }
}

TEST_F(GeneratorTest, QuietMovesByInstance) {
  // Castling exists in the general and castling instances only, whatever
  // the rights say.
  set_up("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  // Without castling there are 22 moves: nine by the a1 rook, eight by the h1 rook and five by the
  // king. The two castlings make 24 and stand at the head of the list.
  for (MaterialClass m : {MATERIAL_CLASS_GENERAL, MATERIAL_CLASS_CASTLING, MATERIAL_CLASS_MIXED, MATERIAL_CLASS_ROOKS,
                          MATERIAL_CLASS_ROOKS_KNIGHTS}) {
    const std::vector<Move> list = quiet_moves(m, enemy_attacks());
    const bool castles = m == MATERIAL_CLASS_GENERAL || m == MATERIAL_CLASS_CASTLING;
    EXPECT_EQ(list[0] == MOVE_WHITE_CASTLE_SHORT, castles) << material_class_name(m);
    EXPECT_EQ(list.size(), castles ? 24u : 22u) << material_class_name(m);
  }
  // Every instance moves a queen that a promotion made.
  set_up("4k3/8/8/8/8/8/1Q6/4K3 w - -");
  // This position has no castling rights, so the general list can serve as the reference for every
  // instance.
  const std::vector<Move> general = quiet_moves(MATERIAL_CLASS_GENERAL, enemy_attacks());
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m)
    EXPECT_EQ(quiet_moves(static_cast<MaterialClass>(m), enemy_attacks()), general)
        << material_class_name(static_cast<MaterialClass>(m));
}

// ---------------------------------------------------------------- evasions

TEST_F(GeneratorTest, EvasionsExactLists) {
  // Chooses the mask of squares offered to the king. ANYWHERE leaves only the generator's own
  // restriction: with a rook on e5 and the king on e4, the attacked squares d5 and f5 are then
  // listed, but e3 behind him is still missing.
  enum KingAllowed { OUTSIDE_ENEMY_ATTACKS, ANYWHERE };
  // Chooses the target mask. It limits king steps, blocks and captures by pieces. Pawns are still
  // expected to take the checker when it is not in the mask, as d4e5 shows, and en passant is
  // expected although its square is empty.
  enum Targets { EVERYWHERE, ENEMY_MEN, ENEMY_MEN_BUT_CHECKER };
  struct Case {
    const char* name;
    const char* fen;
    MaterialClass instance;
    KingAllowed king_allowed;
    Targets targets;
    // The king's moves come first, and in double check they are the only ones. Then come pawn
    // captures, en passant, single pushes and double pushes, followed by the pieces. A queen is
    // visited twice, with the bishops and again with the rooks, which is why h5e2 and h5e5 stand
    // apart. Pins are not tested: d2e4 is listed although it opens the bishop's line from b4 to
    // the king.
    const char* expected;
  } cases[] = {
      {"double check, no way out", "4k3/R7/8/8/8/3N4/5nPP/r6K w - -", MATERIAL_CLASS_GENERAL, OUTSIDE_ENEMY_ATTACKS,
       EVERYWHERE, ""},
      {"double check, king only", "4k3/8/8/8/8/3N4/5n2/r6K w - -", MATERIAL_CLASS_GENERAL, OUTSIDE_ENEMY_ATTACKS,
       EVERYWHERE, "h1g2 h1h2"},
      {"double check, both lines shadow", "4k3/8/8/8/8/8/1q6/r3K3 w - -", MATERIAL_CLASS_GENERAL, ANYWHERE, EVERYWHERE,
       "e1d1 e1d2 e1e2 e1f2"},
      {"adjacent rook, no step behind", "k7/8/8/4r3/4K3/8/8/8 w - -", MATERIAL_CLASS_GENERAL, OUTSIDE_ENEMY_ATTACKS,
       EVERYWHERE, "e4d3 e4f3 e4d4 e4f4 e4e5"},
      {"adjacent rook, caller allows everything", "k7/8/8/4r3/4K3/8/8/8 w - -", MATERIAL_CLASS_GENERAL, ANYWHERE,
       EVERYWHERE, "e4d3 e4f3 e4d4 e4f4 e4d5 e4e5 e4f5"},
      {"pawn check, step behind allowed", "7k/8/8/3p4/4K3/8/8/8 w - -", MATERIAL_CLASS_GENERAL, OUTSIDE_ENEMY_ATTACKS,
       EVERYWHERE, "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4e5 e4f5"},
      {"bishop on the pawn's square, step behind forbidden", "7k/8/8/3b4/4K3/8/8/8 w - -", MATERIAL_CLASS_GENERAL,
       OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "e4d3 e4e3 e4d4 e4f4 e4d5 e4e5 e4f5"},
      {"edge king, nothing beyond the edge", "k7/8/8/8/4r2K/8/8/8 w - -", MATERIAL_CLASS_GENERAL, ANYWHERE, EVERYWHERE,
       "h4g3 h4h3 h4g4 h4g5 h4h5"},
      {"checker on the last rank, general", "3r2K1/2P1P3/8/8/8/8/8/k7 w - -", MATERIAL_CLASS_GENERAL,
       OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "g8f7 g8g7 g8h7 c7d8q c7d8n c7d8r e7d8q e7d8n e7d8r e7e8q e7e8n e7e8r"},
      {"checker on the last rank, castling instance", "3r2K1/2P1P3/8/8/8/8/8/k7 w - -", MATERIAL_CLASS_CASTLING,
       OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "g8f7 g8g7 g8h7 c7d8q e7d8q e7e8q"},
      {"checker on the last rank, knight promotions that check", "3r2K1/2P1P3/2k5/8/8/8/8/8 w - -",
       MATERIAL_CLASS_MIXED, OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "g8f7 g8g7 g8h7 c7d8q c7d8n e7d8q e7d8n e7e8q"},
      {"checker on the last rank, queens instance", "3q2K1/2P1P3/8/8/8/8/8/k7 w - -", MATERIAL_CLASS_QUEENS,
       OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "g8f7 g8g7 g8h7 c7d8q c7d8n e7d8q e7d8n e7e8q e7e8n"},
      {"black pawns take on the first rank", "K7/8/8/8/8/8/2p1p3/3R2k1 b - -", MATERIAL_CLASS_GENERAL,
       OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "g1f2 g1g2 g1h2 c2d1q c2d1n c2d1r e2d1q e2d1n e2d1r e2e1q e2e1n e2e1r"},
      {"en passant of the checking pawn", "7k/8/8/2PpP3/2P1K3/8/8/8 w - d6", MATERIAL_CLASS_GENERAL,
       OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 c4d5 c5d6ep e5d6ep"},
      {"black en passant of the checking pawn", "8/8/8/4k3/2pPp3/8/8/7K b - d3", MATERIAL_CLASS_PAWNS,
       OUTSIDE_ENEMY_ATTACKS, ENEMY_MEN, "e5d4 c4d3ep e4d3ep"},
      {"single and double pushes between", "4k3/8/8/b7/P7/8/1PP5/4K3 w - -", MATERIAL_CLASS_GENERAL,
       OUTSIDE_ENEMY_ATTACKS, EVERYWHERE, "e1d1 e1f1 e1e2 e1f2 c2c3 b2b4"},
      {"black double push between", "4k3/1pp5/8/8/B7/8/8/4K3 b - -", MATERIAL_CLASS_BISHOPS, OUTSIDE_ENEMY_ATTACKS,
       EVERYWHERE, "e8e7 e8f7 e8d8 e8f8 c7c6 b7b5"},
      {"every kind of mover", "1k6/8/8/4r2Q/2NP4/R5B1/5n2/4K3 w - -", MATERIAL_CLASS_GENERAL, OUTSIDE_ENEMY_ATTACKS,
       EVERYWHERE, "e1f1 e1d2 e1f2 d4e5 c4e3 c4e5 g3e5 h5e2 a3e3 h5e5"},
      {"captures only", "1k6/8/8/4r2Q/2NP4/R5B1/5n2/4K3 w - -", MATERIAL_CLASS_GENERAL, OUTSIDE_ENEMY_ATTACKS,
       ENEMY_MEN, "e1f2 d4e5 c4e5 g3e5 h5e5"},
      {"targets without the checker", "1k6/8/8/4r2Q/2NP4/R5B1/5n2/4K3 w - -", MATERIAL_CLASS_GENERAL,
       OUTSIDE_ENEMY_ATTACKS, ENEMY_MEN_BUT_CHECKER, "e1f2 d4e5"},
      {"pinned man listed", "4r2k/8/8/8/1b6/8/3N4/4K3 w - -", MATERIAL_CLASS_GENERAL, OUTSIDE_ENEMY_ATTACKS, EVERYWHERE,
       "e1d1 e1f1 e1f2 d2e4"},
      {"queen on both lines", "4k3/8/8/8/8/2Q5/8/q3K3 w - -", MATERIAL_CLASS_QUEENS, OUTSIDE_ENEMY_ATTACKS, EVERYWHERE,
       "e1d2 e1e2 e1f2 c3a1 c3c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up(c.fen);
    // Enemy attacks stop at the king, so this mask alone would still allow a step straight back
    // along the line of check. The generator has to exclude that square itself.
    const Bitboard allowed = c.king_allowed == ANYWHERE ? ALL_SQUARES : ~enemy_attacks();
    Bitboard targets = ALL_SQUARES;
    if (c.targets != EVERYWHERE) targets = enemy_men();
    // Removing the enemy rooks removes the checker in the one case that uses this choice, where a
    // rook on e5 gives check.
    if (c.targets == ENEMY_MEN_BUT_CHECKER) targets &= ~g_position.pieces[make_piece(ROOK, opposite(side_to_move))];
    const Evasions e = evasions(c.instance, allowed, targets);
    EXPECT_EQ(list_text(e.moves), c.expected);
    EXPECT_EQ(e.count, static_cast<int>(e.moves.size()));
  }
}

TEST_F(GeneratorTest, EvasionFlags) {
  set_up("7k/8/8/2PpP3/2P1K3/8/8/8 w - d6");
  const Evasions e = evasions(MATERIAL_CLASS_GENERAL, ~enemy_attacks(), ALL_SQUARES);
  for (Move m : e.moves) {
    // The king on e4 cannot reach d6, so only the two en passant captures end there. Every other
    // evasion, including the ordinary capture c4d5, must be unmarked.
    const bool ep = move_to(m) == D6;
    EXPECT_EQ(m & 0xF000, ep ? MOVE_EN_PASSANT : 0u) << marked_move_text(m);
  }
  set_up("3r2K1/2P1P3/8/8/8/8/8/k7 w - -");
  const Evasions p = evasions(MATERIAL_CLASS_GENERAL, ~enemy_attacks(), ALL_SQUARES);
  // Three king steps come first, then three groups of queen, knight and rook promotions starting
  // at indices 3, 6 and 9. The loop reads up to index 11, so a shorter list has to stop the test
  // here.
  ASSERT_EQ(p.moves.size(), 12u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.moves[3 + 3 * i] & 0xF000, MOVE_PROMOTE_QUEEN);
    EXPECT_EQ(p.moves[4 + 3 * i] & 0xF000, MOVE_PROMOTE_KNIGHT);
    EXPECT_EQ(p.moves[5 + 3 * i] & 0xF000, MOVE_PROMOTE_ROOK);
  }
}

// ---------------------------------------------------------------- list sizes

// The room of each list follows from the most moves one man can have; those
// maxima come from the attack tables here, the sums from the bounds of
// position_is_valid (see the constants' comments).
TEST(ListSizes, BoundsFollowFromTheMenMaxima) {
  // With the maxima of 27, 14, 13, 8 and 8 the sums below are 322 for quiet moves, 121 for
  // captures and 73 for evasions. Each includes one entry more than the moves need. Changing what
  // a generator may list, for example the number of promotion pieces, changes these sums.
  int queen = 0, rook = 0, bishop = 0, knight = 0, king = 0;
  const Position empty{};
  for (Square s = 0; s < 64; ++s) {
    // On the empty board no ray is cut short, so each count is the most that man can have from the
    // square.
    queen = std::max(queen, popcount(queen_attacks(s, empty)));
    rook = std::max(rook, popcount(rook_attacks(s, empty)));
    bishop = std::max(bishop, popcount(bishop_attacks(s, empty)));
    knight = std::max(knight, popcount(knight_attacks[s]));
    king = std::max(king, popcount(king_attacks[s]));
  }
  EXPECT_EQ(queen, 27);
  EXPECT_EQ(rook, 14);
  EXPECT_EQ(bishop, 13);
  // Quiet: no pawns, nine queens, two of each other kind, the king.
  EXPECT_EQ(QUIET_LIST_MAX, 9 * queen + 2 * (rook + bishop + knight) + king + 1);
  // Captures: eight pawns before promotion (3 pushes, 2 x 3 captures), one
  // queen, two of each other kind (four rays for rook and bishop), the king.
  EXPECT_EQ(CAPTURE_LIST_MAX, 8 * 9 + 8 + 2 * (4 + 4 + knight) + king + 1);
  // Evasions: eight pawns at 6, one queen at 4, two of each other kind at 2,
  // the king's steps.
  EXPECT_EQ(EVASION_LIST_MAX, 8 * 6 + 4 + 2 * 3 * 2 + king + 1);
}

// Crowded positions that position_is_valid accepts fill their lists without
// passing the end (a sanitizer build would see a write past it).
TEST_F(GeneratorTest, CrowdedPositionsFit) {
  set_up("1R4Q1/K3Q3/2Q5/Q6Q/5Q2/3Q3N/BQ4R1/4QNBk w - -");
  // The list bounds are derived only for positions that pass this check, so a crowded board that
  // failed it would prove nothing. This one has the mix behind the quiet bound: nine queens, two
  // each of rooks, bishops and knights, and the king.
  ASSERT_TRUE(position_is_valid());
  EXPECT_EQ(quiet_moves(MATERIAL_CLASS_GENERAL, enemy_attacks()).size(), 214u);
  // A count that can pass 255 does not fit in eight bits.
  EXPECT_GT(QUIET_LIST_MAX, 255);
  // The pawns on b7, d7, f7 and h7 can push, since their squares ahead are empty. The first three
  // capture both ways and h7 one way, which makes seven captures. The other four pawns are blocked
  // and have nothing to take, so the list has 12 and 21 entries, 33 in all.
  set_up("r1b1n1q1/PPPPPPPP/8/8/8/2k5/8/K7 w - -");
  ASSERT_TRUE(position_is_valid());
  // Four promotion pushes and seven promotions by capture, three entries each.
  EXPECT_EQ(captures(MATERIAL_CLASS_GENERAL, enemy_men()).moves.size(), 4u * 3 + 7u * 3);
}
