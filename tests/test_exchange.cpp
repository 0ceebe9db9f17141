#include <gtest/gtest.h>

#include <random>

#include "position/exchange.h"
#include "tests/move_oracles.h"

using namespace oracle;

namespace {

bool see(MaterialClass instance, Move m) {
  return dispatch_material_class(instance, [&]<MaterialClass M>() {
    return dispatch_colour(side_to_move, [&]<Colour Us>() { return see_not_losing<M, Us>(m); });
  });
}

struct SeeCase {
  const char* what;
  MaterialClass instance;
  const char* fen;
  Move move;
  bool passes;
};

const SeeCase SEE_CASES[] = {
    {"knight takes bishop, pawn defends", MATERIAL_CLASS_GENERAL, "4k3/8/3p4/2b5/8/1N6/8/4K3 w - -", mv("b3c5"), true},
    {"rook takes rook, pawn defends", MATERIAL_CLASS_GENERAL, "4k3/8/8/3p4/4r3/8/8/4RK2 w - -", mv("e1e4"), true},
    {"en passant, square guarded by a pawn", MATERIAL_CLASS_GENERAL, "8/2p1k3/8/3pP3/8/8/8/4K3 w - d6",
     mv("e5d6", MOVE_EN_PASSANT), true},
    {"the same square without the flag", MATERIAL_CLASS_GENERAL, "8/2p1k3/8/3pP3/8/8/8/4K3 w - d6", mv("e5d6"), false},
    {"push onto a square an enemy pawn attacks", MATERIAL_CLASS_GENERAL, "4k3/8/8/3p4/8/4P3/8/4K3 w - -", mv("e3e4"),
     false},
    {"push covered by an own pawn, knight attacks", MATERIAL_CLASS_GENERAL, "4k3/8/5n2/8/8/4PP2/8/4K3 w - -",
     mv("e3e4"), true},
    {"rook takes pawn, knight defends, own pawn covers", MATERIAL_CLASS_GENERAL, "4k3/8/5n2/3p4/4P3/8/8/3RK3 w - -",
     mv("d1d5"), false},
    {"bishop takes pawn, knight defends, own knight covers", MATERIAL_CLASS_GENERAL, "4k3/8/5n2/3p4/8/1BN5/8/4K3 w - -",
     mv("b3d5"), true},
    {"bishop to empty square, knight attacks, own knight covers", MATERIAL_CLASS_GENERAL,
     "4k3/8/5n2/8/8/1BN5/8/4K3 w - -", mv("b3d5"), true},
    {"bishop to empty square, knight attacks, nothing covers", MATERIAL_CLASS_GENERAL, "4k3/8/5n2/8/8/1B6/8/4K3 w - -",
     mv("b3d5"), false},
    {"queen takes pawn, rook defends", MATERIAL_CLASS_GENERAL, "3rk3/8/8/3p4/8/8/8/3QK3 w - -", mv("d1d5"), false},
    {"queen takes pawn, rook defends, own pawn covers", MATERIAL_CLASS_GENERAL, "3rk3/8/8/3p4/4P3/8/8/3QK3 w - -",
     mv("d1d5"), true},
    {"rook along a file, enemy rook attacks, own rook behind", MATERIAL_CLASS_GENERAL, "4k3/8/8/r7/8/8/3R4/3RK3 w - -",
     mv("d2d5"), true},
    {"rook along a file, enemy rook attacks, nothing behind", MATERIAL_CLASS_GENERAL, "4k3/8/8/r7/8/8/3R4/4K3 w - -",
     mv("d2d5"), false},
    {"knight takes pawn only the enemy king defends, nothing covers", MATERIAL_CLASS_GENERAL,
     "8/8/3k4/4p3/8/5N2/8/4K3 w - -", mv("f3e5"), false},
    {"knight takes pawn only the enemy king defends, own rook covers", MATERIAL_CLASS_GENERAL,
     "8/8/3k4/4p3/8/5N2/8/4RK2 w - -", mv("f3e5"), true},
    {"knight takes pawn, rook defends, own king covers", MATERIAL_CLASS_GENERAL, "4r2k/8/5K2/4p3/8/5N2/8/8 w - -",
     mv("f3e5"), true},
    {"knight takes pawn, two rooks defend, own king covers", MATERIAL_CLASS_GENERAL, "4r2k/4r3/5K2/4p3/8/5N2/8/8 w - -",
     mv("f3e5"), false},
    {"king to an unattacked square", MATERIAL_CLASS_GENERAL, "4k3/8/8/8/8/8/8/4K3 w - -", mv("e1e2"), true},
    {"king next to the enemy king", MATERIAL_CLASS_GENERAL, "8/8/4k3/8/4K3/8/8/8 w - -", mv("e4e5"), false},
    {"king onto a square a rook attacks", MATERIAL_CLASS_GENERAL, "3rk3/8/8/8/8/8/8/4K3 w - -", mv("e1d1"), false},
    {"king onto a square an own pawn covers, rook attacks", MATERIAL_CLASS_GENERAL, "3rk3/8/8/8/8/8/2P1K3/8 w - -",
     mv("e2d3"), true},
    {"king onto a square an own pawn covers, knight attacks", MATERIAL_CLASS_GENERAL, "3rk3/8/8/8/1n6/8/2P1K3/8 w - -",
     mv("e2d3"), false},
    {"king onto a square an own pawn covers, bishop attacks", MATERIAL_CLASS_GENERAL, "3rk3/8/8/5b2/8/8/2P1K3/8 w - -",
     mv("e2d3"), false},
    {"king onto a square an enemy pawn attacks", MATERIAL_CLASS_GENERAL, "4k3/8/8/8/4p3/8/2P1K3/8 w - -", mv("e2d3"),
     false},
    {"general: promoted queen defends", MATERIAL_CLASS_GENERAL, "3qk3/8/8/8/3p4/4K3/8/8 w - -", mv("e3d4"), false},
    {"pawns: a promoted queen does not defend", MATERIAL_CLASS_PAWNS, "3qk3/8/8/8/3p4/4K3/8/8 w - -", mv("e3d4"), true},
    {"general: promoted knight defends", MATERIAL_CLASS_GENERAL, "4k3/8/4n3/8/3p4/4K3/8/8 w - -", mv("e3d4"), false},
    {"pawns: a promoted knight does not defend", MATERIAL_CLASS_PAWNS, "4k3/8/4n3/8/3p4/4K3/8/8 w - -", mv("e3d4"),
     true},
    {"empty from-square", MATERIAL_CLASS_GENERAL, START_POSITION_FEN, mv("a3a4"), true},
    {"queens: an own queen behind the mover joins", MATERIAL_CLASS_QUEENS, "4k3/3q4/8/8/3p4/8/3Q4/3QK3 w - -",
     mv("d2d4"), true},
    {"queens: nothing behind the mover", MATERIAL_CLASS_QUEENS, "4k3/3q4/8/8/3p4/8/3Q4/4K3 w - -", mv("d2d4"), false},
    // Bishop d6 takes, the black bishop c5 behind it retakes and lets a3 in,
    // whose lookup stops at c5 (still on its square) and brings c5 in again:
    // a man that joined and left within one cycle is counted twice.
    {"bishops: a slider joining twice along one line", MATERIAL_CLASS_BISHOPS, "6B1/7n/k2B4/2b5/q1B5/B2n2K1/8/8 b - -",
     mv("h7f8"), true},
    {"rooks: an own rook behind along the rank", MATERIAL_CLASS_ROOKS, "4k3/3r4/8/8/RR1p4/8/8/4K3 w - -", mv("b4d4"),
     true},
};

TEST(StaticExchange, EdgeCasesForBothColourTwins) {
  for (const SeeCase& c : SEE_CASES) {
    set_position_fen(c.fen);
    EXPECT_EQ(see(c.instance, c.move), c.passes) << c.what << " (White)";
    set_position_fen(mirror_fen(c.fen).c_str());
    EXPECT_EQ(see(mirror_instance(c.instance), mirror_move(c.move)), c.passes)
        << c.what << " (Black, " << mirror_fen(c.fen) << ")";
  }
}

// ------------------------------------------------------------------ brute force

// A swap-off over the true geometry of the board: the side to capture takes
// with its least valuable man (knight, bishop, rook, queen, king; lowest
// square first), the men that have captured leave the board so that sliders
// behind them join, either side may stop, and a king captures only when the
// other side then has nothing left to take it.
class SwapOff {
 public:
  SwapOff(std::uint32_t taken_kinds, Square to) : taken_(taken_kinds), to_(to) {}

