#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "move_oracles.h"
#include "position/captures.h"
#include "position/move_validity.h"
#include "position/quiet_moves.h"

using namespace oracle;

namespace {

// Runs both tests on the current position, with the record filled for it.
std::pair<bool, bool> validity(MaterialClass instance, Move m) {
  return dispatch_material_class(instance, [&]<MaterialClass M>() {
    PlyRecord ply{};
    compute_attack_maps<M>(ply);
    return dispatch_colour(side_to_move, [&]<Colour Us>() {
      return std::pair{quiet_move_is_valid<M, Us>(m, ply), move_is_valid<M, Us>(m, ply)};
    });
  });
}

enum Expect { NO, YES, SKIP };  // SKIP: the case does not apply to that test

struct ValidityCase {
  const char* what;
  MaterialClass instance;
  const char* fen;
  Move move;
  Expect quiet;  // quiet_move_is_valid, for killers (never promotions or en passant)
  Expect full;   // move_is_valid
};

constexpr MaterialClass GENERAL = MATERIAL_CLASS_GENERAL;
constexpr const char* KINGS_PAWN_B7 = "4k3/1P6/8/8/8/8/8/4K3 w - -";

const ValidityCase VALIDITY_CASES[] = {
    {"killer onto an occupied square", GENERAL, START_POSITION_FEN, mv("g1e2"), NO, NO},
    {"killer whose man is gone", GENERAL, START_POSITION_FEN, mv("e4e5"), NO, NO},
    {"a plain quiet move", GENERAL, START_POSITION_FEN, mv("g1f3"), YES, YES},
    {"short castling, f1 attacked", GENERAL, "4kr2/8/8/8/8/8/8/4K2R w K -", MOVE_WHITE_CASTLE_SHORT, NO, NO},
    {"short castling, only g1 attacked", GENERAL, "4k1r1/8/8/8/8/8/8/4K2R w K -", MOVE_WHITE_CASTLE_SHORT, YES, NO},
    {"short castling, nothing attacked", GENERAL, "4k3/8/8/8/8/8/8/4K2R w K -", MOVE_WHITE_CASTLE_SHORT, YES, YES},
    {"short castling without the right", GENERAL, "4k3/8/8/8/8/8/8/4K2R w - -", MOVE_WHITE_CASTLE_SHORT, NO, NO},
    {"long castling, b1 attacked but empty", GENERAL, "1r2k3/8/8/8/8/8/8/R3K3 w Q -", MOVE_WHITE_CASTLE_LONG, YES, YES},
    {"long castling, b1 occupied", GENERAL, "4k3/8/8/8/8/8/8/RN2K3 w Q -", MOVE_WHITE_CASTLE_LONG, NO, NO},
    {"long castling, c1 attacked", GENERAL, "2r1k3/8/8/8/8/8/8/R3K3 w Q -", MOVE_WHITE_CASTLE_LONG, YES, NO},
    {"long castling, d1 attacked", GENERAL, "3rk3/8/8/8/8/8/8/R3K3 w Q -", MOVE_WHITE_CASTLE_LONG, NO, NO},
    {"castling right, f1 occupied", GENERAL, "4k3/8/8/8/8/8/8/4KB1R w K -", MOVE_WHITE_CASTLE_SHORT, NO, NO},
    {"castling right, g1 occupied", GENERAL, "4k3/8/8/8/8/8/8/4K1NR w K -", MOVE_WHITE_CASTLE_SHORT, NO, NO},
    {"castling instance castles", MATERIAL_CLASS_CASTLING, "4k3/8/8/8/8/8/8/4K2R w K -", MOVE_WHITE_CASTLE_SHORT, YES,
     YES},
    // Without a castling branch the killer test judges the word as a king
    // step, which two squares is not.
    {"mixed instance has no castling", MATERIAL_CLASS_MIXED, "4k3/8/8/8/8/8/8/4K2R w K -", MOVE_WHITE_CASTLE_SHORT, NO,
     NO},
    {"quiet push onto the last rank", GENERAL, KINGS_PAWN_B7, mv("b7b8"), NO, NO},
    {"queen promotion", GENERAL, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_QUEEN), SKIP, YES},
    {"knight promotion", GENERAL, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_KNIGHT), SKIP, YES},
    {"general: rook promotion", GENERAL, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_ROOK), SKIP, YES},
    {"pawns: a rook promotion word is refused", MATERIAL_CLASS_PAWNS, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_ROOK),
     SKIP, NO},
    {"rooks: a rook promotion word is refused", MATERIAL_CLASS_ROOKS, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_ROOK),
     SKIP, NO},
    {"castling: a rook promotion word is refused", MATERIAL_CLASS_CASTLING, KINGS_PAWN_B7,
     mv("b7b8", MOVE_PROMOTE_ROOK), SKIP, NO},
    {"mixed: a rook promotion word is refused", MATERIAL_CLASS_MIXED, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_ROOK),
     SKIP, NO},
    {"pawns: knight promotion", MATERIAL_CLASS_PAWNS, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_KNIGHT), SKIP, YES},
    {"pawns: queen promotion", MATERIAL_CLASS_PAWNS, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_QUEEN), SKIP, YES},
    {"promotion capture", GENERAL, "r3k3/1P6/8/8/8/8/8/4K3 w - -", mv("b7a8", MOVE_PROMOTE_QUEEN), SKIP, YES},
    {"promotion onto an occupied square ahead", GENERAL, "1r2k3/1P6/8/8/8/8/8/4K3 w - -",
     mv("b7b8", MOVE_PROMOTE_QUEEN), SKIP, NO},
    {"promotion from the sixth rank", GENERAL, "4k3/8/1P6/8/8/8/8/4K3 w - -", mv("b6b7", MOVE_PROMOTE_QUEEN), SKIP, NO},
    {"promotion with the castling flag", GENERAL, KINGS_PAWN_B7, mv("b7b8", MOVE_PROMOTE_QUEEN | MOVE_CASTLING), SKIP,
     NO},
    {"double push, middle square occupied", GENERAL, "4k3/8/8/8/8/4n3/4P3/4K3 w - -", mv("e2e4"), NO, NO},
    {"double push, target occupied", GENERAL, "4k3/8/8/8/4n3/8/4P3/4K3 w - -", mv("e2e4"), NO, NO},
    {"double push from the start rank", GENERAL, "4k3/8/8/8/8/8/4P3/4K3 w - -", mv("e2e4"), YES, YES},
    {"double push from another rank", GENERAL, "4k3/8/8/8/8/4P3/8/4K3 w - -", mv("e3e5"), NO, NO},
    {"en passant onto the en-passant square", GENERAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6", mv("e5d6", MOVE_EN_PASSANT),
     SKIP, YES},
    {"en passant without an en-passant square", GENERAL, "4k3/8/8/3pP3/8/8/8/4K3 w - -", mv("e5d6", MOVE_EN_PASSANT),
     SKIP, NO},
    {"en passant, the taken pawn missing", GENERAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6", mv("e5f6", MOVE_EN_PASSANT), SKIP,
     NO},
    {"en passant with a promotion flag", GENERAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
     mv("e5d6", MOVE_EN_PASSANT | MOVE_PROMOTE_QUEEN), SKIP, NO},
    {"en passant with the castling flag", GENERAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
     mv("e5d6", MOVE_EN_PASSANT | MOVE_CASTLING), SKIP, NO},
    {"en passant flag on a killer", GENERAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6", mv("e5d6", MOVE_EN_PASSANT), NO, SKIP},
    {"king onto an attacked square", GENERAL, "3rk3/8/8/8/8/8/8/4K3 w - -", mv("e1d1"), YES, NO},
    {"capture of the enemy king", GENERAL, "4k3/8/8/8/8/8/8/4RK2 w - -", mv("e1e8"), NO, NO},
    {"capture of an own man", GENERAL, START_POSITION_FEN, mv("d1d2"), NO, NO},
    {"a rook capture", GENERAL, "4k3/8/8/8/4r3/8/8/4RK2 w - -", mv("e1e4"), NO, YES},
    {"a pawn capture along the diagonal", GENERAL, "4k3/8/8/3p4/4P3/8/8/4K3 w - -", mv("e4d5"), NO, YES},
    {"a pawn capture wrapping from the h-file", GENERAL, "4k3/p7/8/7P/8/8/8/4K3 w - -", mv("h5a7"), NO, NO},
    {"a pawn capture wrapping from the a-file", GENERAL, "4k3/8/8/P6p/8/8/8/4K3 w - -", mv("a5h5"), NO, NO},
    {"a bishop through a man", GENERAL, "4k3/8/8/8/8/2p5/8/B3K3 w - -", mv("a1d4"), NO, NO},
    {"rooks: a bishop code is not tested as a bishop", MATERIAL_CLASS_ROOKS, "4k3/8/8/8/8/8/8/B3K3 w - -", mv("a1b2"),
     YES, YES},
};

