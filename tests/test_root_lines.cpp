// The root's output: line walks over planted table entries, the line
// formats with their score fields, the MultiPV table and the best-move
// report with its ponder move.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_records.h"
#include "output_capture.h"
#include "position/fen.h"
#include "root_support.h"
#include "search/best_move_report.h"
#include "search/protocol_text.h"
#include "search/root_lines.h"
#include "search/search_state.h"

namespace {

using test::FakeEngine;
using test::key_after;
using test::mv;
using test::OutputCapture;
using test::plant_move;

// Checks root output by setting the search's shared globals by hand and comparing the exact text
// that comes out, so no real search runs. The fixtures build on one another: RootLines prepares a
// position and walks stored moves, LineFormats adds a fixed clock and node count, MultiPv empties
// the line table, and Report sets a position with a finished search and reports on it. Hash
// entries have to be planted after the position is set, because their keys belong to positions
// reached from it. Expected strings include blanks and newlines, so a changed format shows up at
// once.
constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;
constexpr const char* START = "position startpos";
// Kings alone: Ke1-e2, Ke8-e7, Ke2-e1, Ke7-e8 comes back to the start, so
// four planted entries make a line of any length.
constexpr const char* KINGS = "position fen 4k3/8/8/8/8/8/8/4K3 w - -";

// A test that needs another position calls prepare_root_test again before it plants anything. The
// walk helper and plant_king_cycle both work from whatever g_position holds at that moment.
class RootLines : public ::testing::Test {
 protected:
  void SetUp() override { test::prepare_root_test(START); }
  void TearDown() override { test::finish_root_test(); }

  // The walk from first for the side to move, checking that the position
  // is left as it was.
  template <MaterialClass M = GENERAL>
  std::string walk(Move first, const WalkRules& rules) {
    // The walk makes its moves on the global position itself, so a copy taken beforehand is the
    // only way to see whether all of them were taken back.
    const Position before = g_position;
    LineText out;
    // The side to move is a template argument of walk_line, so the runtime colour has to pick one
    // of two instantiations.
    const int n =
        side_to_move == WHITE ? walk_line<M, WHITE>(first, rules, out) : walk_line<M, BLACK>(first, rules, out);
    EXPECT_TRUE(test::same_position(g_position, before)) << "the walk did not restore the position";
    // The returned count must agree with the text. Moves are separated by single blanks, so "e2e4
    // e7e5" has one blank and counts 2, while an empty text counts 0 and not 1.
    EXPECT_EQ(n, out.length == 0 ? 0 : static_cast<int>(std::count(out.text, out.text + out.length, ' ')) + 1);
    return out.text;
  }

