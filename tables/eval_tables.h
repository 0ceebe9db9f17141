// Constants and precomputed tables of the static evaluation. Every engine
// instance reads the same copy; the values are in 1/32 of an evaluation unit
// unless said otherwise.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

inline constexpr int EVAL_FRACTION_BITS = 5;
inline constexpr std::int32_t EVAL_MATERIAL_UNIT = 3717;  // one pawn of Position.material_balance

// An opening and an endgame value of one term.
struct EvalPair {
  std::int32_t opening;
  std::int32_t endgame;
};

// Per square a piece attacks that holds no man of its own colour.
inline constexpr EvalPair KNIGHT_MOBILITY = {14, 121};
inline constexpr EvalPair BISHOP_MOBILITY = {149, 116};
inline constexpr EvalPair ROOK_MOBILITY = {84, 79};
inline constexpr EvalPair QUEEN_MOBILITY = {54, 37};

// Weight of a piece whose attacks reach the enemy king zone.
inline constexpr std::int32_t KNIGHT_ZONE_WEIGHT = 941;
inline constexpr std::int32_t BISHOP_ZONE_WEIGHT = 418;
inline constexpr std::int32_t ROOK_ZONE_WEIGHT = 666;
inline constexpr std::int32_t QUEEN_ZONE_WEIGHT = 532;

inline constexpr EvalPair ROOK_HALF_OPEN_FILE_BONUS = {64, 256};
inline constexpr EvalPair ROOK_OPEN_FILE_BONUS = {971, 172};
inline constexpr std::int32_t ROOK_KING_FILE_BONUS = 121;     // opening only
inline constexpr std::int32_t ROOK_KING_ON_FILE_BONUS = 853;  // opening only
inline constexpr EvalPair ROOK_SEVENTH_BONUS = {246, 1026};
inline constexpr std::int32_t QUEEN_SEVENTH_BONUS = 1420;        // endgame only
inline constexpr std::int32_t UNSTOPPABLE_PASSER_BONUS = 25600;  // endgame only
inline constexpr EvalPair TRAPPED_BISHOP_PENALTY = {1802, 1802};
inline constexpr std::int32_t BLOCKED_PIECE_PENALTY = 1920;  // opening only
inline constexpr std::int32_t DRAWISH_CLAMP = 100;           // in evaluation units
inline constexpr std::int32_t EVAL_OUTPUT_SCALE_NUM = 116;
inline constexpr std::int32_t EVAL_OUTPUT_SCALE_DEN = 128;
inline constexpr int PHASE_MAX = 64;

// h1 and a8 are light, a1 and h8 dark.
inline constexpr Bitboard LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;
inline constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;

extern const std::array<Bitboard, 8> file_masks;
// Index of the lowest set bit of an 8-bit file mask, 0 for 0.
extern const std::array<std::int32_t, 256> first_file_table;
// Shelter zone of a king on each square: 0 files a-c, 1 files d-e, 2 files f-h.
extern const std::array<std::uint8_t, 64> king_zone_by_square;
// By the number of men attacking the enemy king zone, 0..15.
extern const std::array<std::int32_t, 16> king_attack_scale;
inline constexpr int KING_ATTACKERS_MAX = 15;

struct PhaseWeight {
  std::int32_t opening;
  std::int32_t endgame;
};
// {256 - 4p, 4p} for phase p = 0..PHASE_MAX.
extern const std::array<PhaseWeight, PHASE_MAX + 1> phase_weights;

// Chebyshev distance between two squares.
extern const std::array<std::array<std::uint8_t, 64>, 64> king_distance;

// [row][relative rank]; the rows are the terms below.
enum PassedPawnRow {
  PASSED_OPENING,
  PASSED_ENDGAME,
  PASSED_PATH_FREE_OF_OWN,
  PASSED_PATH_FREE_OF_ENEMY,
  PASSED_PATH_SAFE,
  PASSED_OWN_KING_DISTANCE,
  PASSED_ENEMY_KING_DISTANCE,
  PASSED_ROWS
};
extern const std::array<std::array<std::int32_t, 8>, PASSED_ROWS> passed_pawn_table;

// [pawn colour][pawn square][side to move]: the squares from which the
// defending king cannot catch the pawn before it queens.
extern const std::array<std::array<std::array<Bitboard, 2>, 64>, 2> square_rule_masks;
// [pawn colour][pawn square]: the squares of the own king that win the
// queening race with the pawn's support.
extern const std::array<std::array<Bitboard, 64>, 2> key_square_masks;
