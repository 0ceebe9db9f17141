// The compile-time rules record of each engine instance. Every function of
// the engine core that differs between instances is one template over
// MaterialClass and reads its differences from this record with
// `if constexpr`; nothing branches on the material class at run time.
#pragma once

#include <cstdint>

#include "core/types.h"

constexpr std::uint32_t piece_type_bit(PieceType t) { return 1u << t; }

inline constexpr std::uint32_t NO_PIECES = 0;
inline constexpr std::uint32_t ALL_PIECES =
    piece_type_bit(KNIGHT) | piece_type_bit(BISHOP) | piece_type_bit(ROOK) | piece_type_bit(QUEEN);

// When a node probes the endgame tablebases.
enum TablebaseProbe : int {
  TB_PROBE_NONE,      // never
  TB_PROBE_BY_DEPTH,  // from the probe depth on; values come back as the probe gives them
  // From the probe depth on or with a bound in the mate range; values
  // beyond the tablebase mate threshold are converted to the node's distance.
  TB_PROBE_BY_DEPTH_OR_MATE_BOUND,
};

// What the side to move must have for the zero-window node's null move.
enum NullMoveMaterial : int {
  NULL_MOVE_ANY_MATERIAL,         // nothing: a high enough evaluation suffices
  NULL_MOVE_ONE_PIECE,            // a knight, bishop, rook or queen
  NULL_MOVE_MAJOR_OR_TWO_MINORS,  // a queen, a rook or two minor pieces
};

struct InstanceRules {
  // The pieces (knight, bishop, rook, queen) that define the class, per
  // colour. Knights and queens are moved and counted in every instance,
  // because every instance promotes to them; bishops and rooks only where the
  // class has them. Threat terms name only class pieces as victims.
  std::uint32_t class_pieces[2] = {ALL_PIECES, ALL_PIECES};
  bool castling = false;                 // castling rights, castling moves and the castling rook
  bool rook_promotion = false;           // 0x8000 alone promotes to a rook (else to a knight)
  bool knight_promotion_checks = false;  // a knight promotion is generated only when it checks
  bool carries_psq_opening = true;       // make_move keeps Position.psq_opening up to date
  bool cpu_throttle = false;             // the White make_move sleeps after a poll below 100% CPU
  bool null_move_resets_rule50 = true;   // the null move clears the reversible count

  // Evaluation. The terms of each piece kind (mobility, rook and queen
  // terms, trapped bishops, threat victims) follow class_pieces; these flags
  // carry the rest of what differs.
  // Opening sum and phase blend, with king safety (zone attacks, shelter,
  // rook toward the king) and the blocked-piece patterns; without it the
  // evaluation keeps the endgame sum alone.
  bool eval_opening = true;
  // A passed pawn facing no class piece of the defender is tested against
  // the square and key-square rules; without it every passer takes the path
  // terms, and the evaluation has no use for the side to move.
  bool eval_unstoppable_passers = true;
  bool eval_opposite_bishops = true;  // halve the sums with bishops of opposite colours
  bool eval_rook_pawn_draw = true;    // zero the rook pawn with the wrong bishop
  // The shelter term may average in the castled shelter while a right is left.
  bool eval_shelter_castling = true;

  // Search. Only the general instance counts mate distances and the fifty
  // moves; the specialised ones score every mate flat and need no more.
  bool fifty_move_rule = false;       // a node at 100 reversible half-moves is a draw
  bool mate_by_distance = false;      // mated at ply p scores p - MATE_SCORE, else -FLAT_MATE_SCORE
  bool mate_distance_bounds = false;  // nodes clamp their window to the nearest possible mates
  bool tt_mate_conversion = false;    // mate scores pass the table relative to the storing node
  bool preserve_analysis = false;     // "Preserve Analysis": deep entries protected, PV nodes may cut
  TablebaseProbe tablebase_probe = TB_PROBE_BY_DEPTH;
  NullMoveMaterial null_move_material = NULL_MOVE_ONE_PIECE;  // the zero-window node's null move
  // A check (zero-window nodes) or an extension (PV node) keeps the depth
  // only while no queen is on the board; with one it costs a full ply.
  bool queen_shortens_checks = false;
  std::int32_t score_infinity = FLAT_MATE_SCORE;  // the root window
  // The MultiPV table with its lines and the refutation lines; without it
  // the progress lines are printed at once at each best-move change.
  bool multipv = false;
  std::int32_t mate_stop_min_iteration = 0;  // iteration from which a mate score ends the deepening
};

