#include <gtest/gtest.h>

#include <random>

#include "move_oracles.h"
#include "position/exchange.h"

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

TEST(StaticExchange, VerdictsHoldForBothColourTwins) {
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
  SwapOff(MaterialClass instance, Square to) : instance_(instance), to_(to) {}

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
      if (t != KING && !is_class_piece(instance_, WHITE, t) && !is_class_piece(instance_, BLACK, t)) continue;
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

  MaterialClass instance_;
  Square to_;
};

TEST(StaticExchange, MatchesBruteForceSwapOffWithoutPawns) {
  std::mt19937 rng(2024);
  long compared = 0;
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) {
    const auto instance = static_cast<MaterialClass>(m);
    // Men that may stand on the board: the class pieces, and queens and
    // knights made by promotion in every instance.
    std::string letters;
    for (PieceType t = KNIGHT; t <= QUEEN; ++t)
      if (handles(instance, WHITE, t) || handles(instance, BLACK, t)) letters += "NBRQ"[t - KNIGHT];
    for (int trial = 0; trial < 3000; ++trial) {
      RandomBoard board(rng);
      board.place('K');
      board.place('k');
      const int men = 2 + static_cast<int>(rng() % 7);
      for (int i = 0; i < men; ++i) {
        const char c = letters[rng() % letters.size()];
        board.place(rng() % 2 ? c : static_cast<char>(std::tolower(c)));
      }
      const std::string fen = board.fen(rng() % 2 ? WHITE : BLACK);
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
        SwapOff oracle_swap(instance, move_to(mvw));
        if (oracle_swap.outside_exact_cases()) continue;
        ASSERT_EQ(see(instance, mvw), oracle_swap.passes(move_from(mvw), us))
            << material_class_name(instance) << " " << fen << " " << move_text(mvw);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100000);
}

// ------------------------------------------------------------------ the steps

// The exchange test's steps, redone by walking the board: each instance's
// early exits, the men it collects and the capturers it takes, every lookup a
// walk along one line of the current board, kings that never leave, the
// candidate mask narrowed once per cycle only (so that a slider that joined
// and left within one cycle may join again). The swap-off comparison above
// leaves out every position with pawns, men behind a king and crowded rays;
// this one covers them.
struct ExchangeRow {
  bool knight_test, bishop_test;  // the early exits when the margin is above 3
  bool diagonal_set, straight_set, knights_collected;
  std::vector<PieceType> capturers;  // in the order they are taken
};

ExchangeRow exchange_row(MaterialClass m) {
  switch (m) {
    case MATERIAL_CLASS_PAWNS: return {false, false, false, false, false, {KING}};
    case MATERIAL_CLASS_BISHOPS: return {false, true, true, false, false, {BISHOP, KING}};
    case MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS:
    case MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS: return {true, true, true, false, true, {KNIGHT, BISHOP, KING}};
    case MATERIAL_CLASS_KNIGHTS: return {true, false, false, false, true, {KNIGHT, KING}};
    case MATERIAL_CLASS_QUEENS: return {false, false, true, true, false, {QUEEN, KING}};
    case MATERIAL_CLASS_ROOKS: return {false, false, false, true, false, {ROOK, KING}};
    case MATERIAL_CLASS_ROOKS_BISHOPS: return {false, true, true, true, false, {BISHOP, ROOK, KING}};
    case MATERIAL_CLASS_ROOKS_KNIGHTS: return {true, false, false, true, true, {KNIGHT, ROOK, KING}};
    default: return {true, true, true, true, true, {KNIGHT, BISHOP, ROOK, QUEEN, KING}};
  }
}

// Line kinds in the order of the lookups: the a8-h1 diagonal, the a1-h8
// diagonal, the rank, the file; 4 for none.
constexpr int LINE_STEP[4][2] = {{1, -1}, {1, 1}, {1, 0}, {0, 1}};

int line_between(Square a, Square b) {
  const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
  if (a == b) return 4;
  if (df + dr == 0) return 0;
  if (df == dr) return 1;
  return dr == 0 ? 2 : df == 0 ? 3 : 4;
}

// Both rays of one line through s, each up to and including the first man.
Bitboard line_walk(Square s, int line, Bitboard occupied) {
  Bitboard out = 0;
  for (int sign : {1, -1}) {
    const int df = sign * LINE_STEP[line][0], dr = sign * LINE_STEP[line][1];
    for (int f = file_of(s) + df, r = rank_of(s) + dr; on_board(f, r); f += df, r += dr) {
      out |= square_bit(make_square(f, r));
      if (occupied & square_bit(make_square(f, r))) break;
    }
  }
  return out;
}