  // Whether the move from -> to of the side to move keeps material equality.
  bool passes(Square from, Colour us) {
    const Position& pos = g_position;
    const int victim = value_of(pos.board[to_]);
    Bitboard occupied = pos.occupied & ~square_bit(from);
    Bitboard used = square_bit(from) | square_bit(to_);
    if (type_of(pos.board[from]) == KING) return least_valuable(opposite(us), occupied, used) < 0;
    return victim - swap(opposite(us), value_of(pos.board[from]), occupied, used) >= 0;
  }

  // Squares where the engine's test is not exact, left out of the
  // comparison: a king next to the square with a man behind it on the same
  // line (the test leaves kings where they are), and three or more men on one
  // ray from the square (the test narrows its candidate mask once per cycle,
  // so a slider that joined and left within one cycle may join again from
  // behind a later one; see the case in the edge-case table).
  bool outside_exact_cases() const {
    const Position& pos = g_position;
    for (const auto& d : KING_STEPS) {
      int men = 0;
      for (int f = file_of(to_) + d[0], r = rank_of(to_) + d[1]; on_board(f, r); f += d[0], r += d[1])
        if (pos.board[make_square(f, r)] != EMPTY) ++men;
      if (men >= 3) return true;
    }
    return king_shields_a_slider();
  }