// The general instance: every man, every rule.
inline constexpr InstanceRules GENERAL_RULES{
    .castling = true,
    .rook_promotion = true,
    .cpu_throttle = true,
    .null_move_resets_rule50 = false,
    .fifty_move_rule = true,
    .mate_by_distance = true,
    .mate_distance_bounds = true,
    .tt_mate_conversion = true,
    .preserve_analysis = true,
    .tablebase_probe = TB_PROBE_BY_DEPTH_OR_MATE_BOUND,
    .null_move_material = NULL_MOVE_MAJOR_OR_TWO_MINORS,
    .score_infinity = MATE_SCORE,
    .multipv = true,
    .mate_stop_min_iteration = 12,
};

// The castling and mixed instances evaluate like the general one without its
// three endgame rules, and promote to a knight only with check.
inline constexpr InstanceRules MIDDLEGAME_RULES{
    .knight_promotion_checks = true,
    .eval_unstoppable_passers = false,
    .eval_opposite_bishops = false,
    .eval_rook_pawn_draw = false,
    .tablebase_probe = TB_PROBE_NONE,
    .null_move_material = NULL_MOVE_ANY_MATERIAL,
};

// Endgame instances share every rule but their pieces; opposite bishops and
// the wrong bishop matter only where the class has bishops to judge. Where
// the class has no queens, one on the board can only be promoted, and checks
// then cost a full ply.
constexpr InstanceRules endgame_rules(std::uint32_t white, std::uint32_t black, bool opposite_bishops,
                                      bool rook_pawn_draw) {
  return {
      .class_pieces = {white, black},
      .carries_psq_opening = false,
      .eval_opening = false,
      .eval_opposite_bishops = opposite_bishops,
      .eval_rook_pawn_draw = rook_pawn_draw,
      .eval_shelter_castling = false,
      .queen_shortens_checks = ((white | black) & piece_type_bit(QUEEN)) == 0,
  };
}

constexpr InstanceRules instance_rules(MaterialClass m) {
  constexpr std::uint32_t N = piece_type_bit(KNIGHT), B = piece_type_bit(BISHOP), R = piece_type_bit(ROOK),
                          Q = piece_type_bit(QUEEN);
  switch (m) {
    case MATERIAL_CLASS_GENERAL: return GENERAL_RULES;
    case MATERIAL_CLASS_PAWNS: return endgame_rules(NO_PIECES, NO_PIECES, false, false);
    case MATERIAL_CLASS_BISHOPS: return endgame_rules(B, B, true, true);
    case MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS: return endgame_rules(B, N, false, true);
    case MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS: return endgame_rules(N, B, false, true);
    case MATERIAL_CLASS_KNIGHTS: return endgame_rules(N, N, false, false);
    case MATERIAL_CLASS_QUEENS: return endgame_rules(Q, Q, false, false);
    case MATERIAL_CLASS_ROOKS: return endgame_rules(R, R, false, false);
    case MATERIAL_CLASS_ROOKS_BISHOPS: return endgame_rules(R | B, R | B, true, true);
    case MATERIAL_CLASS_ROOKS_KNIGHTS: return endgame_rules(R | N, R | N, false, false);
    case MATERIAL_CLASS_CASTLING: {
      InstanceRules r = MIDDLEGAME_RULES;
      r.castling = true;
      return r;
    }
    case MATERIAL_CLASS_MIXED: {
      // No rights are left, so the shelter has no castled alternative.
      InstanceRules r = MIDDLEGAME_RULES;
      r.eval_shelter_castling = false;
      return r;
    }
    default: break;
  }
  return {};
}

template <MaterialClass M>
inline constexpr InstanceRules RULES = instance_rules(M);

// Whether men of kind t and colour c are class pieces of instance m: the
// knights, bishops, rooks and queens that define its class (pawns and kings
// never are). Only class pieces earn the evaluation's piece terms, stand as
// victims in the threat terms, give quiet checks and gain moves, and take
// part in the exchange test.
constexpr bool is_class_piece(MaterialClass m, Colour c, PieceType t) {
  return (instance_rules(m).class_pieces[c] & piece_type_bit(t)) != 0;
}

// Whether the instance's functions know men of kind t and colour c: move
// them and count their attacks. Pawns, knights, queens and kings everywhere
// (every instance promotes to knights and queens); bishops and rooks only
// where they are class pieces.
constexpr bool handles(MaterialClass m, Colour c, PieceType t) {
  if (t == BISHOP || t == ROOK) return is_class_piece(m, c, t);
  return t >= PAWN && t <= KING;
}

