// A second evaluation, written square by square from the rules of the terms
// without any engine table, mask or attack lookup, compared with every
// instance's evaluate: the rules tables, the game positions, and random
// set-ups of every class with random material flags, phases, castling rights
// and lazy windows (which reach the rare terms: trapped and blocked pieces,
// the castled shelter, the rook king-file terms, the corner draws).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>

#include "eval_support.h"
#include "move_oracles.h"
#include "position/position_command.h"
#include "tables/eval_tables.h"
#include "tables/pawn_tables.h"

using namespace eval_test;

namespace {

// One bit per piece type, so a set of kinds is an int and membership is `kinds & (1 << t)`.
constexpr int KN = 1 << KNIGHT, BI = 1 << BISHOP, RO = 1 << ROOK, QU = 1 << QUEEN;
constexpr int ALL = KN | BI | RO | QU;

// What each instance scores, written out per class.
struct Rules {
  bool full;         // opening sum and blend, king safety, blocked pieces
  bool unstoppable;  // square and key-square test when the defender lacks class pieces
  int kinds[2];      // the class's piece kinds by colour
  // Lets both sums be halved when the entry's flag is set and bishops really stand on both square
  // colours.
  bool opposite_bishops;
  // Lets corner_draw zero the result when the entry carries the rook-pawn flag.
  bool rook_pawn;
  // Lets a king's shelter be averaged with the best one it could still castle into.
  bool shelter_castling;
};

// A class without a case gets all switches false and no kinds, so only the terms common to every
// class would remain.
Rules rules_of(MaterialClass m) {
  switch (m) {
    case MATERIAL_CLASS_GENERAL: return {true, true, {ALL, ALL}, true, true, true};
    case MATERIAL_CLASS_CASTLING: return {true, false, {ALL, ALL}, false, false, true};
    case MATERIAL_CLASS_MIXED: return {true, false, {ALL, ALL}, false, false, false};
    case MATERIAL_CLASS_PAWNS: return {false, true, {0, 0}, false, false, false};
    case MATERIAL_CLASS_BISHOPS: return {false, true, {BI, BI}, true, true, false};
    case MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS: return {false, true, {BI, KN}, false, true, false};
    case MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS: return {false, true, {KN, BI}, false, true, false};
    case MATERIAL_CLASS_KNIGHTS: return {false, true, {KN, KN}, false, false, false};
    case MATERIAL_CLASS_QUEENS: return {false, true, {QU, QU}, false, false, false};
    case MATERIAL_CLASS_ROOKS: return {false, true, {RO, RO}, false, false, false};
    case MATERIAL_CLASS_ROOKS_BISHOPS: return {false, true, {RO | BI, RO | BI}, true, true, false};
    case MATERIAL_CLASS_ROOKS_KNIGHTS: return {false, true, {RO | KN, RO | KN}, false, false, false};
    default: break;
  }
  return {};
}

// ---- The board, square by square ------------------------------------------

int sq(int file, int rank) { return file + 8 * rank; }
bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
// Counts from 0 at the colour's own back rank: a pawn on its starting square gives 1 for either
// side, and 7 is the promotion rank.
int relative_rank(Colour c, int s) { return c == WHITE ? s / 8 : 7 - s / 8; }
// King moves on an empty board: the larger of the file and rank gaps.
int distance(int a, int b) { return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8)); }
// a1 gives 0 and is dark; h1 gives 7 and is light.
bool light(int s) { return (s % 8 + s / 8) % 2 == 1; }
int man(int s) { return g_position.board[s]; }
bool is(int s, PieceType t, Colour c) { return man(s) == make_piece(t, c); }
// Off-board coordinates simply answer false, so callers may pass file - 1 or rank + 3 without
// checking the edges.
bool pawn_at(Colour c, int file, int rank) { return on_board(file, rank) && is(sq(file, rank), PAWN, c); }

Bitboard men(Colour c, PieceType t) {
  Bitboard b = 0;
  for (int s = 0; s < 64; ++s)
    if (is(s, t, c)) b |= square_bit(s);
  return b;
}

Bitboard men_of(Colour c) {
  Bitboard b = 0;
  for (int s = 0; s < 64; ++s)
    if (man(s) != EMPTY && colour_of(man(s)) == c) b |= square_bit(s);
  return b;
}

// What the man on s attacks, by walking the board.
Bitboard attacks_from(int s) { return oracle::man_attacks(man(s), s, g_position.occupied); }

// The squares in front of s on its file, as colour c moves.
Bitboard ahead_on_file(Colour c, int s) {
  Bitboard b = 0;
  // The walk starts one step ahead, so s itself is left out, and a man on the last rank gets an
  // empty set.
  const int up = c == WHITE ? 1 : -1;
  for (int r = s / 8 + up; r >= 0 && r < 8; r += up) b |= square_bit(sq(s % 8, r));
  return b;
}

