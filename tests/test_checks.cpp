/*
 * Holds the generator of quiet checking moves to account in two ways: against hand-written lists,
 * and against a slow oracle that makes each candidate move on the board and looks at what it does.
 * Everything works on the global g_position, so a FEN is set first, attack maps are computed from
 * it, and only then is the generator called for the side to move. The fixed cases compare text and
 * thus order and repeats; the same cases are replayed with colours exchanged. The corpus test
 * compares sets, where order and repeats no longer count. Two crowded boards test the length
 * bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "move_oracles.h"
#include "position/checks.h"
#include "position/exchange.h"

using namespace oracle;

namespace {

// Runs the generator on the position now set, for its side to move, and returns the moves in the
// order written, repeats included. The instance and colour are template arguments of the
// generator, hence the two nested dispatches; the attack maps must be filled before the inner one,
// as the generator takes them as input.
std::vector<Move> checks_of(MaterialClass instance, bool pawn_targets, Move extra_1 = NO_EXTRA_MOVE,
                            Move extra_2 = NO_EXTRA_MOVE) {
  // The eight spare slots keep the look at list[n + 1] below inside the array even when a list
  // runs slightly past its bound, so that the test can report it.
  Move list[CHECK_LIST_MAX + 8];
  // Fills each slot with a marker, so that a slot the generator wrote can be told from one it left
  // alone.
  std::fill(std::begin(list), std::end(list), 0xDEADu);
  dispatch_material_class(instance, [&]<MaterialClass M>() {
    PlyRecord ply{};
    compute_attack_maps<M>(ply);
    dispatch_colour(side_to_move,
                    [&]<Colour Us>() { generate_checks<M, Us>(list, pawn_targets, ply, extra_1, extra_2); });
  });
  std::vector<Move> out;
  int n = 0;
  while (list[n] != MOVE_NONE) out.push_back(list[n++]);
  // n does not count the terminator, so n < CHECK_LIST_MAX means that the moves and MOVE_NONE
  // together fit in an array of CHECK_LIST_MAX entries, the size the corpus test passes.
  EXPECT_LT(n, CHECK_LIST_MAX);
  EXPECT_EQ(list[n + 1], 0xDEADu) << "written past the terminator";
  return out;
}

struct CheckCase {
  const char* what;
  MaterialClass instance;
  const char* fen;
  bool pawn_targets;
  // Moves handed to the generator besides the position. In the table they are listed only when
  // they start from the blocker's square: with a knight blocking on d5, d5c7 appears and e1e2 does
  // not.
  Move extra_1, extra_2;
  // The whole list as list_text prints it, in generation order; an empty string expects no move.
  const char* expected;
};

constexpr Move NO = NO_EXTRA_MOVE;
constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;

// One move can be listed twice, once as a direct check and once as a blocker's move. With a bishop
// on b3, a knight on d5 and the king on g8, d5f6 and d5e7 come first as knight checks; then all
// eight knight moves follow because each opens the diagonal, f6 and e7 among them. With a black
// pawn on c7 and no flag, d5c7 drops out of those eight, and only an extra move brings it back.
const CheckCase CHECK_CASES[] = {
    {"start position, White", GENERAL, START_POSITION_FEN, false, NO, NO, ""},
    {"start position, White, flag", GENERAL, START_POSITION_FEN, true, NO, NO, ""},
    {"start position, Black", GENERAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", false, NO, NO, ""},
    {"start position, Black, flag", GENERAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", true, NO, NO, ""},
    {"knight checks, then the blocking knight's moves", GENERAL, "6k1/8/8/3N4/8/1B6/8/4K3 w - -", false, NO, NO,
     "d5f6 d5e7 d5c3 d5e3 d5b4 d5f4 d5b6 d5f6 d5c7 d5e7"},
    {"an extra move before the blocker's moves", GENERAL, "6k1/2p5/8/3N4/8/1B6/8/4K3 w - -", false, mv("d5c7"), NO,
     "d5f6 d5e7 d5c7 d5c3 d5e3 d5b4 d5f4 d5b6 d5f6 d5e7"},
    {"the second extra move alone matches", GENERAL, "6k1/2p5/8/3N4/8/1B6/8/4K3 w - -", false, mv("e1e2"), mv("d5c7"),
     "d5f6 d5e7 d5c7 d5c3 d5e3 d5b4 d5f4 d5b6 d5f6 d5e7"},
    {"both extra moves, copied as given", GENERAL, "6k1/2p5/8/3N4/8/1B6/8/4K3 w - -", false, mv("d5c7"),
     mv("d5e3", MOVE_PROMOTE_QUEEN), "d5f6 d5e7 d5c7 d5e3q d5c3 d5e3 d5b4 d5f4 d5b6 d5f6 d5e7"},
    {"a queen behind a blocker gives no diagonal check", GENERAL, "8/8/8/4k3/3N4/8/1Q6/7K w - -", false, NO, NO,
     "d4f3 d4c6 d4c2 d4e2 d4b3 d4f3 d4b5 d4f5 d4c6 d4e6 b2e2 b2b5"},
    {"queen checks, diagonal pass then straight pass", GENERAL, "k7/8/8/8/8/8/8/K2Q4 w - -", false, NO, NO,
     "d1h1 d1f3 d1a4 d1d5 d1d8"},
    {"queen checks for Black", GENERAL, "7K/8/8/8/8/8/8/k2q4 b - -", false, NO, NO, "d1d4 d1h5 d1h1 d1d8"},
    {"a shielding enemy pawn, no flag", GENERAL, "8/8/5k2/8/3p4/8/1B6/7K w - -", false, NO, NO, ""},
    {"a shielding enemy pawn, flag", GENERAL, "8/8/5k2/8/3p4/8/1B6/7K w - -", true, NO, NO, "b2d4"},
    {"a pawn blocking a rank pushes", GENERAL, "8/8/8/2p1p3/R2P3k/8/8/K7 w - -", false, NO, NO, "d4d5"},
    {"a pawn blocking a rank, flag", GENERAL, "8/8/8/2p1p3/R2P3k/8/8/K7 w - -", true, NO, NO, "d4d5 d4e5 d4c5"},
    {"a pawn blocking a file only captures", GENERAL, "4k3/8/8/3p1p2/4P3/8/8/K3R3 w - -", true, NO, NO, "e4f5 e4d5"},
    {"a blocking king leaves the line", GENERAL, "7k/8/8/8/3K4/8/8/B7 w - -", false, NO, NO,
     "d4d3 d4e3 d4c4 d4e4 d4c5 d4d5"},
    {"a pawn push check the king would take", GENERAL, "8/4k3/8/3P4/8/8/8/K7 w - -", false, NO, NO, ""},
    {"a pawn push check covered by a pawn", GENERAL, "8/4k3/8/2PP4/8/8/8/K7 w - -", false, NO, NO, "d5d6"},
    {"a double push check", GENERAL, "8/8/8/4k3/8/6P1/5P2/K7 w - -", false, NO, NO, "f2f4"},
    {"Black pawn push checks", GENERAL, "8/8/2ppppp1/8/4K3/8/8/k7 b - -", false, NO, NO, "f6f5 d6d5"},
    {"Black pawn captures, no flag", GENERAL, "8/8/8/2p1p1p1/3P1P2/4K3/8/k7 b - -", false, NO, NO, ""},
    {"Black pawn captures, flag", GENERAL, "8/8/8/2p1p1p1/3P1P2/4K3/8/k7 b - -", true, NO, NO, "g5f4 e5d4 e5f4 c5d4"},
    {"a knight check onto an enemy pawn, no flag", GENERAL, "6k1/8/5p2/8/4N3/8/8/4K3 w - -", false, NO, NO, ""},
    {"a knight check onto an enemy pawn, flag", GENERAL, "6k1/8/5p2/8/4N3/8/8/4K3 w - -", true, NO, NO, "e4f6"},
    {"a rook blocking a diagonal, then its own checks", GENERAL, "7k/8/8/8/3R4/8/8/B5K1 w - -", false, NO, NO,
     "d4d1 d4d2 d4d3 d4a4 d4b4 d4c4 d4e4 d4f4 d4g4 d4h4 d4d5 d4d6 d4d7 d4d8 d4h4 d4d8"},
    {"a bishop's own checks, then its moves blocking a file", GENERAL, "4k3/8/8/8/4B3/8/8/K3R3 w - -", false, NO, NO,
     "e4c6 e4g6 e4b1 e4h1 e4c2 e4g2 e4d3 e4f3 e4d5 e4f5 e4c6 e4g6 e4b7 e4h7 e4a8"},
    {"a pawn's captures as blocker and as pawn check", GENERAL, "4k3/3p1p2/4P3/8/8/8/8/K3R3 w - -", true, NO, NO,
     "e6f7 e6d7 e6d7 e6f7"},
    {"no promotion check", GENERAL, "4k3/2P5/8/8/8/8/8/4K2R w - -", false, NO, NO, "h1h8"},
    {"general: queen and rook", GENERAL, "k7/8/8/8/8/8/8/K2Q3R w - -", false, NO, NO, "d1f3 d1a4 d1d5 d1d8 h1h8"},
    {"rooks: a promoted queen gives no check", MATERIAL_CLASS_ROOKS, "k7/8/8/8/8/8/8/K2Q3R w - -", false, NO, NO,
     "h1h8"},
    {"bishops: a knight neither checks nor blocks", MATERIAL_CLASS_BISHOPS, "6k1/8/8/3N4/8/1B6/8/4K3 w - -", false, NO,
     NO, ""},
    {"knights: knight checks, extra moves ignored", MATERIAL_CLASS_KNIGHTS, "6k1/8/8/3N4/8/8/8/4K3 w - -", false,
     mv("d5c7"), mv("d5b6"), "d5f6 d5e7"},
    {"pawns: only pawn checks", MATERIAL_CLASS_PAWNS, "6k1/8/8/3N4/8/5P2/8/4K3 w - -", false, NO, NO, ""},
    {"pawns: a pawn push check", MATERIAL_CLASS_PAWNS, "8/8/8/4k3/8/5PP1/8/4K3 w - -", false, NO, NO, "f3f4"},
    {"white knights black bishops, White: knights only", MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS,
     "6k1/8/8/3N4/8/8/8/4K3 w - -", false, NO, NO, "d5f6 d5e7"},
    {"white knights black bishops, Black: bishop pass", MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS,
     "4k3/8/8/8/8/2b5/8/6K1 b - -", false, NO, NO, "c3d4"},
    {"rooks and knights: a knight blocking a file", MATERIAL_CLASS_ROOKS_KNIGHTS, "4k3/8/8/4N3/8/8/8/K3R3 w - -", false,
     NO, NO, "e5d3 e5f3 e5c4 e5g4 e5c6 e5g6 e5d7 e5f7"},
};

TEST(QuietChecks, ExactListsInGenerationOrder) {
  for (const CheckCase& c : CHECK_CASES) {
    set_position_fen(c.fen);
    ASSERT_TRUE(position_is_valid()) << c.what;
    EXPECT_EQ(list_text(checks_of(c.instance, c.pawn_targets, c.extra_1, c.extra_2)), c.expected) << c.what;
  }
}

// The Black function is the White one mirrored by rank; only the scan order
// differs, so the mirrored position yields the mirrored moves.
TEST(QuietChecks, ColourTwinsListMirroredMoves) {
  for (const CheckCase& c : CHECK_CASES) {
    // The extra moves belong to the unmirrored board and are not mirrored here, so cases that use
    // them are left out.
    if (c.extra_1 != NO || c.extra_2 != NO) continue;
    set_position_fen(c.fen);
    std::vector<Move> mirrored;
    for (Move m : checks_of(c.instance, c.pawn_targets)) mirrored.push_back(mirror_move(m));
    const std::string mirrored_fen = mirror_fen(c.fen);
    set_position_fen(mirrored_fen.c_str());
    // The instance is mirrored along with the board, since some classes give White and Black
    // different pieces.
    std::vector<Move> twin = checks_of(mirror_instance(c.instance), c.pawn_targets);
    // Sorting removes the difference in scan order but keeps repeats, so a move listed twice for
    // one colour must be listed twice for the other.
    std::sort(mirrored.begin(), mirrored.end());
    std::sort(twin.begin(), twin.end());
    EXPECT_EQ(list_text(twin), list_text(mirrored)) << c.what << " mirrored: " << mirrored_fen;
  }
}

// ------------------------------------------------------------------ oracles

// The squares strictly between a and b when they share a line of the kind,
// or -1 when they share none.
Bitboard between(Square a, Square b, bool diagonal) {
  const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
  const bool on_diagonal = df != 0 && (df == dr || df == -dr);
  const bool on_straight = (df == 0) != (dr == 0);
  // All bits set means "no shared line", which differs from 0, the answer for neighbouring
  // squares. Equal squares also end here. The walk below relies on this test: from a square off
  // the line it would never meet b.
  if (diagonal ? !on_diagonal : !on_straight) return ~Bitboard{0};
  const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  Bitboard out = 0;
  // Steps one square at a time towards b and leaves both ends out: b3 to g8 has steps +1 and +1
  // and collects c4, d5, e6 and f7.
  for (int f = file_of(a) + sf, r = rank_of(a) + sr; make_square(f, r) != b; f += sf, r += sr)
    out |= square_bit(make_square(f, r));
  return out;
}

// The quiet checks the generator must list, by what each candidate move does
// on the board: every non-promotion, non-castling move to an empty square (or
// onto an enemy pawn under the flag) that gives check and that one of the
// generator's rules covers:
//  - a discovered check by a slider of the pass of its line, made by a man of
//    a kind that moves as blocker there (no exchange test);
//  - a direct knight check, pawn push check or slider check that passes the
//    exchange test, the slider without a man of the open set alone between
//    it and the king on a line of the pass that gives the check (or taking
//    that man when he is a shielding enemy pawn);
//  - a pawn's capture of an enemy pawn that checks directly (under the flag).
template <MaterialClass M, Colour Us>
std::set<Move> required_checks(bool pawn_targets, const PlyRecord& ply, std::set<Move>& candidates) {
  constexpr Colour Them = opposite(Us);
  // Which kinds the instance handles for the mover. A man of another kind may stand on the board
  // and really give check, yet no rule lists it: in the bishops instance the knight on d5 gives
  // nothing.
  constexpr bool N = CLASS_PIECE<M, Us, KNIGHT>, B = CLASS_PIECE<M, Us, BISHOP>, R = CLASS_PIECE<M, Us, ROOK>,
                 Q = CLASS_PIECE<M, Us, QUEEN>;
  // A reference, not a copy: it follows make_move and unmake_move. The victim, the exchange result
  // and the shields are therefore all read before the move is made.
  const Position& pos = g_position;
  const Square k = lsb(pos.pieces[make_piece(KING, Them)]);
  const PieceCode enemy_pawn = make_piece(PAWN, Them);
  std::set<Move> required;
  for (Move m : reference_moves<M, Us>(ply)) {
    if (m & 0xF000) continue;
    const Square from = move_from(m), to = move_to(m);
    const PieceCode victim = pos.board[to];
    if (victim != EMPTY && !(pawn_targets && victim == enemy_pawn)) continue;
    // Entered before it is known whether the move checks, so candidates is a wider set than
    // required and lets the caller tell a move of the wrong sort from one that only breaks a rule.
    candidates.insert(m);
    const PieceCode man = pos.board[from];
    const PieceType kind = type_of(man);
    // A slider of the mover alone with one man of the open set between it and
    // the king on a line of the kind: that man's square, else -1.
    auto single_blocker = [&](Square s, bool diagonal) -> Square {
      const Bitboard path = between(s, k, diagonal);
      // Exactly one man must stand on the path. With none the line is open, and with two or more
      // no single man shields the king.
      if (path == ~Bitboard{0} || popcount(path & pos.occupied) != 1) return -1;
      const Square b = lsb(path & pos.occupied);
      const PieceCode c = pos.board[b];
      return colour_of(c) == Us || (pawn_targets && c == enemy_pawn) ? b : -1;
    };
    const bool passes_exchange = see_not_losing<M, Us>(m);
    const Square shield_on_diagonal = single_blocker(from, true), shield_on_straight = single_blocker(from, false);

    UndoRecord undo;
    PlyRecord child{};
    keep_node_hook_inert();
    make_move<M, Us>(m, undo);
    compute_attack_maps<M>(child);
    const bool check = gives_check<Us>(child);
    // Looks from the target square with the occupancy after the move, so a slider's old square no
    // longer blocks its line.
    const bool direct = (man_attacks(man, to, g_position.occupied) & square_bit(k)) != 0;
    PieceType discovering = 0;
    bool discovered_on_diagonal = false;
    for (Square s = 0; s < 64; ++s) {
      const PieceCode c = g_position.board[s];
      // The moved man now stands on to and is covered by direct; any other slider of the mover
      // that hits the king must have been uncovered by this move.
      if (s == to || colour_of(c) != Us || c == EMPTY) continue;
      if (type_of(c) < BISHOP || type_of(c) > QUEEN) continue;
      if (man_attacks(c, s, g_position.occupied) & square_bit(k)) {
        discovering = type_of(c);
        discovered_on_diagonal = between(s, k, true) != ~Bitboard{0};
      }
    }
    unmake_move<M, Us>(m, undo);
    if (!check) continue;

    bool listed = false;
    if (discovering) {
      const bool d = discovered_on_diagonal;
      // The slider must belong to the pass of its line as well as to the instance; a queen counts
      // in both passes.
      const bool slider_in_pass = d ? (discovering == BISHOP && B) || (discovering == QUEEN && Q)
                                    : (discovering == ROOK && R) || (discovering == QUEEN && Q);
      // Bishops on a diagonal, rooks on a straight line and queens on either are missing because,
      // as the only man between slider and king, they would already be giving check before the
      // move.
      const bool blocker_moves =
          kind == PAWN || kind == KING || (kind == KNIGHT && N) || (d ? kind == ROOK && R : kind == BISHOP && B);
      listed = slider_in_pass && blocker_moves;
    }
    // A move already accepted as a discovery skips the exchange test; one that fails as a
    // discovery can still qualify here as a direct check.
    if (!listed && direct) {
      switch (kind) {
        case KNIGHT: listed = N && passes_exchange; break;
        // A push must survive the exchange: d5d6 against a king on e7 is listed with a pawn on c5
        // and not without it. Captures get this far only under the flag and need no such test.
        case PAWN: listed = victim == EMPTY ? passes_exchange : true; break;
        case BISHOP:
        case ROOK:
        case QUEEN: {
          const bool straight_move = between(from, to, false) != ~Bitboard{0};
          const bool onto_straight = between(to, k, false) != ~Bitboard{0};
          // A queen belongs to the straight pass only if she both moves and checks along straight
          // lines; every other queen check falls to the diagonal pass, d1a4 against a king on a8
          // included.
          const bool straight_pass = kind == ROOK || (kind == QUEEN && straight_move && onto_straight);
          const bool in_class = kind == BISHOP ? B : kind == ROOK ? R : Q;
          const Square b = straight_pass ? shield_on_straight : shield_on_diagonal;
          // With a queen on b2, a knight on d4 and the king on e5, b2h2 checks along a diagonal
          // but is left out, as d4 shields her there; b2e2 is straight and stays. The case b == to
          // is a bishop on b2 taking the pawn on d4 that shields a king on f6.
          listed = in_class && passes_exchange && (b < 0 || b == to);
          break;
        }
        default: break;
      }
    }
    if (listed) required.insert(m);
  }
  return required;
}

TEST(QuietChecks, ListsExactlyTheChecksItsRulesCover) {
  long positions = 0, listed_total = 0;
  for (const CorpusPosition& p : corpus()) {
    set_position_fen(p.fen.c_str());
    dispatch_material_class(p.instance, [&]<MaterialClass M>() {
      dispatch_colour(side_to_move, [&]<Colour Us>() {
        PlyRecord ply{};
        // Computed once for both flag values; this stays valid because each move made below is
        // taken back before the next use.
        compute_attack_maps<M>(ply);
        for (bool flag : {false, true}) {
          std::set<Move> candidates;
          const std::set<Move> required = required_checks<M, Us>(flag, ply, candidates);
          Move list[CHECK_LIST_MAX];
          generate_checks<M, Us>(list, flag, ply, NO_EXTRA_MOVE, NO_EXTRA_MOVE);
          std::set<Move> listed;
          for (const Move* l = list; *l != MOVE_NONE; ++l) {
            listed.insert(*l);
            ++listed_total;
            // A failing ASSERT leaves only the innermost lambda: this position is then not
            // counted, and the loop goes on with the next one.
            ASSERT_TRUE(candidates.count(*l)) << p.fen << " flag " << flag << ": " << move_text(*l);
            // Every listed move gives check once made.
            UndoRecord undo;
            PlyRecord child{};
            keep_node_hook_inert();
            make_move<M, Us>(*l, undo);
            compute_attack_maps<M>(child);
            const bool check = gives_check<Us>(child);
            unmake_move<M, Us>(*l, undo);
            ASSERT_TRUE(check) << p.fen << " flag " << flag << ": " << move_text(*l);
          }
          // The sets must match both ways, so a missing check fails as surely as an extra one.
          // Repeats in the list vanish here, though listed_total counts them.
          ASSERT_EQ(listed, required) << material_class_name(M) << " " << p.fen << " flag " << flag << "\n listed "
                                      << list_text(list);
        }
        ++positions;
      });
    });
  }
  // Without these floors an empty corpus, or one with hardly any checks, would pass without
  // testing anything.
  EXPECT_GT(positions, 20000);
  EXPECT_GT(listed_total, 20000);
}

// Nine queens, rooks, bishops and knights around the enemy king (found by a
// search for long lists): the list stays inside its bound, and checks_of
// verifies that nothing is written past the terminator.
TEST(QuietChecks, CrowdedPositionsStayInsideTheBound) {
  const char* fens[] = {
      "KR3Q2/2Q4p/4Q2p/Q5QR/p2k3p/NQ4Qp/p3QppN/2Q1B1B1 w - -",
      "1R2Q3/pQ4pp/3Q2Bp/Q4Q2/2k3NR/Q4Q1p/3Qp1pp/1Q1N1BK1 w - -",
  };
  for (const char* fen : fens) {
    set_position_fen(fen);
    ASSERT_TRUE(position_is_valid()) << fen;
    // Shows that the boards really do produce long lists; with short ones the bound check inside
    // checks_of would prove little.
    EXPECT_GT(checks_of(MATERIAL_CLASS_GENERAL, true).size(), 90u) << fen;
  }
}

}  // namespace