  // Plants a closed loop: the fourth entry sits on the starting key and gives e1e2 again. A walk
  // through it never runs out of moves, so only the length cap or the depth rule can end it.
  void plant_king_cycle(std::uint8_t depth) {
    plant_move(key_after({"e1e2"}), 0, mv("e8e7"), depth);
    plant_move(key_after({"e1e2", "e8e7"}), 0, mv("e2e1"), depth);
    plant_move(key_after({"e1e2", "e8e7", "e2e1"}), 0, mv("e7e8"), depth);
    plant_move(g_position.key, 0, mv("e1e2"), depth);
  }
};

TEST_F(RootLines, PvWalkFollowsDeepEnoughEntriesOnly) {
  // Depths 14 and 13 straddle the threshold of the ordinary PV walk: 14 is followed, 13 is not.
  // The refutation walk below accepts the same 13.
  plant_move(key_after({"e2e4"}), 0, mv("e7e5"), 14);
  plant_move(key_after({"e2e4", "e7e5"}), 0, mv("g1f3"), 13);
  EXPECT_EQ(walk(mv("e2e4"), pv_walk_rules<GENERAL>(0)), "e2e4 e7e5");
  settings.display_pv_tips = true;  // any stored move of depth 1 or more
  EXPECT_EQ(walk(mv("e2e4"), pv_walk_rules<GENERAL>(0)), "e2e4 e7e5 g1f3");
  // The refutation walk trusts depth 12.
  settings.display_pv_tips = false;
  EXPECT_EQ(walk(mv("e2e4"), REFUTATION_WALK_RULES), "e2e4 e7e5 g1f3");
}

TEST_F(RootLines, PvWalkTakesTheFirstQualifyingEntryTheRefutationTheLast) {
  // All four entries share one key and differ in their index, so the result depends on the scan.
  // Depth 5 fails both rules. The PV walk stops at index 1 with depth 20, while the refutation
  // walk goes on to index 3 with depth 16, although index 1 is deeper.
  const std::uint64_t key = key_after({"e2e4"});
  plant_move(key, 0, mv("c7c5"), 5);  // too shallow for either
  plant_move(key, 1, mv("e7e5"), 20);
  plant_move(key, 2, mv("d7d5"), 12);
  plant_move(key, 3, mv("g8f6"), 16);
  EXPECT_EQ(walk(mv("e2e4"), pv_walk_rules<GENERAL>(0)), "e2e4 e7e5");
  EXPECT_EQ(walk(mv("e2e4"), REFUTATION_WALK_RULES), "e2e4 g8f6");
}

// A mate-flagged depth byte is above every threshold when read unsigned.
TEST_F(RootLines, MateFlaggedDepthsAlwaysQualify) {
  // 0x80 | 1 is 129 as an unsigned byte but -127 as a signed one. A signed comparison would drop
  // the entry and leave the line at "e2e4".
  plant_move(key_after({"e2e4"}), 0, mv("e7e5"), 0x80 | 1);
  EXPECT_EQ(walk(mv("e2e4"), pv_walk_rules<GENERAL>(0)), "e2e4 e7e5");
}

// A stored move can belong to another position under the same key, so the walk has to test it
// before making it. The line keeps the moves before the bad one.
TEST_F(RootLines, AnUnplayableStoredMoveEndsTheWalkUnprinted) {
  plant_move(key_after({"e2e4"}), 0, mv("e7e5"), 20);
  plant_move(key_after({"e2e4", "e7e5"}), 0, mv("e2e4"), 20);  // no pawn on e2 any more
  EXPECT_EQ(walk(mv("e2e4"), pv_walk_rules<GENERAL>(0)), "e2e4 e7e5");
  // After e2e4 the diagonal from d1 to h5 is open, so the queen could go there. Only the promotion
  // flag on a piece that is no pawn makes this move unplayable.
  plant_move(key_after({"e2e4", "e7e5"}), 0, mv("d1h5", MOVE_PROMOTE_QUEEN), 20);  // not a pawn
  EXPECT_EQ(walk(mv("e2e4"), pv_walk_rules<GENERAL>(0)), "e2e4 e7e5");
}

// Covers the length caps. The general instance goes from 14 to 46 moves with tips or with a score
// of 31000 either way, the specialised one from 14 to 48 with tips only, and the refutation walk
// stays at 14 even with tips on.
TEST_F(RootLines, WalkLengthsByKindInstanceAndScore) {
  struct Case {
    const char* what;
    bool general;
    bool tips;
    int score;
    bool refutation;
    int moves;
  };
  const Case cases[] = {
      {"general pv", true, false, 0, false, 14},
      {"general pv with tips", true, true, 0, false, 46},
      {"general mate line", true, false, 31000, false, 46},
      {"general lost mate line", true, false, -31000, false, 46},
      {"general refutation", true, true, 0, true, 14},
      {"specialised pv", false, false, 0, false, 14},
      {"specialised pv with tips", false, true, 0, false, 48},
      {"specialised mate line", false, false, 31000, false, 14},
  };
  test::prepare_root_test(KINGS);
  // Depth 20 passes the depth rule in all the cases, which leaves the cap as the only thing that
  // ends the walk.
  plant_king_cycle(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.display_pv_tips = c.tips;
    std::string text;
    if (c.general)
      text = walk<GENERAL>(mv("e1e2"), c.refutation ? REFUTATION_WALK_RULES : pv_walk_rules<GENERAL>(c.score));
    else
      text = walk<MATERIAL_CLASS_PAWNS>(mv("e1e2"), pv_walk_rules<MATERIAL_CLASS_PAWNS>(c.score));
    // A move takes four characters and a blank, except that the last has no blank. 14 moves make
    // 69 characters, and (69 + 1) / 5 gives 14 back.
    EXPECT_EQ(static_cast<int>(text.size() + 1) / 5, c.moves) << text;
    EXPECT_EQ(text.substr(0, 19), "e1e2 e8e7 e2e1 e7e8");
  }
}

// A mate line of the general instance takes stored moves of any depth;
// the specialised instances have no such rule.
TEST_F(RootLines, MateLinesOfTheGeneralInstanceTakeAnyStoredMove) {
  test::prepare_root_test(KINGS);
  // Depth 0 fails even the tips rule, which asks for 1, so these entries are followed only where
  // depth is ignored altogether.
  plant_king_cycle(0);
  // 46 moves of five characters less the final blank make 229. The depth rule is waived from
  // 31001, one point above the 31000 that already lengthens the line.
  EXPECT_EQ(walk<GENERAL>(mv("e1e2"), pv_walk_rules<GENERAL>(31001)).size(), 46u * 5 - 1);
  EXPECT_EQ(walk<GENERAL>(mv("e1e2"), pv_walk_rules<GENERAL>(31000)), "e1e2") << "31000 is no mate for this rule";
  EXPECT_EQ(walk<MATERIAL_CLASS_PAWNS>(mv("e1e2"), pv_walk_rules<MATERIAL_CLASS_PAWNS>(31001)), "e1e2");
}

TEST(LineText, AppendsAreCutAtTheEnd) {
  LineText t;
  t.clear();
  const std::string chunk(100, 'x');
  // Ten chunks offer 1000 characters, more than the buffer holds. The append that reaches the end
  // is cut in the middle of its chunk, and one byte stays for the terminator.
  for (int i = 0; i < 10; ++i) t.append(chunk.c_str());
  EXPECT_EQ(t.length, LINE_TEXT_SIZE - 1);
  EXPECT_EQ(std::string(t.text), std::string(LINE_TEXT_SIZE - 1, 'x'));
}

// The factor is 16 plus the number of men gone, held at 32. With 24 men, 8 are gone and it is 24;
// from 16 men down it no longer grows.
TEST(DisplayFactor, GrowsAsMenLeave) {
  EXPECT_EQ(display_factor_for_men(32), 16);
  EXPECT_EQ(display_factor_for_men(24), 24);
  EXPECT_EQ(display_factor_for_men(17), 31);
  EXPECT_EQ(display_factor_for_men(16), 32);
  EXPECT_EQ(display_factor_for_men(2), 32);
}

// --- Formats ---------------------------------------------------------------

class LineFormats : public RootLines {
 protected:
  void SetUp() override {
    RootLines::SetUp();
    // 200 ms into the search, 70000 counted moves: 10000 nodes shown.
    FakeEngine::now = 100199;
    node_blocks = 3;
    // The counted moves are node_blocks * NODE_BLOCK - node_countdown, here 3 * NODE_BLOCK - (3 *
    // NODE_BLOCK - 70000) = 70000. The shown figure is a seventh of that. Both globals have to be
    // set together.
    node_countdown = 2 * NODE_BLOCK - 70000 + NODE_BLOCK;
    ASSERT_EQ(reported_node_count(), 10000u);
    // Scores are shown as score * factor / 32, cut towards zero. At 24 a score of 100 becomes 75,
    // and -7 becomes -5.
    display_factor = 24;
  }
  // time 200, nodes 10000, nps 10000 * 1024 / 200
  static constexpr const char* FIGURES = "time 200 nodes 10000 nps 51200";
};

TEST_F(LineFormats, MultiPvLineText) {
  struct Case {
    Colour side;
    bool win_percentage;
    int score;
    int k;
    std::string text;
  };
  const std::string f = FIGURES;
  // Depth is k / 2 - 3 but at least 1, so k 20 shows 7 and k 2 shows 1. Mate distance is (32000 -
  // |score| + 1) / 2 with the score's sign: 31995 gives 3. With the win percentage on, hashfull is
  // seen from White's side, so the same score gives 673 for White and 327 for Black, and a mate
  // gives 1000 or 0.
  const Case cases[] = {
      {WHITE, false, 100, 20, "depth 7 score cp 75 hashfull 0 " + f + " pv e2e4 e7e5"},
      {WHITE, false, -7, 2, "depth 1 score cp -5 hashfull 0 " + f + " pv e2e4 e7e5"},
      {WHITE, true, 100, 20, "depth 7 score cp 75 hashfull 673 " + f + " pv e2e4 e7e5"},
      {BLACK, true, 100, 20, "depth 7 score cp 75 hashfull 327 " + f + " pv e2e4 e7e5"},
      {WHITE, false, 31999, 20, "depth 7 score mate 1 hashfull 0 " + f + " pv e2e4 e7e5"},
      {WHITE, false, -31998, 20, "depth 7 score mate -1 hashfull 0 " + f + " pv e2e4 e7e5"},
      {WHITE, false, 31000, 20, "depth 7 score mate 500 hashfull 0 " + f + " pv e2e4 e7e5"},
      {WHITE, true, 31995, 20, "depth 7 score mate 3 hashfull 1000 " + f + " pv e2e4 e7e5"},
      {WHITE, true, -31995, 20, "depth 7 score mate -3 hashfull 0 " + f + " pv e2e4 e7e5"},
      {BLACK, true, 31995, 20, "depth 7 score mate 3 hashfull 0 " + f + " pv e2e4 e7e5"},
      {BLACK, true, -31995, 20, "depth 7 score mate -3 hashfull 1000 " + f + " pv e2e4 e7e5"},
  };
  for (const Case& c : cases) {
    side_to_move = c.side;
    settings.win_percentage_to_hash_usage = c.win_percentage;
    // Cleared for each case, so that finding it set afterwards proves this call set it.
    pv_line_printed = false;
    MultiPvLine line{c.score, mv("e2e4"), {}};
    format_multipv_line(line, c.k, "e2e4 e7e5");
    EXPECT_EQ(std::string(line.text), c.text) << c.score;
    EXPECT_TRUE(pv_line_printed);
  }
  // The last cases leave Black to move, which does not match the start position still on the
  // board.
  side_to_move = WHITE;
}

// A text longer than the record is cut inside it, and the printed line
// still ends the line.
TEST_F(LineFormats, ALongLineTextIsCutInsideItsRecord) {
  const std::string walk(2000, 'm');
  MultiPvLine line{0, mv("e2e4"), {}};
  // Filling the record with 'x' exposes a formatter that leaves old bytes behind or writes no
  // terminator: the text would then not end in "mmm" at the expected size.
  std::fill(std::begin(line.text), std::end(line.text), 'x');
  format_multipv_line(line, 20, walk.c_str());
  EXPECT_EQ(std::string(line.text).size(), static_cast<std::size_t>(LINE_TEXT_SIZE - 1));
  EXPECT_NE(std::string(line.text).find(" pv mmm"), std::string::npos);
  EXPECT_TRUE(std::string(line.text).ends_with("mmm"));
  // The text is cut before sending, and the prefix and the newline are added around it. A full
  // record therefore still goes out as one complete line.
  multipv_table[0] = line;
  settings.multi_pv = 1;
  OutputCapture out;
  send_multipv_lines();
  ASSERT_EQ(out.writes().size(), 1u);
  EXPECT_EQ(out.writes()[0], "info " + std::string(line.text) + "\n");
}

// This line halves the mate distance without rounding up: 31001 is 999 plies away and shows 499,
// where score_to_text shows 500. 31000 itself stays a centipawn score, 31000 * 24 / 32 = 23250.
TEST_F(LineFormats, InstanceLineShowsOnlyScoresBeyondTheFlatMateAsMates) {
  struct Case {
    int score;
    const char* field;
  };
  const Case cases[] = {
      {31000, "score cp 23250"},   {-31000, "score cp -23250"}, {31001, "score mate 499"},
      {-31001, "score mate -499"}, {31990, "score mate 5"},     {12, "score cp 9"},
  };
  for (const Case& c : cases) {
    OutputCapture out;
    best_score = c.score;
    // Iteration 24 shows as depth 24 / 2 - 3 = 9. Score and iteration are read from globals here,
    // while format_multipv_line gets them as arguments.
    best_move_iteration = 24;
    send_instance_pv_line("a1a8");
    ASSERT_EQ(out.writes().size(), 1u);
    EXPECT_EQ(out.writes()[0], std::string("info depth 9 ") + c.field + " hashfull 0 " + FIGURES + " pv a1a8\n");
  }
}

TEST_F(LineFormats, IterationEndLineKeepsItsBlank) {
  OutputCapture out;
  send_iteration_end_line(10);
  send_iteration_end_line(30);
  ASSERT_EQ(out.writes().size(), 2u);
  EXPECT_EQ(out.writes()[0], std::string("info depth 2 ") + FIGURES + " \n");
  EXPECT_EQ(out.writes()[1], std::string("info depth 12 ") + FIGURES + " \n");
}

// The closing line scales scores its own way: 100 at factor 24 shows 67, not the 75 of the other
// lines. It also counts 31000 as a mate, and with the win percentage on it sends hashfull as a
// separate second write.
TEST_F(LineFormats, ClosingLine) {
  struct Case {
    int score;
    int factor;
    int iteration;
    bool win_percentage;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {100, 24, 20, false, {"info depth 7 score cp 67 nodes 10000 pv e2e4\n"}},
      {-100, 24, 2, false, {"info depth 1 score cp -67 nodes 10000 pv e2e4\n"}},
      {100, 24, 20, true, {"info depth 7 score cp 67 nodes 10000 pv e2e4\n", "info hashfull 655\n"}},
      {31999, 32, 20, false, {"info depth 7 score mate 1 nodes 10000 pv e2e4\n"}},
      {31995, 32, 20, false, {"info depth 7 score mate 3 nodes 10000 pv e2e4\n"}},
      {-31996, 32, 20, false, {"info depth 7 score mate -2 nodes 10000 pv e2e4\n"}},
      {-32000, 32, 20, true, {"info depth 7 score mate 0 nodes 10000 pv e2e4\n", "info hashfull 0\n"}},
      {31000, 32, 2, true, {"info depth 1 score mate 500 nodes 10000 pv e2e4\n", "info hashfull 1000\n"}},
  };
  for (const Case& c : cases) {
    OutputCapture out;
    best_move = mv("e2e4");
    best_score = c.score;
    best_move_iteration = c.iteration;
    display_factor = c.factor;
    settings.win_percentage_to_hash_usage = c.win_percentage;
    pv_line_printed = false;
    send_closing_line();
    EXPECT_EQ(out.writes(), c.lines) << c.score;
    EXPECT_TRUE(pv_line_printed);
  }
}

// The switch to mate text comes after 31000 on either side: 31000 and -31000 are still centipawns,
// 31001 is a mate. A score of -32000, mated on the spot, gives mate 0.
TEST_F(LineFormats, ScoreToText) {
  struct Case {
    int score;
    int factor;
    const char* text;
  };
  const Case cases[] = {
      {31000, 24, "cp 23250"}, {-31000, 32, "cp -31000"}, {31001, 32, "mate 500"}, {31999, 32, "mate 1"},
      {-31998, 32, "mate -1"}, {-32000, 32, "mate 0"},    {100, 24, "cp 75"},      {-7, 24, "cp -5"},
  };
  for (const Case& c : cases) {
    display_factor = c.factor;
    EXPECT_STREQ(score_to_text(c.score), c.text) << c.score;
  }
}

// --- The MultiPV table --------------------------------------------------------

class MultiPv : public RootLines {
 protected:
  // The table and its count are globals that outlast a test, so both are cleared or lines from an
  // earlier test would take part in the ordering.
  void SetUp() override {
    RootLines::SetUp();
    reset_multipv_table();
    multipv_count = 0;
  }
  std::vector<int> scores() const {
    std::vector<int> s;
    for (int r = 0; r < multipv_count; ++r) s.push_back(multipv_table[r].score);
    return s;
  }
};

// Alpha stays at -32000 until three lines are held and then follows the third score. With 30, 20,
// 10 held alpha is 10, so 5 is refused with -1. An equal score goes behind the older one: the
// second 20 takes slot 2 and pushes the 10 out.
TEST_F(MultiPv, KeepsTheBestLinesInOrderAndRaisesTheBound) {
  settings.multi_pv = 3;
  int alpha = -32000;
  struct Offer {
    int f;
    int slot;
    std::vector<int> table;
    int alpha;
  };
  const Offer offers[] = {
      {10, 0, {10}, -32000},     {30, 0, {30, 10}, -32000}, {20, 1, {30, 20, 10}, 10}, {5, -1, {30, 20, 10}, 10},
      {20, 2, {30, 20, 20}, 20}, {40, 0, {40, 30, 20}, 20}, {40, 1, {40, 40, 30}, 30},
  };
  for (const Offer& o : offers) {
    // Adding the score to a fixed move word gives offers of different scores different moves. They
    // need not be playable, as the table only stores them.
    const int slot = offer_multipv_line(make_move_word(A2, A3) + static_cast<Move>(o.f), o.f, alpha);
    EXPECT_EQ(slot, o.slot) << o.f;
    EXPECT_EQ(scores(), o.table) << o.f;
    EXPECT_EQ(alpha, o.alpha) << o.f;
  }
  // Lines pushed out land on the records beyond the table's length.
  EXPECT_EQ(multipv_table[3].score, 20);
}

// With one line the bound is the best score itself, so -50 against -40 is refused, and a better
// move shifts the old best to record 1.
TEST_F(MultiPv, ASingleLineMakesTheBoundTheBestScore) {
  settings.multi_pv = 1;
  int alpha = -32000;
  EXPECT_EQ(offer_multipv_line(mv("e2e4"), -40, alpha), 0);
  EXPECT_EQ(alpha, -40);
  EXPECT_EQ(offer_multipv_line(mv("d2d4"), -50, alpha), -1);
  EXPECT_EQ(offer_multipv_line(mv("c2c4"), 15, alpha), 0);
  EXPECT_EQ(alpha, 15);
  EXPECT_EQ(multipv_table[0].move, mv("c2c4"));
  EXPECT_EQ(multipv_table[1].move, mv("e2e4")) << "the old best moved to the spare place";
}

// A full table of 100 pushes its weakest line to the spare record, which
// is never printed.
TEST_F(MultiPv, AFullTableUsesTheSpareRecordOnly) {
  settings.multi_pv = MULTIPV_MAX;
  int alpha = -32000;
  // Scores rise from 0 to 99, so each offer goes in at the front and shifts all the others. Only
  // the hundredth fills the table and lifts alpha to the weakest score, 0.
  for (int i = 0; i < MULTIPV_MAX; ++i) offer_multipv_line(static_cast<Move>(i + 1), i, alpha);
  EXPECT_EQ(alpha, 0);
  // The new best pushes the line scored 0 into the record at index MULTIPV_MAX. The weakest line
  // left scores 1, which becomes alpha.
  EXPECT_EQ(offer_multipv_line(static_cast<Move>(500), 1000, alpha), 0);
  EXPECT_EQ(multipv_count, MULTIPV_MAX);
  EXPECT_EQ(multipv_table[MULTIPV_MAX].score, 0);
  EXPECT_EQ(alpha, 1);
  // An option beyond the table is held to it.
  settings.multi_pv = 250;
  EXPECT_EQ(offer_multipv_line(static_cast<Move>(501), 2000, alpha), 0);
  EXPECT_EQ(multipv_count, MULTIPV_MAX);
}

// The number printed is the record's place, so a skipped record leaves a gap: 1 is followed by 3.
// How many records are looked at comes from settings.multi_pv, since multipv_count is still 0
// here. With a single line the number is left out.
TEST_F(MultiPv, PrintingShowsRecordsWithAMoveAndAText) {
  settings.multi_pv = 3;
  multipv_table[0] = {50, mv("e2e4"), "first"};
  multipv_table[1] = {40, mv("d2d4"), ""};  // reached this pass, not formatted yet
  multipv_table[2] = {30, mv("c2c4"), "third"};
  multipv_table[3] = {20, mv("g1f3"), "spare"};
  OutputCapture out;
  send_multipv_lines();
  EXPECT_EQ(out.text(), "info multipv 1 first\ninfo multipv 3 third\n");
  out.clear();
  settings.multi_pv = 1;
  send_multipv_lines();
  EXPECT_EQ(out.text(), "info first\n");
}

// --- The best-move report ------------------------------------------------------

class Report : public LineFormats {
 protected:
  // Sets the position line up as a search would have left it: 200 ms and
  // 10000 shown nodes after its start.
  static void prepare(const char* line) {
    test::prepare_root_test(line);
    FakeEngine::now = 100199;
    node_blocks = 3;
    node_countdown = 2 * NODE_BLOCK - 70000 + NODE_BLOCK;
    display_factor = 32;
  }
  // The report's lines for best (nullptr: no legal root move).
  static std::vector<std::string> report(const char* best, bool printed = true) {
    // The text is turned into a move on the current position, so prepare has to come first.
    best_move = best == nullptr ? MOVE_NONE : test::engine_move_from_text(best, GENERAL);
    best_score = 100;
    pv_line_printed = printed;
    const Position before = g_position;
    OutputCapture out;
    report_best_move();
    EXPECT_TRUE(test::same_position(g_position, before)) << "the report did not restore the position";
    // Holds for both starting values: the report either finds the flag set or prints the score
    // line and sets it.
    EXPECT_TRUE(pv_line_printed);
    return out.writes();
  }
  // Plants the ponder move for the position after best.
  static void plant_reply(const char* best, const char* reply) {
    // The reply has to be read and the key taken while the best move is on the board, and the move
    // is taken back before planting, so report starts from the root. Index 2 makes the lookup go
    // past the first entry.
    UndoRecord undo;
    const Move m = test::engine_move_from_text(best, GENERAL);
    test::make_for<GENERAL>(side_to_move, m, undo);
    const Move r = test::engine_move_from_text(reply, GENERAL);
    const std::uint64_t key = g_position.key;
    test::unmake_for<GENERAL>(side_to_move, m, undo);
    plant_move(key, 2, r, 30);
  }
  static std::string time_line() { return std::string("info time 200 nodes 10000 nps 51200 \n"); }
};

// The score line appears only when no PV line went out before, and it stands between the time line
// and the best move.
TEST_F(Report, TimeLineScoreLineWhenNoneWasPrintedAndBestMove) {
  prepare(START);
  plant_reply("e2e4", "c7c5");
  EXPECT_EQ(report("e2e4", false),
            (std::vector<std::string>{time_line(), "info score cp 100 pv e2e4\n", "bestmove e2e4 ponder c7c5\n"}));
  EXPECT_EQ(report("e2e4", true), (std::vector<std::string>{time_line(), "bestmove e2e4 ponder c7c5\n"}));
}

TEST_F(Report, NoLegalRootMoveReportsA1a1WithoutPonder) {
  // Mated and stalemated.
  for (const char* line : {"position fen R5k1/5ppp/8/8/8/8/8/6K1 b - -", "position fen 7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
    prepare(line);
    EXPECT_EQ(report(nullptr), (std::vector<std::string>{time_line(), "bestmove a1a1\n"})) << line;
  }
}

// The ponder move: the table's move when it is playable and legal after the
// best move; else the first legal reply, an evasion when the best move
// checks, else a capture, else a quiet move. A best move that mates or
// stalemates has none.
TEST_F(Report, PonderMoveFromTheTableOrTheFirstLegalReply) {
  struct Case {
    const char* what;
    const char* line;
    const char* best;
    const char* planted;  // nullptr: nothing planted
    const char* ponder;   // nullptr: none
  };
  // After h2h3 the knight on b7 is pinned to a8 by the bishop on d5, so b7d6 is illegal and a8a7
  // is Black's only legal move.
  constexpr const char* PIN = "position fen k7/1nK5/8/3B4/8/8/7P/8 w - -";
  // After a2a1 the queen checks along the first rank. d1 and f1 stay on that line and the king's
  // own pawns block d2 and e2, so f2 is its only square. The knight could take on a1, yet without
  // a table move the king move is reported, because king moves are tried first.
  constexpr const char* CHECK = "position fen 4k3/8/8/8/8/8/q1NPP3/4K3 b - -";
  const Case cases[] = {
      {"table move", START, "e2e4", "c7c5", "c7c5"},
      {"table move, Black at the root", "position startpos moves e2e4", "e7e5", "g1f3", "g1f3"},
      {"table move of a pinned man", PIN, "h2h3", "b7d6", "a8a7"},
      {"table move from an empty square", PIN, "h2h3", "b6b5", "a8a7"},
      {"table move that does not evade", CHECK, "a2a1", "d2d3", "e1f2"},
      {"table move into the checking line", CHECK, "a2a1", "e1d1", "e1f2"},
      {"table move that captures the checker", CHECK, "a2a1", "c2a1", "c2a1"},
      {"evasion when the best move checks: king moves come first", CHECK, "a2a1", nullptr, "e1f2"},
      {"capture first", "position fen 4k3/8/8/8/8/8/3p4/3K4 b - -", "e8e7", nullptr, "d1d2"},
      {"quiet move when nothing captures", "position fen k7/8/8/8/8/7p/7P/7K b - -", "a8b8", nullptr, "h1g1"},
      {"a mating best move", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - -", "a1a8", nullptr, nullptr},
      {"a stalemating best move", "position fen k7/8/2K5/1Q6/8/8/8/8 w - -", "b5b6", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare(c.line);
    if (c.planted != nullptr) plant_reply(c.best, c.planted);
    const std::vector<std::string> lines = report(c.best);
    // One time line and one best-move line: report is called with the PV flag set, so no score
    // line comes between them.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.ponder == nullptr ? std::string("bestmove ") + c.best + "\n"
                                            : std::string("bestmove ") + c.best + " ponder " + c.ponder + "\n");
  }
}

// All fields start from values a fresh search does not have, so one that the reset misses keeps
// its old value and fails.
TEST(SearchStateReset, AsGoLeavesIt) {
  best_move = mv("e2e4");
  best_score = best_move_iteration = last_iteration_score = 77;
  score_dropped = score_dropped_last = best_changed = best_changed_last = easy_move = true;
  stop_now = stop_after_iteration = pv_line_printed = true;
  node_blocks = 99;
  node_countdown = 5;
  reset_search_state();
  EXPECT_EQ(best_move, MOVE_NONE);
  EXPECT_EQ(best_score, 0);
  EXPECT_EQ(best_move_iteration, 0);
  EXPECT_EQ(last_iteration_score, 0);
  EXPECT_FALSE(score_dropped || score_dropped_last || best_changed || best_changed_last || easy_move);
  EXPECT_FALSE(stop_now || stop_after_iteration || pv_line_printed);
  EXPECT_EQ(node_blocks, 1u);
  EXPECT_EQ(node_countdown, NODE_COUNTDOWN_START);
  // A fresh search already shows 8 nodes, not 0, because NODE_COUNTDOWN_START lies below a full
  // block and the difference counts as moves made.
  EXPECT_EQ(reported_node_count(), 8u);
}

}  // namespace
