// Attack and threat sets of every instance against a plain square-by-square
// scan, on random positions of each instance's class.
#include <gtest/gtest.h>

#include <random>

#include "move_oracles.h"
#include "position/attack_maps.h"
#include "position/fen.h"
#include "position/position.h"
#include "test_support.h"

namespace {

using oracle::man_attacks;

struct Sets {
  Bitboard attacked[2], threatened[2];
};

// The sets by their definitions: threat terms name only the victim side's
// class pieces; the undefended term counts every man.
Sets scanned_sets(MaterialClass m) {
  const Position& pos = g_position;
  Sets out{};
  Bitboard by_kind[2][7] = {};
  for (Square s = 0; s < 64; ++s) {
    const PieceCode man = pos.board[s];
    if (man == EMPTY) continue;
    const Bitboard a = man_attacks(man, s, pos.occupied);
    out.attacked[colour_of(man)] |= a;
    by_kind[colour_of(man)][type_of(man)] |= a;
  }
  for (Colour victim : {WHITE, BLACK}) {
    const Colour attacker = opposite(victim);
    auto class_men = [&](PieceType t) { return is_class_piece(m, victim, t) ? pos.pieces[make_piece(t, victim)] : 0; };
    const Bitboard rq = class_men(ROOK) | class_men(QUEEN);
    Bitboard t = by_kind[attacker][PAWN] & (class_men(KNIGHT) | class_men(BISHOP) | rq);
    t |= by_kind[attacker][KNIGHT] & rq;
    t |= by_kind[attacker][BISHOP] & rq;
    t |= by_kind[attacker][ROOK] & class_men(QUEEN);
    t |= pos.pieces[victim] & out.attacked[attacker] & ~out.attacked[victim];
    out.threatened[victim] = t;
  }
  return out;
}

// A random position with only men the instance knows: kings apart, pawns
// off the first and last ranks.
void random_position_of(MaterialClass m, std::mt19937& rng) {
  test::RandomBoard board(rng);
  const Square wk = board.place('K');
  Square bk;
  do bk = board.free_square(false);
  while (king_attacks[wk] & square_bit(bk));
  board.put('k', bk);
  for (Colour c : {WHITE, BLACK}) {
    std::string kinds = "PNQ";
    if (handles(m, c, BISHOP)) kinds += 'B';
    if (handles(m, c, ROOK)) kinds += 'R';
    const int men = static_cast<int>(rng() % 14);
    for (int i = 0; i < men; ++i) {
      const char kind = kinds[rng() % kinds.size()];
      board.place(c == WHITE ? kind : static_cast<char>(kind - 'A' + 'a'));
    }
  }
  set_position_fen(board.fen(WHITE).c_str());
}

TEST(AttackMaps, EveryInstanceEqualsTheScanOnItsClass) {
  std::mt19937 rng(2024);
  for (int mi = 0; mi < MATERIAL_CLASS_COUNT; ++mi) {
    const auto m = static_cast<MaterialClass>(mi);
    for (int trial = 0; trial < 1500; ++trial) {
      random_position_of(m, rng);
      const PlyRecord rec = test::attack_maps_of(m);
      const Sets expected = scanned_sets(m);
      ASSERT_EQ(rec.attacked_by_white, expected.attacked[WHITE]) << material_class_name(m) << " " << trial;
      ASSERT_EQ(rec.attacked_by_black, expected.attacked[BLACK]) << material_class_name(m) << " " << trial;
      ASSERT_EQ(rec.threatened_white, expected.threatened[WHITE]) << material_class_name(m) << " " << trial;
      ASSERT_EQ(rec.threatened_black, expected.threatened[BLACK]) << material_class_name(m) << " " << trial;
    }
  }
}

struct ThreatCase {
  const char* name;
  MaterialClass instance;
  const char* fen;
  Square square;
  bool threatened;
};

TEST(AttackMaps, ThreatDependsOnDefenceAndInstance) {
  const ThreatCase cases[] = {
      {"rook defended by a pawn, attacked by a knight", MATERIAL_CLASS_GENERAL, "4k3/8/4p3/3r4/8/2N5/8/4K3 w - -", D5,
       true},
      {"defended rook attacked only by a rook", MATERIAL_CLASS_GENERAL, "4k3/8/4p3/3r4/8/8/8/3RK3 w - -", D5, false},
      {"undefended rook attacked by a rook", MATERIAL_CLASS_GENERAL, "4k3/8/8/3r4/8/8/8/3RK3 w - -", D5, true},
      {"queen attacked by the king, defended", MATERIAL_CLASS_GENERAL, "8/8/8/8/8/2k5/3Q4/3RK3 w - -", D2, false},
      {"queen attacked by the king, undefended", MATERIAL_CLASS_GENERAL, "8/8/8/8/8/2k5/3Q4/7K w - -", D2, true},
      {"king in check, uncovered", MATERIAL_CLASS_GENERAL, "4k3/8/8/8/8/8/8/4K2r w - -", E1, true},
      {"attacked pawn defended", MATERIAL_CLASS_GENERAL, "4k3/8/8/3p4/4P3/5P2/8/4K3 w - -", E4, false},
      {"promoted queen attacked by a pawn, defended, pawns instance", MATERIAL_CLASS_PAWNS,
       "4k3/8/8/4p3/3Q4/4K3/8/8 w - -", D4, false},
      {"the same queen in the general instance", MATERIAL_CLASS_GENERAL, "4k3/8/8/4p3/3Q4/4K3/8/8 w - -", D4, true},
  };
  for (const ThreatCase& c : cases) {
    set_position_fen(c.fen);
    const PlyRecord rec = test::attack_maps_of(c.instance);
    const Bitboard set = colour_of(g_position.board[c.square]) == WHITE ? rec.threatened_white : rec.threatened_black;
    EXPECT_EQ((set & square_bit(c.square)) != 0, c.threatened) << c.name;
  }
}

TEST(AttackMaps, StartPositionAndNoWrapOrXray) {
  set_position_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  PlyRecord rec{};
  compute_attack_maps<MATERIAL_CLASS_GENERAL>(rec);
  const Bitboard b1_g1 = RANK_1 & ~square_bit(A1) & ~square_bit(H1);
  EXPECT_EQ(rec.attacked_by_white, rank_bits(1) | rank_bits(2) | b1_g1);
  EXPECT_EQ(rec.attacked_by_black, rank_bits(6) | rank_bits(5) | (b1_g1 << 56));
  EXPECT_EQ(rec.threatened_white | rec.threatened_black, 0u);
  // No wrap-around from the a- and h-files.
  set_position_fen("4k3/8/8/8/8/8/P6P/4K3 w - -");
  compute_attack_maps<MATERIAL_CLASS_GENERAL>(rec);
  EXPECT_EQ(rec.attacked_by_white & (rank_bits(2)), square_bit(B3) | square_bit(G3));
  // Lines stop at the first man of either colour: no x-ray through it.
  set_position_fen("4k3/8/8/8/3P4/8/3Q4/4K3 w - -");
  compute_attack_maps<MATERIAL_CLASS_GENERAL>(rec);
  EXPECT_TRUE(rec.attacked_by_white & square_bit(D4));
  EXPECT_FALSE(rec.attacked_by_white & square_bit(D5));
}

// The threat terms of each instance, written out row by row: which attacker
// kinds threaten which victim kinds whether the victim is defended or not.
// Each case puts one attacker of a kind the instance counts against one
// defended man of a kind that can stand on its board, for White attacking
// and, mirrored, for Black attacking.
struct ThreatRow {
  MaterialClass instance;
  const char* white_terms;  // "PN" = a white pawn threatens a black knight
  const char* black_terms;  // the same with the colours exchanged
};

TEST(AttackMaps, ThreatTermsOfEveryInstance) {
  const char* const ALL = "PN PB PR PQ NR NQ BR BQ RQ";
  const ThreatRow rows[] = {
      {MATERIAL_CLASS_GENERAL, ALL, ALL},
      {MATERIAL_CLASS_PAWNS, "", ""},
      {MATERIAL_CLASS_BISHOPS, "PB", "PB"},
      {MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS, "PN", "PB"},
      {MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS, "PB", "PN"},
      {MATERIAL_CLASS_KNIGHTS, "PN", "PN"},
      {MATERIAL_CLASS_QUEENS, "PQ NQ", "PQ NQ"},
      {MATERIAL_CLASS_ROOKS, "PR NR", "PR NR"},
      {MATERIAL_CLASS_ROOKS_BISHOPS, "PB PR NR BR", "PB PR NR BR"},
      {MATERIAL_CLASS_ROOKS_KNIGHTS, "PN PR NR", "PN PR NR"},
      {MATERIAL_CLASS_CASTLING, ALL, ALL},
      {MATERIAL_CLASS_MIXED, ALL, ALL},
  };
  // The victim on d5 is defended by a pawn on c6; each attacker reaches d5.
  struct Attacker {
    char kind;
    Square from;
  };
  const Attacker attackers[] = {{'P', E4}, {'N', C3}, {'B', F3}, {'R', D1}, {'Q', D2}, {'K', E6}};
  const PieceType kinds[] = {0, PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
  auto kind_of = [&](char letter) { return kinds[std::string(" PNBRQK").find(letter)]; };
  for (const ThreatRow& row : rows) {
    for (Colour attacker_colour : {WHITE, BLACK}) {
      const Colour victim_colour = opposite(attacker_colour);
      const std::string terms = attacker_colour == WHITE ? row.white_terms : row.black_terms;
      for (const Attacker& a : attackers) {
        if (!handles(row.instance, attacker_colour, kind_of(a.kind))) continue;
        for (char victim : std::string("PNBRQ")) {
          if (!handles(row.instance, victim_colour, kind_of(victim))) continue;
          // Built for White attacking, mirrored for Black.
          std::string board(64, ' ');
          auto put = [&](char man, Square s, Colour c) {
            const Square at = attacker_colour == WHITE ? s : s ^ 56;
            board[at] = c == WHITE ? man : static_cast<char>(man - 'A' + 'a');
          };
          put(a.kind, a.from, attacker_colour);
          put(victim, D5, victim_colour);
          put('P', C6, victim_colour);
          if (a.kind != 'K') put('K', A1, attacker_colour);
          put('K', H8, victim_colour);
          const std::string fen = test::placement_field(board.c_str()) + " w - -";
          set_position_fen(fen.c_str());
          const PlyRecord rec = test::attack_maps_of(row.instance);
          const Square victim_square = attacker_colour == WHITE ? D5 : D5 ^ 56;
          const Bitboard threatened = victim_colour == WHITE ? rec.threatened_white : rec.threatened_black;
          const bool expected = terms.find(std::string{a.kind, victim}) != std::string::npos;
          EXPECT_EQ((threatened & square_bit(victim_square)) != 0, expected)
              << material_class_name(row.instance) << " " << (attacker_colour == WHITE ? "white " : "black ") << a.kind
              << " against " << victim << " (" << fen << ")";
        }
      }
    }
  }
}

}  // namespace