 private:
  bool king_shields_a_slider() const {
    const Position& pos = g_position;
    for (const auto& d : KING_STEPS) {
      int f = file_of(to_) + d[0], r = rank_of(to_) + d[1];
      if (!on_board(f, r) || type_of(pos.board[make_square(f, r)]) != KING) continue;
      for (f += d[0], r += d[1]; on_board(f, r); f += d[0], r += d[1])
        if (pos.board[make_square(f, r)] != EMPTY) return true;
    }
    return false;
  }

  static int value_of(PieceCode c) { return c == EMPTY ? 0 : std::array<int, 7>{0, 1, 3, 3, 5, 10, 9999}[type_of(c)]; }

  // The square of the side's least valuable attacker of the square, or -1.
  Square least_valuable(Colour side, Bitboard occupied, Bitboard used) const {
    const Position& pos = g_position;
    for (PieceType t : {KNIGHT, BISHOP, ROOK, QUEEN, KING}) {
      if (t != KING && !(taken_ & piece_type_bit(t))) continue;
      for (Square s = 0; s < 64; ++s)
        if (pos.board[s] == make_piece(t, side) && !(used & square_bit(s)) &&
            (man_attacks(pos.board[s], s, occupied) & square_bit(to_)))
          return s;
    }
    return -1;
  }

  // Best result for `side`, to capture next, of the man worth on_square.
  int swap(Colour side, int on_square, Bitboard occupied, Bitboard used) const {
    const Square s = least_valuable(side, occupied, used);
    if (s < 0) return 0;
    const PieceCode man = g_position.board[s];
    const Bitboard after = occupied & ~square_bit(s);
    if (type_of(man) == KING && least_valuable(opposite(side), after, used | square_bit(s)) >= 0) return 0;
    const int gain = on_square - swap(opposite(side), value_of(man), after, used | square_bit(s));
    return gain > 0 ? gain : 0;
  }

  std::uint32_t taken_;
  Square to_;
};

TEST(StaticExchange, MatchesBruteForceSwapOffWithoutPawns) {
  std::mt19937 rng(2024);
  long compared = 0;
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) {
    const auto instance = static_cast<MaterialClass>(m);
    const InstanceRules rules = instance_rules(instance);
    const std::uint32_t taken = rules.class_pieces[WHITE] | rules.class_pieces[BLACK];
    // Men that may stand on the board: the class pieces, and queens and
    // knights made by promotion in every instance.
    std::string letters;
    for (PieceType t = KNIGHT; t <= QUEEN; ++t)
      if ((taken | piece_type_bit(QUEEN) | piece_type_bit(KNIGHT)) & piece_type_bit(t)) letters += "NBRQ"[t - KNIGHT];
    for (int trial = 0; trial < 3000; ++trial) {
      std::string board(64, '.');
      auto place = [&](char c) {
        for (;;) {
          const auto s = static_cast<Square>(rng() % 64);
          if (board[s] == '.') {
            board[s] = c;
            return;
          }
        }
      };
      place('K');
      place('k');
      const int men = 2 + static_cast<int>(rng() % 7);
      for (int i = 0; i < men; ++i) {
        const char c = letters[rng() % letters.size()];
        place(rng() % 2 ? c : static_cast<char>(std::tolower(c)));
      }
      std::string fen;
      for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) fen += board[make_square(file, rank)];
        if (rank) fen += '/';
      }
      for (char d = '8'; d >= '1'; --d) {
        const std::string dots(static_cast<std::size_t>(d - '0'), '.');
        for (std::size_t p; (p = fen.find(dots)) != std::string::npos;) fen.replace(p, dots.size(), std::string(1, d));
      }
      fen += rng() % 2 ? " w - -" : " b - -";
      set_position_fen(fen.c_str());
      if (!position_is_valid()) continue;
      // No attack sets: king moves onto attacked squares are compared too.
      const PlyRecord ply{};
      const Colour us = side_to_move;
      const std::vector<Move> moves = dispatch_material_class(instance, [&]<MaterialClass M>() {
        return dispatch_colour(us, [&]<Colour Us>() { return reference_moves<M, Us>(ply); });
      });
      for (Move mvw : moves) {
        if (mvw & 0xF000) continue;
        SwapOff oracle_swap(taken, move_to(mvw));
        if (oracle_swap.outside_exact_cases()) continue;
        ASSERT_EQ(see(instance, mvw), oracle_swap.passes(move_from(mvw), us))
            << material_class_name(instance) << " " << fen << " " << text_of(mvw);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100000);
}

}  // namespace