TEST(MoveValidity, VerdictsHoldForBothColourTwins) {
  for (const ValidityCase& c : VALIDITY_CASES) {
    for (bool mirrored : {false, true}) {
      const std::string fen = mirrored ? mirror_fen(c.fen) : std::string(c.fen);
      const MaterialClass instance = mirrored ? mirror_instance(c.instance) : c.instance;
      set_position_fen(fen.c_str());
      const auto [quiet, full] = validity(instance, mirrored ? mirror_move(c.move) : c.move);
      if (c.quiet != SKIP) {
        EXPECT_EQ(quiet, c.quiet == YES) << c.what << " quiet " << fen;
      }
      if (c.full != SKIP) {
        EXPECT_EQ(full, c.full == YES) << c.what << " full " << fen;
      }
    }
  }
}

// What make_move must produce for a word move_is_valid accepted: the man (or
// the man the word's text names, for a promotion) on the to-square, the
// from-square empty, the en-passant victim gone, the castling rook moved.
template <MaterialClass M, Colour Us>
void expect_made_as_text_says(Move m, const std::string& fen) {
  const Position before = g_position;
  const PieceCode man = before.board[move_from(m)];
  PieceCode expected = man;
  const std::string text = move_text(m);
  if (text.size() == 5) expected = make_piece(text[4] == 'q' ? QUEEN : text[4] == 'r' ? ROOK : KNIGHT, Us);
  UndoRecord undo;
  keep_node_hook_inert();
  make_move<M, Us>(m, undo);
  EXPECT_EQ(g_position.board[move_to(m)], expected) << fen << " " << text;
  EXPECT_EQ(g_position.board[move_from(m)], EMPTY) << fen << " " << text;
  if (m & MOVE_EN_PASSANT) {
    EXPECT_EQ(g_position.board[move_to(m) ^ 8], EMPTY) << fen << " " << text;
  }
  if (m & MOVE_CASTLING) {
    const Square back = Us == WHITE ? 0 : 56;
    const bool is_short = move_to(m) == back + 6;
    EXPECT_EQ(g_position.board[back + (is_short ? 5 : 3)], make_piece(ROOK, Us)) << fen << " " << text;
    EXPECT_EQ(g_position.board[back + (is_short ? 7 : 0)], EMPTY) << fen << " " << text;
  }
  unmake_move<M, Us>(m, undo);
  EXPECT_EQ(std::memcmp(g_position.board, before.board, sizeof before.board), 0) << fen << " " << text;
  EXPECT_EQ(std::memcmp(g_position.pieces, before.pieces, sizeof before.pieces), 0) << fen << " " << text;
  EXPECT_EQ(g_position.occupied_a1h8, before.occupied_a1h8) << fen << " " << text;
  EXPECT_EQ(g_position.key, before.key) << fen << " " << text;
}

