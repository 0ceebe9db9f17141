// The `position` command: move text, the command line, and the protocol
// moves it applies, checked against make-move's keys on real games.
#include <gtest/gtest.h>

#include <cstring>

#include "core/engine_records.h"
#include "output_capture.h"
#include "position/fen.h"
#include "position/move_text.h"
#include "position/position_check.h"
#include "position/position_command.h"
#include "tables/keys.h"
#include "test_support.h"

namespace {

InputMove parse_at(const char* fen, const char* text) {
  set_position_fen(fen);
  return parse_move_text(text);
}

TEST(ParseMoveText, FlagsFromTextAndBoard) {
  struct Case {
    const char* fen;
    const char* text;
    InputMove expected;
  };
  const char* start = START_POSITION_FEN;
  const char* castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  const char* ep = "4k3/8/8/4Pp2/8/8/8/4K1N1 w - f6";
  const Case cases[] = {
      {start, "e2e4", E4 | E2 << 6},
      {start, "e2e4 ", E4 | E2 << 6},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8q", A8 | A7 << 6 | INPUT_PROMOTE_QUEEN},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8r", A8 | A7 << 6 | INPUT_PROMOTE_ROOK},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8b", A8 | A7 << 6 | INPUT_PROMOTE_BISHOP},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", A8 | A7 << 6 | INPUT_PROMOTE_KNIGHT},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8Q", A8 | A7 << 6},
      {castle, "e1g1", G1 | E1 << 6 | INPUT_CASTLING},
      {castle, "e1c1", C1 | E1 << 6 | INPUT_CASTLING},
      {castle, "e1f1", F1 | E1 << 6},
      {castle, "a1c1", C1 | A1 << 6},  // a rook's two-square move is no castling
      {ep, "e5f6", F6 | E5 << 6 | INPUT_EN_PASSANT},
      {"4k3/8/8/4Pp2/8/6N1/8/4K3 w - f6", "g3f5", F5 | G3 << 6},
      // Unreadable: too short, or a square off the board.
      {start, "e2e", INPUT_MOVE_UNREADABLE},
      {start, "", INPUT_MOVE_UNREADABLE},
      {start, "e2i4", INPUT_MOVE_UNREADABLE},
      {start, "e0e4", INPUT_MOVE_UNREADABLE},
      {start, "E2E4", INPUT_MOVE_UNREADABLE},
      {start, " e2e4", INPUT_MOVE_UNREADABLE},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_at(c.fen, c.text), c.expected) << c.fen << " " << c.text;
}

// The position after a command line, summarised for comparison.
struct Summary {
  std::uint64_t key;
  std::uint32_t history_count, rule50, castling, ep;
  Colour side;
  bool operator==(const Summary&) const = default;
};
Summary after(const char* line) {
  set_position_from_command(line);
  return {g_position.key,      g_position.history_count, g_position.rule50,
          g_position.castling, g_position.ep_square,     side_to_move};
}

TEST(SetPositionFromCommand, LineForms) {
  const Summary two_moves = after("position startpos moves e2e4 e7e5");
  EXPECT_EQ(two_moves.history_count, 2u);
  EXPECT_EQ(after("position startpos moves e2e4    e7e5"), two_moves);
  EXPECT_EQ(after("position startpos moves  e2e4 e7e5"), two_moves);
  EXPECT_EQ(after("position whatever moves e2e4 e7e5"), two_moves);
  EXPECT_EQ(after("position startpos moves e2e4 e7e5   "), two_moves);
  EXPECT_EQ(after("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5"), two_moves);

  const Summary start = after("position startpos");
  EXPECT_EQ(after("position startpos moves"), start);
  EXPECT_EQ(after("position startpos moves "), start);
  EXPECT_EQ(start.history_count, 0u);

  after("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e4");
  EXPECT_EQ(g_position.board[E4], WHITE_PAWN);
  EXPECT_EQ(popcount(g_position.occupied), 3);
  EXPECT_EQ(side_to_move, BLACK);
  EXPECT_TRUE(test::derived_fields_match(side_to_move, true));
}