// ---- Pawn structure --------------------------------------------------------

struct Structure {
  // Both sums are White minus Black. passed holds one bit per file, scale the pawn-count
  // reduction, and shelter[c][z] the danger to c's king in zone z, where lower is better.
  int opening = 0, endgame = 0;
  int passed[2] = {0, 0};
  int scale[2] = {0, 0};
  int shelter[2][3] = {};
};

// The part of king k's shelter in zone z that the pawns of colour p give:
// the own-pawn value when p is k, the storm value otherwise.
int shelter_part(Colour k, Colour p, int z) {
  // Both tables are indexed by rr - 2, with rr the rank from 2 to 5 as seen by king k's side,
  // whichever side owns the pawn.
  static const int OWN[4] = {1121, 907, 372, 206}, STORM[4] = {0, 2334, 653, 310};
  // The zones cover files a-c, d-f and f-h, so the f-file belongs to two of them.
  const int first = z == 0 ? 0 : z == 1 ? 3 : 5;
  // The own-pawn value starts at its worst, no pawns at all, and each pawn found lowers it; the
  // storm value starts at nothing and grows.
  int value = p == k ? 4484 : 0, on_second = 0;
  for (int j = 0; j < 3; ++j) {
    // Only the pawn nearest to k's back rank counts on each file, because the scan breaks at the
    // first one found.
    for (int rr = 2; rr <= 5; ++rr) {
      if (!pawn_at(p, first + j, k == WHITE ? rr - 1 : 8 - rr)) continue;
      if (p == k) {
        value -= OWN[rr - 2] * (j == 1 ? 2 : 1);
        on_second += rr == 2;
      } else {
        // A storm pawn on rr 2 adds 0 but still ends the scan, so it hides any pawn further up its
        // file.
        value += STORM[rr - 2];
      }
      break;
    }
  }
  // Three pawns on the second rank would give 4484 - 1121 - 2 * 1121 - 1121 = 0; that one pattern
  // is replaced by 794.
  return p == k && on_second == 3 ? 794 : value;
}

Structure pawn_structure() {
  static const int CANDIDATE_OPENING[8] = {0, 0, 0, 382, 1131, 2263, 3763, 3763};
  static const int CANDIDATE_ENDGAME[8] = {18, 18, 18, 181, 501, 985, 1626, 1626};
  // Indexed by pawn count, then by the file gap between the outermost pawns. A larger entry pulls
  // the final score further towards zero: no pawns give 208, eight pawns spread from a to h give
  // 0.
  static const int SCALE[9][8] = {{208, 208, 208, 208, 208, 208, 208, 208},
                                  {160, 160, 160, 160, 160, 160, 160, 160},
                                  {160, 128, 120, 112, 104, 96, 88, 80},
                                  {160, 128, 96, 88, 80, 72, 64, 56},
                                  {160, 128, 96, 64, 52, 40, 28, 16},
                                  {160, 128, 96, 64, 0, 0, 0, 0},
                                  {160, 128, 96, 64, 0, 0, 0, 0},
                                  {160, 128, 96, 64, 0, 0, 0, 0},
                                  {160, 128, 96, 64, 0, 0, 0, 0}};
  Structure p;
  for (Colour c : {WHITE, BLACK}) {
    const Colour x = opposite(c);
    const int S = c == WHITE ? 1 : -1, up = c == WHITE ? 1 : -1;
    // low and high start crossed so that the first pawn sets both; with no pawns they stay
    // crossed, which is why the span below is taken only when count is not 0.
    int count = 0, low = 7, high = 0;
    for (int s = 0; s < 64; ++s) {
      if (!is(s, PAWN, c)) continue;
      const int f = s % 8, r = s / 8, rr = relative_rank(c, s);
      ++count;
      low = std::min(low, f);
      high = std::max(high, f);
      bool doubled = false, open = true, isolated = true, passed = true;
      int own_beside_or_behind = 0, enemy_in_front = 0;
      for (int t = 0; t < 64; ++t) {
        const int tf = t % 8, trr = relative_rank(c, t);
        if (t != s && tf == f && is(t, PAWN, c)) doubled = true;
        // A pawn of either colour ahead closes the file, so the rear one of two doubled pawns is
        // never open.
        if (tf == f && trr > rr && man(t) != EMPTY && type_of(man(t)) == PAWN) open = false;
        if (std::abs(tf - f) == 1 && is(t, PAWN, c)) {
          isolated = false;
          // Only neighbours level or behind are counted, since those can still support the pawn's
          // advance.
          if (trr <= rr) ++own_beside_or_behind;
        }
        if (std::abs(tf - f) <= 1 && trr > rr && is(t, PAWN, x)) {
          passed = false;
          ++enemy_in_front;
        }
      }
      // Charged to each pawn on the file, so a doubled pair costs 316 in total.
      if (doubled) p.endgame -= S * 158;
      if (isolated) {
        p.opening -= S * (open ? 923 : 79);
        p.endgame -= S * 324;
      } else if (own_beside_or_behind == 0) {
        // An enemy pawn two ranks ahead on a neighbouring file attacks the square right in front
        // of this pawn.
        const bool two_ahead = pawn_at(x, f - 1, r + 2 * up) || pawn_at(x, f + 1, r + 2 * up);
        // One three ranks ahead attacks the square after that, which matters only if no own pawn
        // one rank ahead on a neighbouring file covers it.
        const bool three_ahead = pawn_at(x, f - 1, r + 3 * up) || pawn_at(x, f + 1, r + 3 * up);
        const bool guarded = pawn_at(c, f - 1, r + up) || pawn_at(c, f + 1, r + up);
        if (two_ahead || (three_ahead && !guarded)) {
          p.opening -= S * (open ? 872 : 406);
          p.endgame -= S * 297;
        }
      }
      // Two passed pawns on one file share a bit; reference_eval later scores only the foremost.
      if (passed) p.passed[c] |= 1 << f;
      // A candidate has a clear file and at least as many helpers as enemy pawns in front. White
      // pawns on e4 and d4 against one on d6 give 1 >= 1 for e4, which earns 382 in the opening
      // and 181 in the endgame.
      if (!passed && open && own_beside_or_behind >= enemy_in_front) {
        p.opening += S * CANDIDATE_OPENING[rr];
        p.endgame += S * CANDIDATE_ENDGAME[rr];
      }
    }
    p.scale[c] = SCALE[std::min(count, 8)][count ? high - low : 0];
    // A king's shelter in a zone is the sum of its own pawns' part and the enemy pawns' storm
    // part.
    for (int z = 0; z < 3; ++z) p.shelter[c][z] = shelter_part(c, c, z) + shelter_part(c, x, z);
  }
  // Narrowed to 16 bits once, after the whole sum, so that only the total can wrap and not a
  // partial sum.
  p.opening = static_cast<std::int16_t>(p.opening);
  p.endgame = static_cast<std::int16_t>(p.endgame);
  return p;
}