template <MaterialClass M, Colour C, PieceType T>
inline constexpr bool CLASS_PIECE = is_class_piece(M, C, T);

// A class piece of either colour (the exchange test weighs both sides' men).
template <MaterialClass M, PieceType T>
inline constexpr bool CLASS_PIECE_OF_EITHER = CLASS_PIECE<M, WHITE, T> || CLASS_PIECE<M, BLACK, T>;

template <MaterialClass M, Colour C, PieceType T>
inline constexpr bool HANDLES = handles(M, C, T);

// Names used by tools and tests ("general", "castling", ...).
const char* material_class_name(MaterialClass m);
// Returns MATERIAL_CLASS_COUNT for an unknown name.
MaterialClass material_class_from_name(const char* name);

// Calls f.template operator()<M>() with the compile-time class m: the one
// place where a run-time class becomes a template argument (an unknown value
// reads as the general class).
template <typename F>
decltype(auto) dispatch_material_class(MaterialClass m, F&& f) {
  switch (m) {
    case MATERIAL_CLASS_PAWNS: return f.template operator()<MATERIAL_CLASS_PAWNS>();
    case MATERIAL_CLASS_BISHOPS: return f.template operator()<MATERIAL_CLASS_BISHOPS>();
    case MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS:
      return f.template operator()<MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS>();
    case MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS:
      return f.template operator()<MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS>();
    case MATERIAL_CLASS_KNIGHTS: return f.template operator()<MATERIAL_CLASS_KNIGHTS>();
    case MATERIAL_CLASS_QUEENS: return f.template operator()<MATERIAL_CLASS_QUEENS>();
    case MATERIAL_CLASS_ROOKS: return f.template operator()<MATERIAL_CLASS_ROOKS>();
    case MATERIAL_CLASS_ROOKS_BISHOPS: return f.template operator()<MATERIAL_CLASS_ROOKS_BISHOPS>();
    case MATERIAL_CLASS_ROOKS_KNIGHTS: return f.template operator()<MATERIAL_CLASS_ROOKS_KNIGHTS>();
    case MATERIAL_CLASS_CASTLING: return f.template operator()<MATERIAL_CLASS_CASTLING>();
    case MATERIAL_CLASS_MIXED: return f.template operator()<MATERIAL_CLASS_MIXED>();
    default: return f.template operator()<MATERIAL_CLASS_GENERAL>();
  }
}

// Calls f.template operator()<Us>() with the compile-time colour c.
template <typename F>
decltype(auto) dispatch_colour(Colour c, F&& f) {
  if (c == WHITE) return f.template operator()<WHITE>();
  return f.template operator()<BLACK>();
}

// Calls f.template operator()<M, Us>(): the colour twin for side of the
// instance m.
template <typename F>
decltype(auto) dispatch_instance(MaterialClass m, Colour side, F&& f) {
  return dispatch_material_class(m, [&]<MaterialClass M>() -> decltype(auto) {
    return dispatch_colour(side, [&]<Colour Us>() -> decltype(auto) { return f.template operator()<M, Us>(); });
  });
}

// Calls f.template operator()<M>() for each of the twelve classes in turn.
template <typename F>
void for_each_material_class(F&& f) {
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m) dispatch_material_class(static_cast<MaterialClass>(m), f);
}

// Expands MACRO(M) for each of the twelve classes, for explicit instantiation.
#define VANTOR_FOR_EACH_MATERIAL_CLASS(MACRO)       \
  MACRO(MATERIAL_CLASS_GENERAL)                     \
  MACRO(MATERIAL_CLASS_PAWNS)                       \
  MACRO(MATERIAL_CLASS_BISHOPS)                     \
  MACRO(MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS) \
  MACRO(MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS) \
  MACRO(MATERIAL_CLASS_KNIGHTS)                     \
  MACRO(MATERIAL_CLASS_QUEENS)                      \
  MACRO(MATERIAL_CLASS_ROOKS)                       \
  MACRO(MATERIAL_CLASS_ROOKS_BISHOPS)               \
  MACRO(MATERIAL_CLASS_ROOKS_KNIGHTS)               \
  MACRO(MATERIAL_CLASS_CASTLING)                    \
  MACRO(MATERIAL_CLASS_MIXED)