TEST(SetPositionFromCommand, MovesSetKeysRightsAndSpecialMoves) {
  after("position startpos moves e2e4");
  EXPECT_EQ(g_position.ep_square, 0u);
  EXPECT_EQ(side_to_move, BLACK);
  EXPECT_EQ(g_position.history_count, 1u);
  set_position_fen(START_POSITION_FEN);
  const std::uint64_t start_key = g_position.key;
  after("position startpos moves e2e4");
  EXPECT_EQ(g_position.key_history[0], start_key);

  after("position startpos moves e2e4 d7d5 e4e5 f7f5");
  EXPECT_EQ(g_position.ep_square, static_cast<std::uint32_t>(F6));
  after("position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6");
  EXPECT_EQ(g_position.board[F5], EMPTY);
  EXPECT_EQ(g_position.board[F6], WHITE_PAWN);
  EXPECT_EQ(g_position.rule50, 0u);

  after("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1");
  EXPECT_EQ(g_position.board[G1], WHITE_KING);
  EXPECT_EQ(g_position.board[F1], WHITE_ROOK);
  EXPECT_EQ(g_position.board[H1], EMPTY);
  EXPECT_EQ(g_position.board[E1], EMPTY);
  EXPECT_EQ(g_position.castling, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
  EXPECT_EQ(g_position.rule50, 0u);

  struct Promotion {
    const char* letter;
    PieceCode man;
  };
  for (const Promotion& p : {Promotion{"b", WHITE_BISHOP}, Promotion{"q", WHITE_QUEEN}, Promotion{"r", WHITE_ROOK},
                             Promotion{"n", WHITE_KNIGHT}}) {
    after((std::string("position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8") + p.letter).c_str());
    EXPECT_EQ(g_position.board[A8], p.man) << p.letter;
  }
  // Without a letter the move is no legal move: the pawn stays on a7.
  after("position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8");
  EXPECT_EQ(g_position.board[A7], WHITE_PAWN);
  EXPECT_EQ(g_position.board[A8], EMPTY);
}

// A move that is not legal in the position the list has reached ends the
// list there, as unreadable text does; the moves before it stand, and the
// first move text not played is named. So the engine never searches a
// position the game cannot have reached.
TEST(SetPositionFromCommand, IllegalMoveEndsTheList) {
  struct Case {
    const char* line;
    const char* same_as;
    const char* not_played;  // nullptr: every move was played
  };
  const Case cases[] = {
      {"position startpos moves e2e5", "position startpos", "e2e5"},  // no pawn jumps three
      {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e4", "position startpos moves e2e4 e7e5 e1e2 e8e7", "e2e4"},
      {"position startpos moves e2e4 e2e4", "position startpos moves e2e4", "e2e4"},            // the other side's turn
      {"position startpos moves g1f3 g8f6 e1g1", "position startpos moves g1f3 g8f6", "e1g1"},  // through men
      {"position fen 4k3/8/8/8/8/8/8/R3K2R w - - moves e1g1", "position fen 4k3/8/8/8/8/8/8/R3K2R w - -",
       "e1g1"},  // no right
      {"position fen 4k3/8/8/8/8/8/8/R3K2R w K - moves e1g1 e8d8",
       "position fen 4k3/8/8/8/8/8/8/R4RK1 b - - moves e8d8", nullptr},
      {"position fen 4k3/8/8/8/8/8/8/4K2r w - - moves e1f1", "position fen 4k3/8/8/8/8/8/8/4K2r w - -",
       "e1f1"},  // into check
      {"position fen 4k3/8/8/8/8/8/3r4/4K3 w - - moves e1d1", "position fen 4k3/8/8/8/8/8/3r4/4K3 w - -", "e1d1"},
      {"position fen 4k3/8/8/8/1b6/8/3P4/4K3 w - - moves d2d4", "position fen 4k3/8/8/8/1b6/8/3P4/4K3 w - -",
       "d2d4"},  // pinned
      {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 moves e5d6", "position fen 4k3/8/3P4/8/8/8/8/4K3 b - -", nullptr},
      {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - - moves e5d6", "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - -",
       "e5d6"},  // no ep
      // Every move of a position that is not valid stops the list.
      {"position fen 4k3/8/8/8/8/8/8/8 w - - moves e8d8", "position fen 4k3/8/8/8/8/8/8/8 w - -", "e8d8"},
      {"position fen garbage moves e2e4", "position fen garbage", "e2e4"},
      // Only a pawn promotes: a letter on another man's move is ignored.
      {"position startpos moves e2e4 e7e5 b1c3q", "position startpos moves e2e4 e7e5 b1c3", nullptr},
      {"position startpos moves e2e4 e7e5 b1c3n g8f6", "position startpos moves e2e4 e7e5 b1c3 g8f6", nullptr},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1r", "position fen r3k2r/8/8/8/8/8/8/R4RK1 b kq -",
       nullptr},
      // A pawn's letter must name its promotion, in lower case.
      {"position startpos moves e2e4q", "position startpos", "e2e4q"},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8Q", "position fen 4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8Q"},
      // Text that names no move.
      {"position startpos moves e2e4 e7", "position startpos moves e2e4", "e7"},
      {"position startpos moves e2e4 z9z9 d7d5", "position startpos moves e2e4", "z9z9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    set_position_from_command(c.same_as);
    const std::string expected = position_to_fen();
    const std::string_view line = c.line;
    const std::size_t stop = set_position_from_command(line);
    EXPECT_EQ(position_to_fen(), expected);
    if (c.not_played == nullptr) {
      EXPECT_EQ(stop, std::string_view::npos);
    } else {
      ASSERT_LT(stop, line.size());
      EXPECT_EQ(line.substr(stop, line.find(' ', stop) - stop), c.not_played);
    }
  }
  // The played prefix keeps its key history, so repetitions still count.
  set_position_from_command("position startpos moves g1f3 g8f6 f3g1 f6g8 e2e5");
  EXPECT_EQ(g_position.history_count, 4u);
  const std::uint64_t first_key = g_position.key_history[0], now = g_position.key;
  set_position_fen(START_POSITION_FEN);
  EXPECT_EQ(first_key, g_position.key);
  EXPECT_EQ(now, g_position.key);
}

TEST(PositionCommand, StoresTheStrippedLine) {
  position_command("position startpos moves e2e4 \r\n");
  EXPECT_STREQ(protocol_state.position_line, "position startpos moves e2e4");
  position_command("position startpos moves");
  EXPECT_STREQ(protocol_state.position_line, "position startpos");
  EXPECT_EQ(g_position.history_count, 0u);
  position_command("position fen 4k3/8/8/8/8/8/8/4K3 b - - moves  \r");
  EXPECT_STREQ(protocol_state.position_line, "position fen 4k3/8/8/8/8/8/8/4K3 b - -");
  EXPECT_EQ(side_to_move, BLACK);
  // Re-running the stored line gives the same position again.
  const Position first = g_position;
  set_position_from_command(protocol_state.position_line);
  EXPECT_TRUE(test::same_position(g_position, first));
}

// The handler says where its board stopped when move text was left over,
// in one line naming the first text not played (printable, at most 16
// characters); a replay of the stored line says nothing.
TEST(PositionCommand, NamesTheFirstMoveNotPlayed) {
  struct Case {
    const char* line;
    const char* reply;  // "" for none
  };
  const Case cases[] = {
      {"position startpos moves e2e4 e7e5", ""},
      {"position startpos moves e2e4 e7e5 b1c3q", ""},
      {"position startpos moves", ""},
      {"position startpos moves e2e4 e2e4 d7d5",
       "info string position: move e2e4 cannot be played; the moves before it stand\n"},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8Q",
       "info string position: move a7a8Q cannot be played; the moves before it stand\n"},
      {"position startpos moves e2e4 e7e5 zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
       "info string position: move zzzzzzzzzzzzzzzz cannot be played; the moves before it stand\n"},
      {"position startpos moves e2e4 e7\te5",
       "info string position: move e7?e5 cannot be played; the moves before it stand\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    test::OutputCapture out;
    position_command(c.line);
    EXPECT_EQ(out.text(), c.reply);
    out.clear();
    set_position_from_command(protocol_state.position_line);
    EXPECT_TRUE(out.writes().empty());
  }
}

// A line ends at its terminating zero, as the stored copy does when it is
// re-run after an aborted search: whatever follows a zero byte is not part of
// the line, so the first run and every re-run set up the same position.
TEST(PositionCommand, LineEndsAtItsTerminatingZero) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view line;
    const char* stored;
    std::uint32_t moves;
  };
  const Case cases[] = {
      {"position startpos moves e2e4\0 e7e5"sv, "position startpos moves e2e4", 1},
      {"position startpos moves e2e4 \0e7e5 \r"sv, "position startpos moves e2e4", 1},
      {"position startpos moves\0 e2e4"sv, "position startpos", 0},
      {"position startpos\0 moves e2e4"sv, "position startpos", 0},
      {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - -\0 moves e2e4"sv, "position fen 4k3/8/8/8/8/8/4P3/4K3 w - -", 0},
  };
  for (const Case& c : cases) {
    position_command(c.line);
    EXPECT_STREQ(protocol_state.position_line, c.stored);
    EXPECT_EQ(g_position.history_count, c.moves) << c.stored;
    const Position first = g_position;
    const Colour first_side = side_to_move;
    set_position_from_command(protocol_state.position_line);
    EXPECT_TRUE(test::same_position(g_position, first)) << c.stored;
    EXPECT_EQ(side_to_move, first_side) << c.stored;
    set_position_from_command(c.line);
    EXPECT_TRUE(test::same_position(g_position, first)) << c.stored;
  }
}

// Lines that used to read outside the text or the board, or play moves the
// rest of the list cannot make sense of.
TEST(SetPositionFromCommand, MalformedInputStaysInBounds) {
  after("position fen");  // nothing after the word: an empty board, refused by the check
  EXPECT_EQ(g_position.occupied, 0u);
  EXPECT_FALSE(position_is_valid());
  after("position fen ");
  EXPECT_EQ(g_position.occupied, 0u);

  const Summary one = after("position startpos moves e2e4");
  EXPECT_EQ(after("position startpos moves e2e4 e7e"), one);
  EXPECT_EQ(after("position startpos moves e2e4 e7"), one);
  EXPECT_EQ(after("position startpos moves e2e4 z9z9 d7d5"), one);
  EXPECT_EQ(after("position startpos moves e2e4 e7i5 d7d5"), one);
  // A move from an empty square stops the list; the moves before it stand.
  EXPECT_EQ(after("position startpos moves e2e4 e2e4 d7d5"), one);
  EXPECT_EQ(after("moves e2e4"), one);  // "moves" at the very start of the text
}

TEST(ApplyPositionMove, CastlingRookOnlyForRealCastlings) {
  struct Case {
    const char* line;
    Square rook_from, rook_to;
    bool rook_moves;
  };
  const Case cases[] = {
      {"position fen 4k3/8/8/8/8/8/8/R3K2R w - - moves e1g1", H1, F1, true},  // no right needed
      {"position fen 4k3/8/8/8/8/8/8/R3K2R w - - moves e1c1", A1, D1, true},
      {"position fen r3k2r/8/8/8/8/8/8/4K3 b - - moves e8g8", H8, F8, true},
      {"position fen r3k2r/8/8/8/8/8/8/4K3 b - - moves e8c8", A8, D8, true},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - moves e1g1", H1, F1, false},   // no rook in the corner
      {"position fen 4k3/8/8/8/8/8/8/4K2r w - - moves e1g1", H1, F1, false},  // the enemy's rook
      {"position fen r7/8/8/8/8/8/8/3K3k w - - moves d1f1", A8, D8, false},   // two squares, not from home
      {"position fen r7/8/8/8/8/8/8/3K3k w - - moves d1b1", A8, D8, false},
      {"position fen 4K3/8/8/8/8/8/8/4k2R b - - moves e1g1", H1, F1, false},   // the other side's king
      {"position fen 4k3/8/8/8/8/8/8/4KB1R w K - moves e1g1", H1, F1, false},  // f1 taken: no man may vanish
      {"position fen r2bk3/8/8/8/8/8/8/4K3 b q - moves e8c8", A8, D8, false},
  };
  // The protocol move itself, not the position line, which refuses the
  // illegal ones before they reach it.
  for (const Case& c : cases) {
    const char* fen = std::strstr(c.line, "fen ") + 4;
    const std::string placement(fen, std::strstr(fen, " moves") - fen);
    set_position_fen(placement.c_str());
    const PieceCode rook_from_before = g_position.board[c.rook_from];
    apply_position_move(parse_move_text(std::strstr(c.line, "moves ") + 6));
    init_position_from_board(g_position);
    if (c.rook_moves) {
      EXPECT_EQ(g_position.board[c.rook_from], EMPTY) << c.line;
      EXPECT_EQ(type_of(g_position.board[c.rook_to]), ROOK) << c.line;
      EXPECT_EQ(g_position.rule50, 0u) << c.line;
    } else {
      EXPECT_EQ(g_position.board[c.rook_from], rook_from_before) << c.line;
      EXPECT_EQ(g_position.rule50, 1u) << c.line;
    }
  }
}

TEST(ApplyPositionMove, LongestLinesFitTheKeyHistory) {
  // Knights shuffling back and forth fill an 8,191-character line with
  // 1,635 moves; every one is applied and stays within the key history.
  std::string line = "position startpos moves";
  const char* cycle[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
  for (int i = 0; line.size() + 5 <= INPUT_LINE_SIZE - 1; ++i) line += cycle[i % 4];
  const std::size_t moves = (line.size() - 23) / 5;
  position_command(line);
  EXPECT_EQ(g_position.history_count, moves);
  EXPECT_EQ(g_position.rule50, moves);
  EXPECT_LE(g_position.history_count + SEARCH_PATH_KEYS, KEY_HISTORY_SIZE);
  EXPECT_TRUE(position_is_valid());
  // Such a line is kept whole, so an aborted search could replay it.
  EXPECT_EQ(std::strlen(protocol_state.position_line), line.size());
}

// Whole games through protocol moves: the key kept after every move equals
// the recomputation from the board and the key make-move reaches for the
// same move; the key history of the whole line holds make-move's keys.
TEST(ApplyPositionMove, GamesAgreeWithMakeMove) {
  test::SideToMoveGuard guard;
  for (const auto& game : test::load_games()) {
    // The keys make-move reaches, up to the first move without an engine word.
    set_position_fen(game.fen.c_str());
    std::vector<std::uint64_t> make_keys{g_position.key};
    Colour side = side_to_move;
    for (const auto& text : game.moves) {
      const Move move = test::engine_move_from_text(text, MATERIAL_CLASS_GENERAL);
      if (move == MOVE_NONE) break;
      UndoRecord undo;
      test::make_for<MATERIAL_CLASS_GENERAL>(side, move, undo);
      side = opposite(side);
      make_keys.push_back(g_position.key);
    }

    set_position_fen(game.fen.c_str());
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
      ASSERT_TRUE(apply_position_move(parse_move_text(game.moves[i]))) << game.moves[i];
      ASSERT_EQ(g_position.key, compute_hash_key(g_position)) << game.fen << " move " << i + 1;
      if (i + 1 < make_keys.size()) {
        ASSERT_EQ(g_position.key, make_keys[i + 1]) << game.fen << " move " << i + 1;
      }
    }

    std::string line = "position fen " + game.fen + " moves";
    for (const auto& text : game.moves) line += " " + text;
    position_command(line);
    ASSERT_EQ(g_position.history_count, game.moves.size());
    for (std::size_t i = 0; i + 1 < make_keys.size(); ++i) ASSERT_EQ(g_position.key_history[i], make_keys[i]);
    if (make_keys.size() == game.moves.size() + 1) {
      ASSERT_EQ(g_position.key, make_keys.back());
    }
    EXPECT_TRUE(position_is_valid()) << game.fen;
  }
}

TEST(MoveText, WordsAndLengths) {
  struct Case {
    Move move;
    const char* text;
  };
  const Case cases[] = {
      {make_move_word(E2, E4), "e2e4"},
      {make_move_word(E7, E8, MOVE_PROMOTE_QUEEN), "e7e8q"},
      {make_move_word(E7, E8, MOVE_PROMOTE_KNIGHT), "e7e8n"},
      {make_move_word(E7, E8, MOVE_PROMOTE_ROOK), "e7e8r"},
      {make_move_word(B2, A1, MOVE_PROMOTE_KNIGHT), "b2a1n"},
      {MOVE_WHITE_CASTLE_LONG, "e1c1"},
      {MOVE_BLACK_CASTLE_SHORT, "e8g8"},
      {make_move_word(E5, F6, MOVE_EN_PASSANT), "e5f6"},
      {MOVE_NONE, "a1a1"},
      {make_move_word(H8, H1), "h8h1"},
  };
  for (const Case& c : cases) {
    char buf[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    const int length = move_to_text(c.move, buf);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.text))) << c.text;
  }
}

}  // namespace