// The words move_is_valid must accept: the brute-force enumerator of the
// validity rules.
template <MaterialClass M, Colour Us>
std::set<Move> expected_valid_moves(const PlyRecord& ply) {
  const std::vector<Move> moves = reference_moves<M, Us>(ply);
  return {moves.begin(), moves.end()};
}

// The words the search's generators list at a node not in check: the
// captures onto every enemy man, then the quiet moves with nothing excluded.
template <MaterialClass M, Colour Us>
std::set<Move> generated_moves(const PlyRecord& ply) {
  Move captures[CAPTURE_LIST_MAX];
  std::uint32_t keys[CAPTURE_LIST_MAX];
  generate_captures<M, Us>(captures, keys, g_position.pieces[opposite(Us)], ply);
  Move quiet[QUIET_LIST_MAX];
  generate_quiet_moves<M, Us>(quiet, enemy_attacks_of(Us, ply), NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE,
                              NO_EXCLUDED_MOVE, NO_EXCLUDED_MOVE);
  std::set<Move> all;
  for (const Move* m = captures; *m; ++m) all.insert(*m);
  for (const Move* m = quiet; *m; ++m) all.insert(*m);
  return all;
}

// The valid words equal the generated ones, except that the castling and
// mixed instances accept a knight promotion that gives no check, which their
// generators leave out.
template <MaterialClass M, Colour Us>
::testing::AssertionResult valid_matches_generated(const std::set<Move>& valid, const std::set<Move>& generated) {
  for (Move m : generated)
    if (!valid.count(m)) return ::testing::AssertionFailure() << "generated but refused: " << move_text(m);
  for (Move m : valid) {
    if (generated.count(m)) continue;
    const bool silent_knight_promotion =
        RULES<M>.knight_promotion_checks && (m & MOVE_PROMOTION_MASK) == MOVE_PROMOTE_KNIGHT &&
        !(knight_attacks[move_to(m)] & g_position.pieces[make_piece(KING, opposite(Us))]);
    if (!silent_knight_promotion) return ::testing::AssertionFailure() << "valid but not generated: " << move_text(m);
  }
  return ::testing::AssertionSuccess();
}