// ---- Passed-pawn rules -------------------------------------------------------

// Whether the defending king on `king` cannot catch colour c's pawn on s.
bool outside_square(Colour c, int s, int king, Colour side) {
  const int rr = relative_rank(c, s);
  if (rr < 1 || rr > 6) return false;
  // A pawn on its starting square needs five moves, as one from the next rank does, because its
  // first move may be a double step.
  const int moves = rr == 1 ? 5 : 7 - rr;
  // The defender gets one extra step when it is to move. For a white pawn on a5, which needs 3
  // moves, a king on e8 is 4 from a8: too far with White to move, in time with Black to move.
  return distance(king, sq(s % 8, c == WHITE ? 7 : 0)) > moves + (side != c ? 1 : 0);
}

bool on_key_square(Colour c, int s, int king) {
  const int rr = relative_rank(c, s), f = s % 8, kf = king % 8, krr = relative_rank(c, king);
  // Needs a pawn on its fifth rank or beyond and the king within one file of it. For a rook pawn
  // the king must be on the neighbouring file, since on the pawn's own file it would block it.
  if (rr <= 3 || std::abs(kf - f) > 1 || ((f == 0 || f == 7) && kf == f)) return false;
  // For a white pawn on e5 these are d7, e7 and f7; from e6 on, d8, e8 and f8 count as well.
  return krr == 6 || (rr >= 5 && krr == 7);
}

// Zeroes v when the favoured side has only rook pawns of one file and no
// bishop of its queening corner's colour, against the king in that corner.
void corner_draw(bool white_ahead, int& v) {
  const Colour c = white_ahead ? WHITE : BLACK;
  for (int file : {0, 7}) {
    const bool corner_light = (c == WHITE) == (file == 0);  // a8 and h1 light
    // The first loop grants the draw if the defending king is on one of the four squares around
    // the corner; the second withdraws it for a pawn on another file or a bishop of the corner's
    // colour. The order matters, as a later grant would undo a refusal.
    bool holds = false;
    for (int s = 0; s < 64; ++s)
      if (is(s, KING, opposite(c)) && std::abs(s % 8 - file) <= 1 && relative_rank(c, s) >= 6) holds = true;
    for (int s = 0; s < 64; ++s) {
      if (is(s, PAWN, c) && s % 8 != file) holds = false;
      if (is(s, BISHOP, c) && light(s) == corner_light) holds = false;
    }
    if (holds) v = 0;
  }
}