bool exchange_by_steps(MaterialClass m, Colour us, Move move) {
  const Position& pos = g_position;
  const ExchangeRow row = exchange_row(m);
  const Colour them = opposite(us);
  const int worth[14] = {0, 0, 1, 1, 3, 3, 3, 3, 5, 5, 10, 10, 9999, 9999};
  const Square to = move_to(move), from = move_from(move);
  const int victim = worth[pos.board[to]], mover = worth[pos.board[from]];
  if (victim >= mover || (move & MOVE_EN_PASSANT)) return true;
  auto men = [&](PieceType t) { return pos.pieces[make_piece(t, WHITE)] | pos.pieces[make_piece(t, BLACK)]; };
  auto pawn_attackers = [&](Colour of) {
    return man_attacks(make_piece(PAWN, opposite(of)), to, 0) & pos.pieces[make_piece(PAWN, of)];
  };
  if (pawn_attackers(them)) return false;
  const int margin = mover - victim;
  const Bitboard occupied = pos.occupied;
  const Bitboard diagonal = row.diagonal_set ? men(BISHOP) | men(QUEEN) : 0;
  const Bitboard straight = row.straight_set ? men(ROOK) | men(QUEEN) : 0;
  auto set_of_line = [&](int line) { return line < 2 ? diagonal : line < 4 ? straight : 0; };
  Bitboard attackers = row.knights_collected ? man_attacks(WHITE_KNIGHT, to, 0) & men(KNIGHT) : 0;
  if (row.knight_test && margin > 3 && (attackers & pos.pieces[make_piece(KNIGHT, them)])) return false;
  attackers |= (line_walk(to, 0, occupied) | line_walk(to, 1, occupied)) & diagonal;
  if (row.bishop_test && margin > 3 && (attackers & pos.pieces[make_piece(BISHOP, them)])) return false;
  if (pawn_attackers(us)) return true;
  attackers |= (line_walk(to, 2, occupied) | line_walk(to, 3, occupied)) & straight;
  attackers |= man_attacks(WHITE_KING, to, 0) & men(KING);
  attackers &= ~(square_bit(from) | square_bit(to));
  Bitboard candidates = ~(square_bit(from) | square_bit(to));
  const int behind_mover = line_between(from, to);
  if (behind_mover < 4) attackers |= line_walk(from, behind_mover, occupied) & set_of_line(behind_mover) & candidates;

  auto take = [&](Colour side) -> PieceType {
    for (PieceType t : row.capturers) {
      const Bitboard b = attackers & pos.pieces[make_piece(t, side)];
      if (!b) continue;
      if (t == KING) return KING;
      const Square s = lsb(b);
      attackers &= ~square_bit(s);
      const int line = line_between(s, to);
      const Bitboard set = t == BISHOP ? diagonal : t == ROOK ? straight : t == QUEEN ? set_of_line(line) : 0;
      if (line < 4) attackers |= line_walk(s, line, occupied) & candidates & set;
      return t;
    }
    return 0;
  };
  const int capture_value[7] = {0, 1, 3, 3, 5, 10, 0};
  int balance = victim - mover;
  for (;;) {
    candidates &= ~attackers;
    const PieceType enemy = take(them);
    if (!enemy) return true;
    balance += enemy == KING ? 1999 : capture_value[enemy];
    if (balance < 0) return false;
    const PieceType own = take(us);
    if (!own) return false;
    if (own == KING && balance > 1000) return true;
    balance -= own == KING ? 2999 : capture_value[own];
    if (balance >= 0) return true;
  }
}

TEST(StaticExchange, FollowsItsStepsWithPawnsAndCrowdedLines) {
  std::mt19937 rng(77);
  std::vector<CorpusPosition> positions;
  for (std::size_t i = 0; i < corpus().size(); i += 3) positions.push_back(corpus()[i]);
  // Crowded boards of each instance's men, pawns included, with queens and
  // knights made by promotion.
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) {
    const auto instance = static_cast<MaterialClass>(m);
    for (int made = 0, tries = 0; made < 400 && tries < 20000; ++tries) {
      RandomBoard board(rng);
      board.place('K');
      board.place('k');
      for (Colour c : {WHITE, BLACK}) {
        std::string kinds = "P";
        for (PieceType t = KNIGHT; t <= QUEEN; ++t)
          if (handles(instance, c, t)) kinds += "NBRQ"[t - KNIGHT];
        for (int n = static_cast<int>(rng() % 9); n > 0; --n) {
          const char k = kinds[rng() % kinds.size()];
          board.place(c == WHITE ? k : static_cast<char>(std::tolower(k)));
        }
      }
      const std::string fen = board.fen(rng() % 2 ? WHITE : BLACK);
      set_position_fen(fen.c_str());
      if (!position_is_valid()) continue;
      positions.push_back({instance, fen});
      ++made;
    }
  }
  long compared = 0;
  for (const CorpusPosition& p : positions) {
    set_position_fen(p.fen.c_str());
    const Colour us = side_to_move;
    const std::vector<Move> moves = dispatch_material_class(p.instance, [&]<MaterialClass M>() {
      return dispatch_colour(us, [&]<Colour Us>() { return reference_moves<M, Us>(PlyRecord{}); });
    });
    for (Move m : moves) {
      ASSERT_EQ(see(p.instance, m), exchange_by_steps(p.instance, us, m))
          << material_class_name(p.instance) << " " << p.fen << " " << move_text(m);
      ++compared;
    }
  }
  EXPECT_GT(compared, 300000);
}

}  // namespace