// The killer test's rules over the board, by walking it: the to-square
// empty, no en-passant flag, the mover's man on the from-square; a knight
// jumps, a bishop of the instance slides diagonally; with the castling flag
// in a castling instance any other man is judged by the castling rule (the
// right, the squares between empty, the passed square unattacked); a rook of
// the instance slides straight, a queen either way; a pawn pushes one square
// (never onto the last rank) or two from its second rank over an empty
// square; anything else steps like a king. Promotion flags are ignored.
template <MaterialClass M, Colour Us>
bool expected_quiet_valid(Move m, const PlyRecord& ply) {
  const Position& pos = g_position;
  const Square from = move_from(m), to = move_to(m);
  const PieceCode man = pos.board[from];
  if (pos.board[to] != EMPTY || (m & MOVE_EN_PASSANT) || man == EMPTY || colour_of(man) != Us) return false;
  const PieceType kind = type_of(man);
  auto reaches = [&](PieceType as) {
    return (man_attacks(make_piece(as, Us), from, pos.occupied) & square_bit(to)) != 0;
  };
  if (kind == KNIGHT) return reaches(KNIGHT);
  if (kind == BISHOP && handles(M, Us, BISHOP)) return reaches(BISHOP);
  if (RULES<M>.castling && (m & MOVE_CASTLING)) {
    const Square back = Us == WHITE ? 0 : 56;
    const Bitboard attacked = enemy_attacks_of(Us, ply);
    if (to == back + 6)
      return (pos.castling & (Us == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT)) && pos.board[back + 5] == EMPTY &&
             !(attacked & square_bit(back + 5));
    return (pos.castling & (Us == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG)) && pos.board[back + 1] == EMPTY &&
           pos.board[back + 3] == EMPTY && !(attacked & square_bit(back + 3));
  }
  if (kind == ROOK && handles(M, Us, ROOK)) return reaches(ROOK);
  if (kind == QUEEN) return reaches(QUEEN);
  if (kind == PAWN) {
    const int dir = Us == WHITE ? 8 : -8;
    if (to == from + dir) return rank_of(to) != (Us == WHITE ? 7 : 0);
    return to == from + 2 * dir && rank_of(from) == (Us == WHITE ? 1 : 6) && pos.board[from + dir] == EMPTY;
  }
  return reaches(KING);
}