// ---- The evaluation --------------------------------------------------------

struct Reference {
  int static_eval;
  // Squares each colour attacks, king included.
  Bitboard attacked[2];
  Bitboard threatened[2];  // [c]: the men of the other colour that c threatens
};

Reference reference_eval(MaterialClass m, Colour side) {
  // The weight and mobility tables are indexed by piece type, and only knight to queen have
  // values.
  static const int ZONE_WEIGHT[7] = {0, 0, 941, 418, 666, 532, 0};
  static const int MOBILITY_OPENING[7] = {0, 0, 14, 149, 84, 54, 0};
  static const int MOBILITY_ENDGAME[7] = {0, 0, 121, 116, 79, 37, 0};
  // Indexed by the number of attackers. A lone attacker scores slightly below zero, and from four
  // on the scale stays at 100.
  static const int ATTACK_SCALE[16] = {0, -1, 37, 71, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  // Rows: opening bonus, endgame bonus, no own man ahead, no enemy man ahead, path not controlled
  // by the enemy, own king's distance, enemy king's distance. Columns are relative ranks.
  static const int PASSED[7][8] = {{0, 0, 0, 489, 1450, 2900, 4821, 4821}, {146, 146, 146, 336, 709, 1273, 2020, 2020},
                                   {0, 0, 0, 26, 78, 157, 262, 262},       {0, 0, 0, 133, 394, 788, 1311, 1311},
                                   {0, 0, 0, 101, 300, 601, 1000, 1000},   {0, 0, 0, 66, 195, 391, 650, 650},
                                   {0, 0, 0, 131, 389, 779, 1295, 1295}};
  // Each pair is a bishop's square and the enemy pawn's square that shuts it in, White's bishops
  // first.
  static const int TRAPS[2][6][2] = {{{A6, B5}, {A7, B6}, {B8, C7}, {H6, G5}, {H7, G6}, {G8, F7}},
                                     {{A3, B4}, {A2, B3}, {B1, C2}, {H3, G4}, {H2, G3}, {G1, F2}}};
  const Rules rules = rules_of(m);
  const Position& pos = g_position;
  const MaterialEntry& entry = material_entry(pos.material_index);
  const std::uint32_t flags = entry.flags;
  // Sums are kept 32 times finer than the result: one unit of balance alone gives 3717 >> 5 = 116.
  const int base = pos.material_balance * 3717 + entry.score;
  // Both kings must be on the board, as the squares are used as indexes without a check.
  const int king[2] = {lsb(men(WHITE, KING)), lsb(men(BLACK, KING))};
  // The zone is the ring of squares the king attacks; its own square is not part of it.
  const Bitboard zone[2] = {attacks_from(king[WHITE]), attacks_from(king[BLACK])};
  auto king_attack_flag = [&](Colour c) {
    return (flags & (c == WHITE ? MAT_WHITE_KING_ATTACK : MAT_BLACK_KING_ATTACK)) != 0;
  };

  Reference out{};
  int opening = base + pos.psq_opening, endgame = base + pos.psq_endgame;
  int attackers[2] = {0, 0}, weights[2] = {0, 0};
  for (Colour c : {WHITE, BLACK}) {
    const Colour x = opposite(c);
    const int S = c == WHITE ? 1 : -1;
    // Men of a kind the class does not list are left out here, even if they are on the board; they
    // can still be added later as attacked and undefended.
    auto victims = [&](int kinds) {
      Bitboard b = 0;
      for (PieceType t : {KNIGHT, BISHOP, ROOK, QUEEN})
        if (kinds & rules.kinds[x] & (1 << t)) b |= men(x, t);
      return b;
    };
    // The seventh rank is worth something only while the enemy has a pawn there or its king on the
    // last rank.
    const bool seventh_target = [&] {
      for (int f = 0; f < 8; ++f)
        if (pawn_at(x, f, c == WHITE ? 6 : 1)) return true;
      return relative_rank(c, king[x]) == 7;
    }();
    Bitboard pawn_attacks_of_c = 0;
    for (int s = 0; s < 64; ++s)
      if (is(s, PAWN, c)) pawn_attacks_of_c |= attacks_from(s);
    out.attacked[c] = pawn_attacks_of_c;
    out.threatened[c] = pawn_attacks_of_c & victims(ALL);
    // Pawns count together as one attacker, however many reach the zone, and bring no weight of
    // their own.
    attackers[c] = (pawn_attacks_of_c & zone[x]) ? 1 : 0;
    for (PieceType t : {KNIGHT, BISHOP, ROOK, QUEEN}) {
      for (int s = 0; s < 64; ++s) {
        if (!is(s, t, c)) continue;
        const Bitboard a = attacks_from(s);
        // Attacks are gathered for every piece, before the class's kinds are checked, so the
        // attack maps stay complete whatever the class scores.
        out.attacked[c] |= a;
        if (t == KNIGHT || t == BISHOP) out.threatened[c] |= a & victims(RO | QU);
        if (t == ROOK) out.threatened[c] |= a & victims(QU);
        if (rules.full && (a & zone[x])) {
          ++attackers[c];
          weights[c] += ZONE_WEIGHT[t];
        }
        if (!(rules.kinds[c] & (1 << t))) continue;
        // Squares held by enemy men count as mobility; those held by own men do not.
        const int mobility = popcount(a & ~men_of(c));
        opening += S * mobility * MOBILITY_OPENING[t];
        endgame += S * mobility * MOBILITY_ENDGAME[t];
        const bool on_seventh = relative_rank(c, s) == 6 && seventh_target;
        if (t == ROOK) {
          const Bitboard file = ahead_on_file(c, s);
          // Only pawns in front of the rook matter. The bonuses add up: a file clear of both
          // colours' pawns gives 64 + 971 in the opening and 256 + 172 in the endgame.
          if (!(file & men(c, PAWN))) {
            opening += S * 64;
            endgame += S * 256;
            if (!(file & men(x, PAWN))) {
              opening += S * 971;
              endgame += S * 172;
            }
            if (rules.full && king_attack_flag(c) && (file & zone[x])) {
              opening += S * 121;
              // On top of the file bonus only: a rook right below the king
              // on the king's back rank earns neither.
              if (file & square_bit(king[x])) opening += S * 853;
            }
          }
          if (on_seventh) {
            opening += S * 246;
            endgame += S * 1026;
          }
        }
        if (t == QUEEN && on_seventh) endgame += S * 1420;
      }
    }
    // The king's own attacks join last and never count as a king attacker.
    out.attacked[c] |= zone[c];
  }
  // This needs a loop of its own: a man is undefended only if it is missing from the other side's
  // finished attack map.
  for (Colour c : {WHITE, BLACK})
    out.threatened[c] |= men_of(opposite(c)) & out.attacked[c] & ~out.attacked[opposite(c)];

  // The early exit comes after the attack maps, so those are filled in either way. Both window
  // bounds are inclusive, and any bit in the flags' top byte forces it.
  if (pos.material_balance <= lazy_eval_low || pos.material_balance >= lazy_eval_high || (flags & 0xFF000000u)) {
    out.static_eval = base >> 5;
    if (rules.rook_pawn && (flags & MAT_ROOK_PAWN_DRAW)) corner_draw(base > 0, out.static_eval);
    return out;
  }

  const Structure p = pawn_structure();
  opening += p.opening;
  endgame += p.endgame;
  for (Colour c : {WHITE, BLACK}) {
    // One flag switches both the attack on x's king and the cost of that king's shelter, since
    // both are credited to c.
    if (!rules.full || !king_attack_flag(c)) continue;
    const Colour x = opposite(c);
    const int S = c == WHITE ? 1 : -1;
    // A pawn and a knight reaching the zone make 2 attackers with weight 941: (37 * 941) >> 5 =
    // 1088.
    opening += S * ((ATTACK_SCALE[std::min(attackers[c], 15)] * weights[c]) >> 5);
    const int kf = king[x] % 8;
    const int current = p.shelter[x][kf <= 2 ? 0 : kf <= 4 ? 1 : 2];
    // Lower is better, so best can only improve on the present shelter. With 4484 now and 794
    // after castling, the enemy gains (4484 + 794) >> 1 = 2639.
    int best = current;
    if (rules.shelter_castling) {
      if (pos.castling & (x == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT)) best = std::min(best, p.shelter[x][2]);
      if (pos.castling & (x == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG)) best = std::min(best, p.shelter[x][0]);
    }
    opening += S * ((current + best) >> 1);
  }
  for (Colour c : {WHITE, BLACK}) {
    const Colour x = opposite(c);
    const int S = c == WHITE ? 1 : -1;
    // Only the kinds the class lists count as defenders, so in the pawn class this stays false.
    bool defended = false;
    for (PieceType t : {KNIGHT, BISHOP, ROOK, QUEEN})
      if ((rules.kinds[x] & (1 << t)) && men(x, t)) defended = true;
    for (int f = 0; f < 8; ++f) {
      if (!(p.passed[c] & (1 << f))) continue;
      // Of several pawns on the file the foremost is taken; if any of them is passed, that one is
      // too.
      int s = -1;
      for (int r = 0; r < 8; ++r)
        if (pawn_at(c, f, r) && (s < 0 || relative_rank(c, sq(f, r)) > relative_rank(c, s))) s = sq(f, r);
      const int rr = relative_rank(c, s);
      const Bitboard path = ahead_on_file(c, s);
      opening += S * PASSED[0][rr];
      endgame += S * PASSED[1][rr];
      // Here the two winning tests replace the path bonuses. They are independent, so a pawn can
      // earn both; each is worth 800 after the shift by 5 that non-full classes use.
      if (rules.unstoppable && !defended) {
        if (!(path & men_of(c)) && outside_square(c, s, king[x], side)) endgame += S * 25600;
        if (on_key_square(c, s, king[c])) endgame += S * 25600;
      } else {
        if (!(path & men_of(c))) endgame += S * PASSED[2][rr];
        if (!(path & men_of(x))) endgame += S * PASSED[3][rr];
        // A path square the enemy attacks does no harm if c attacks it as well.
        if (!(path & out.attacked[x] & ~out.attacked[c])) endgame += S * PASSED[4][rr];
      }
      // Distances are measured to the square in front of the pawn, or to the pawn itself on the
      // last rank, where the next step would leave the board.
      const int front = rr == 7 ? s : s + (c == WHITE ? 8 : -8);
      // At relative rank 4, with the enemy king 4 away and the own king 1 away, this adds 4 * 389
      // - 195 = 1361.
      endgame += S * (distance(front, king[x]) * PASSED[6][rr] - distance(front, king[c]) * PASSED[5][rr]);
    }
  }
  for (Colour c : {WHITE, BLACK}) {
    if (!(rules.kinds[c] & BI)) continue;
    // A flag rather than a count: two trapped bishops cost the same as one.
    bool trapped = false;
    for (const auto& trap : TRAPS[c])
      if (is(trap[0], BISHOP, c) && is(trap[1], PAWN, opposite(c))) trapped = true;
    if (trapped) {
      opening -= (c == WHITE ? 1 : -1) * 1802;
      endgame -= (c == WHITE ? 1 : -1) * 1802;
    }
  }
  if (rules.full) {
    auto any = [](std::initializer_list<int> squares, PieceType t, Colour c) {
      for (int s : squares)
        if (is(s, t, c)) return true;
      return false;
    };
    // Net count from White's side, so a blocked piece on each side cancels out.
    int blocked = 0;
    // The pawn must be unable to step forward; a man of either colour on the square ahead is
    // enough.
    blocked -= is(C1, BISHOP, WHITE) && is(D2, PAWN, WHITE) && man(D3) != EMPTY;
    blocked -= is(F1, BISHOP, WHITE) && is(E2, PAWN, WHITE) && man(E3) != EMPTY;
    blocked += is(C8, BISHOP, BLACK) && is(D7, PAWN, BLACK) && man(D6) != EMPTY;
    blocked += is(F8, BISHOP, BLACK) && is(E7, PAWN, BLACK) && man(E6) != EMPTY;
    blocked -= any({A1, B1, A2}, ROOK, WHITE) && any({B1, C1}, KING, WHITE);
    blocked -= any({G1, H1, H2}, ROOK, WHITE) && any({F1, G1}, KING, WHITE);
    blocked += any({A8, B8, A7}, ROOK, BLACK) && any({B8, C8}, KING, BLACK);
    blocked += any({G8, H8, H7}, ROOK, BLACK) && any({F8, G8}, KING, BLACK);
    opening += blocked * 1920;
  }
  if (rules.opposite_bishops && (flags & MAT_OPPOSITE_BISHOPS)) {
    bool on_light = false, on_dark = false;
    for (int s = 0; s < 64; ++s)
      if (man(s) != EMPTY && type_of(man(s)) == BISHOP) (light(s) ? on_light : on_dark) = true;
    // The flag alone does not decide: random entries can set it on any board, so the bishops
    // themselves are checked.
    if (on_light && on_dark) {
      // Division rounds towards zero, so mirrored scores stay mirrored; a right shift would turn
      // -5 into -3 rather than -2.
      opening /= 2;
      endgame /= 2;
    }
  }
  int v;
  if (rules.full) {
    const int phase = (flags >> 16) & 0xFF;
    // The weights add up to 256, so the shift by 13 removes them (8) and the finer unit (5)
    // together. Phase 16 with sums 6400 and 3200 gives (192 * 6400 + 64 * 3200) >> 13 = 175.
    v = ((256 - 4 * phase) * opening + 4 * phase * endgame) >> 13;
  } else {
    v = endgame >> 5;
  }
  // The side ahead is scaled by its own pawns, and only the first 100 points are reduced. With
  // scale 208, 300 loses 81 and becomes 219, while -300 becomes -218 because the shift rounds
  // down.
  if (v > 0)
    v -= (p.scale[WHITE] * std::min(v, 100)) >> 8;
  else
    v -= (p.scale[BLACK] * std::max(v, -100)) >> 8;
  v = v * 116 / 128;
  // The favoured side is read from the endgame sum, not from v, which the blend can give another
  // sign. It runs last so that nothing alters the zero.
  if (rules.rook_pawn && (flags & MAT_ROOK_PAWN_DRAW)) corner_draw(endgame > 0, v);
  out.static_eval = v;
  return out;
}

// ---- Comparisons -----------------------------------------------------------

struct Tally {
  // Counts one for each instance and side to move, not one per position.
  std::uint64_t compared = 0;
  std::uint64_t differing = 0;
};

// Compares every instance that knows the men on the board, with `side` to
// move; reports the first few differences.
void compare_instances(Colour side, Tally& tally) {
  for (MaterialClass m : all_instances()) {
    if (!instance_handles_men(m)) continue;
    PlyRecord rec{};
    evaluate_instance(m, side, rec);
    const Reference r = reference_eval(m, side);
    ++tally.compared;
    // The indexes cross on purpose: threatened[WHITE] holds what White threatens, and those are
    // the black men.
    if (rec.static_eval == r.static_eval && rec.attacked_by_white == r.attacked[WHITE] &&
        rec.attacked_by_black == r.attacked[BLACK] && rec.threatened_black == r.threatened[WHITE] &&
        rec.threatened_white == r.threatened[BLACK])
      continue;
    // Every difference is counted, but only the first ten are printed.
    if (++tally.differing <= 10) {
      std::string board;
      for (int s = 0; s < 64; ++s) board += ".?PpNnBbRrQqKk"[man(s)];
      ADD_FAILURE() << material_class_name(m) << ", side " << side << ", castling " << g_position.castling
                    << ", flags 0x" << std::hex << current_flags() << std::dec << ", board a1..h8 " << board
                    << ": evaluate " << rec.static_eval << ", reference " << r.static_eval;
    }
  }
}

class EvalOracle : public EvalTest {};

// The square rule, the key squares, the king distance and both shelter
// tables against their rules, entry by entry.
TEST_F(EvalOracle, TablesFollowTheirRules) {
  for (int s = 0; s < 64; ++s) {
    for (Colour c : {WHITE, BLACK}) {
      for (Colour side : {WHITE, BLACK}) {
        Bitboard expected = 0;
        for (int k = 0; k < 64; ++k)
          if (outside_square(c, s, k, side)) expected |= square_bit(k);
        EXPECT_EQ(square_rule_masks[c][s][side], expected) << c << " " << s << " " << side;
      }
      Bitboard expected = 0;
      for (int k = 0; k < 64; ++k)
        if (on_key_square(c, s, k)) expected |= square_bit(k);
      EXPECT_EQ(key_square_masks[c][s], expected) << c << " " << s;
    }
    for (int t = 0; t < 64; ++t) ASSERT_EQ(king_distance[s][t], distance(s, t)) << s << " " << t;
  }
  // A pattern placed on files a-c of White's ranks 2-5, as white pawns (own
  // table) and as black pawns (storm table).
  for (int pattern = 0; pattern < SHELTER_PATTERNS; ++pattern) {
    for (Colour pawns : {WHITE, BLACK}) {
      // An empty board without kings is enough, because shelter_part looks only at pawns.
      std::memset(&g_position, 0, sizeof g_position);
      // Bit 3 * k + j stands for file j on White's rank k + 2; bit 4, for example, is b3.
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 3; ++j)
          if (pattern >> (3 * k + j) & 1) g_position.board[sq(j, k + 1)] = make_piece(PAWN, pawns);
      ASSERT_EQ(shelter_tables[pawns == WHITE ? 0 : 1][pattern], shelter_part(WHITE, pawns, 0)) << pattern;
    }
  }
}