TEST(MoveValidity, AllMoveWordsAgainstTheValidityRules) {
  std::mt19937 rng(5);
  long scanned = 0, accepted_total = 0;
  int index = 0;
  for (const CorpusPosition& p : corpus()) {
    set_position_fen(p.fen.c_str());
    PlyRecord general{};
    compute_attack_maps<MATERIAL_CLASS_GENERAL>(general);
    if (side_to_move_in_check(general)) continue;  // the tests are never asked there
    const bool full_scan = index++ % 12 == 0;
    dispatch_material_class(p.instance, [&]<MaterialClass M>() {
      dispatch_colour(side_to_move, [&]<Colour Us>() {
        PlyRecord ply{};
        compute_attack_maps<M>(ply);
        const std::set<Move> valid = expected_valid_moves<M, Us>(ply);
        ASSERT_TRUE((valid_matches_generated<M, Us>(valid, generated_moves<M, Us>(ply))))
            << material_class_name(M) << " " << p.fen;
        auto check_word = [&](Move w) {
          const bool full = move_is_valid<M, Us>(w, ply);
          ASSERT_EQ(full, valid.count(w) == 1)
              << material_class_name(M) << " " << p.fen << " " << move_text(w) << " " << std::hex << w;
          const bool quiet = quiet_move_is_valid<M, Us>(w, ply);
          ASSERT_EQ(quiet, (expected_quiet_valid<M, Us>(w, ply)))
              << material_class_name(M) << " " << p.fen << " " << move_text(w) << " " << std::hex << w;
        };
        if (full_scan) {
          for (Move w = 0; w < 0x10000; ++w) check_word(w);
          ++scanned;
        } else {
          for (Move w : valid) check_word(w);
          for (int i = 0; i < 256; ++i) check_word(rng() & 0xFFFF);
        }
        if (full_scan)
          for (Move w : valid) {
            expect_made_as_text_says<M, Us>(w, p.fen);
            ++accepted_total;
          }
      });
    });
  }
  EXPECT_GT(scanned, 1500);
  EXPECT_GT(accepted_total, 40000);
}

// A rook promotion of the general instance, met through the shared hash table
// in a specialised one: refused there, so that no knight is played under a
// move whose text says rook; accepted and played as a rook by the general
// instance.
TEST(MoveValidity, RookPromotionWordOnlyInTheGeneralInstance) {
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) {
    const auto instance = static_cast<MaterialClass>(m);
    for (const char* fen : {KINGS_PAWN_B7, "r3k3/1P6/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/1p6/4K3 b - -"}) {
      set_position_fen(fen);
      const Square from = side_to_move == WHITE ? B7 : B2;
      const Square ahead = from + (side_to_move == WHITE ? 8 : -8), corner = side_to_move == WHITE ? A8 : A1;
      for (Square to : {ahead, corner}) {
        if (g_position.board[to] == EMPTY && file_of(to) != file_of(from)) continue;
        if (g_position.board[to] != EMPTY && file_of(to) == file_of(from)) continue;
        const Move word = make_move_word(from, to, MOVE_PROMOTE_ROOK);
        EXPECT_EQ(validity(instance, word).second, instance == MATERIAL_CLASS_GENERAL)
            << material_class_name(instance) << " " << fen << " " << move_text(word);
        if (instance == MATERIAL_CLASS_GENERAL) {
          dispatch_colour(side_to_move,
                          [&]<Colour Us>() { expect_made_as_text_says<MATERIAL_CLASS_GENERAL, Us>(word, fen); });
        }
      }
    }
  }
}

}  // namespace