TEST_F(EvalOracle, EveryInstanceMatchesTheReference) {
  Tally tally;
  for (const GameRecord& game : load_games()) {
    setup(game.fen);
    // Compares before each move and once more after the last; a move that cannot be applied ends
    // the game early.
    for (std::size_t i = 0;; ++i) {
      compare_instances(side_to_move, tally);
      if (i == game.moves.size() || !apply_position_move(parse_move_text(game.moves[i]))) break;
      init_position_from_board(g_position);
    }
  }
  EXPECT_EQ(tally.differing, 0u);
  // Guards against passing because too few games or instances were compared.
  EXPECT_GT(tally.compared, 25000u);
}

TEST_F(EvalOracle, EveryInstanceMatchesTheReferenceUnderAnyEntryAndWindow) {
  // A fixed seed keeps every run on the same set-ups, so a difference can be reproduced.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Tally tally;
  // Stops after the first set-up that differs, which keeps the output to one board.
  for (int n = 0; n < 25000 && tally.differing == 0; ++n) {
    Position& pos = g_position;
    std::memset(&pos, 0, sizeof pos);
    const int cls = pick(MATERIAL_CLASS_COUNT);
    // Gives up quietly after 100 occupied squares, so a set-up may hold fewer men than were drawn.
    auto place = [&](PieceCode code, int low_rank, int high_rank) {
      for (int tries = 0; tries < 100; ++tries) {
        const int s = sq(pick(8), low_rank + pick(high_rank - low_rank + 1));
        if (pos.board[s] == EMPTY) {
          pos.board[s] = code;
          return;
        }
      }
    };
    // Kings apart, often at home so that castling rights can stand.
    const int white_king = pick(4) == 0 ? E1 : pick(64);
    int black_king;
    // Redraws until the kings are at least two apart, which also rules out both on one square.
    do black_king = pick(4) == 0 ? E8 : pick(64);
    while (distance(white_king, black_king) < 2);
    pos.board[white_king] = WHITE_KING;
    pos.board[black_king] = BLACK_KING;
    for (Colour c : {WHITE, BLACK}) {
      const int back = c == WHITE ? 0 : 7;
      // Up to eight pawns, kept off the first and last ranks.
      for (int i = pick(9); i > 0; --i) place(make_piece(PAWN, c), 1, 6);
      for (PieceType t : {KNIGHT, BISHOP, ROOK, QUEEN}) {
        if (!(rules_of(static_cast<MaterialClass>(cls)).kinds[c] & (1 << t))) continue;
        for (int i = pick(t == QUEEN ? 2 : 3); i > 0; --i) {
          // Every third piece on its home rank, where the patterns are.
          if (pick(3) == 0)
            place(make_piece(t, c), back, back);
          else
            place(make_piece(t, c), 0, 7);
        }
      }
      // A promoted queen or knight now and then.
      if (pick(8) == 0) place(make_piece(pick(2) ? QUEEN : KNIGHT, c), 0, 7);
    }
    const std::pair<std::uint32_t, std::array<Square, 2>> rights[] = {{CASTLE_WHITE_SHORT, {E1, H1}},
                                                                      {CASTLE_WHITE_LONG, {E1, A1}},
                                                                      {CASTLE_BLACK_SHORT, {E8, H8}},
                                                                      {CASTLE_BLACK_LONG, {E8, A8}}};
    for (const auto& [right, home] : rights) {
      // Relies on both white rights having smaller values than the black ones.
      const Colour c = right <= CASTLE_WHITE_LONG ? WHITE : BLACK;
      if (pos.board[home[0]] == make_piece(KING, c) && pos.board[home[1]] == make_piece(ROOK, c) && pick(2))
        pos.castling |= right;
    }
    // Comes after the men and castling rights are in place, and before the material index and
    // balance are read.
    init_position_from_board(pos);
    // Half the set-ups keep the table's entry; the others get random flags,
    // a random phase and now and then a score near the balance's negation.
    const MaterialEntry table = material_entry(pos.material_index);
    std::uint32_t flags = table.flags;
    if (pick(2)) {
      // Replaces the table's flags entirely, so combinations the table would not give to this
      // material are tried too.
      flags = static_cast<std::uint32_t>(pick(PHASE_MAX + 1)) << MAT_PHASE_SHIFT;
      for (std::uint32_t bit : {MAT_WHITE_KING_ATTACK, MAT_BLACK_KING_ATTACK, MAT_OPPOSITE_BISHOPS, MAT_ROOK_PAWN_DRAW})
        if (pick(2)) flags |= bit;
      if (pick(20) == 0) flags |= MAT_MATERIAL_ONLY;
    }
    const std::int32_t score =
        pick(4) == 0 ? -pos.material_balance * EVAL_MATERIAL_UNIT + pick(2001) - 1000 : table.score;
    // Must be a named object, so that it lives through both comparisons below.
    MaterialOverride entry(score, flags);
    // Moves the lower bound above zero, so even balanced material takes the early exit; it is set
    // back after the comparisons for the next round.
    if (pick(10) == 0) lazy_eval_low = 500;
    compare_instances(WHITE, tally);
    compare_instances(BLACK, tally);
    lazy_eval_low = -500;
  }
  EXPECT_EQ(tally.differing, 0u);
  EXPECT_GT(tally.compared, 100000u);
}

}  // namespace
