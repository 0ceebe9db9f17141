#include "eval/pawns.h"

#include <algorithm>
#include <cstring>

#include "position/position.h"
#include "tables/attacks.h"
#include "tables/pawn_tables.h"

PawnHashEntry pawn_hash_table[PAWN_HASH_ENTRIES];

void clear_pawn_hash_table() { std::memset(pawn_hash_table, 0, sizeof pawn_hash_table); }

namespace {

// Files a-c, d-f and f-h: the first file of each shelter zone.
constexpr int ZONE_FIRST_FILE[3] = {0, 3, 5};

// The 12-bit shelter pattern of `pawns` on a zone's three files, at the four
// ranks in front of a king of colour C (ranks 2-5 for White, 7-4 for Black).
template <Colour C>
int shelter_pattern(Bitboard pawns, int first_file) {
  int pattern = 0;
  for (int k = 0; k < 4; ++k) {
    const int rank = C == WHITE ? 1 + k : 6 - k;
    pattern |= static_cast<int>((pawns >> (8 * rank + first_file)) & 7) << (3 * k);
  }
  return pattern;
}

// Doubled, isolated, backward, passed and candidate terms of colour C's
// pawns. Returns the passed files; adds C's terms (with C's sign) to o, e.
template <Colour C>
std::uint8_t pawn_terms(Bitboard own, Bitboard enemy, std::int32_t& o, std::int32_t& e, std::uint8_t& scale) {
  constexpr int S = C == WHITE ? 1 : -1;
  constexpr PawnMask BESIDE_OR_BEHIND = C == WHITE ? PAWN_MASK_ADJACENT_BELOW : PAWN_MASK_ADJACENT_ABOVE;
  constexpr PawnMask TWO_AHEAD = C == WHITE ? PAWN_MASK_TWO_UP : PAWN_MASK_TWO_DOWN;
  constexpr PawnMask THREE_AHEAD = C == WHITE ? PAWN_MASK_THREE_UP : PAWN_MASK_THREE_DOWN;
  constexpr PawnMask FRONT = C == WHITE ? PAWN_MASK_FRONT_SPAN : PAWN_MASK_REAR_SPAN;
  const Bitboard all = own | enemy;

  std::uint8_t passed = 0;
  int count = 0, low_file = 7, high_file = 0;
  for (Bitboard b = own; b;) {
    const Square s = pop_lsb(b);
    const int file = file_of(s);
    ++count;
    low_file = std::min(low_file, file);
    high_file = std::max(high_file, file);

    if (pawn_structure_masks[PAWN_MASK_FILE][s] & own) e -= S * 158;
    const bool open = ((C == WHITE ? north_span[s] : south_span[s]) & all) == 0;
    const bool isolated = (pawn_structure_masks[PAWN_MASK_ADJACENT][s] & own) == 0;
    if (isolated) {
      o -= S * (open ? 923 : 79);
      e -= S * 324;
    } else if ((pawn_structure_masks[BESIDE_OR_BEHIND][s] & own) == 0) {
      const bool backward = (pawn_structure_masks[TWO_AHEAD][s] & enemy) != 0 ||
                            ((pawn_structure_masks[THREE_AHEAD][s] & enemy) != 0 && (pawn_attacks[C][s] & own) == 0);
      if (backward) {
        o -= S * (open ? 872 : 406);
        e -= S * 297;
      }
    }
    if ((pawn_structure_masks[FRONT][s] & enemy) == 0) {
      passed |= static_cast<std::uint8_t>(1u << file);
    } else if (open && popcount(pawn_structure_masks[BESIDE_OR_BEHIND][s] & own) >=
                           popcount(pawn_structure_masks[FRONT][s] & enemy)) {
      const int relative_rank = C == WHITE ? rank_of(s) : 7 - rank_of(s);
      o += S * candidate_passer_opening[relative_rank];
      e += S * candidate_passer_endgame[relative_rank];
    }
  }
  // More than eight pawns of a side (a set-up no game reaches) read the
  // eight-pawn row instead of a row past the table.
  const int row = std::min(count, PAWN_SCALE_ROWS - 1);
  scale = PAWN_SCALE_TABLE[row][count == 0 ? 0 : high_file - low_file];
  return passed;
}

// A zeroed slot carries shelter values of 0, which no computed entry has
// (the own-pawn table never goes below 214), so it can never be a hit, even
// for a structure whose key has a high half of 0.
bool slot_is_empty(const PawnHashEntry& e) {
  return (e.shelter_white[0] | e.shelter_white[1] | e.shelter_white[2] | e.shelter_black[0] | e.shelter_black[1] |
          e.shelter_black[2]) == 0;
}

}  // namespace

PawnHashEntry compute_pawn_structure(Bitboard white_pawns, Bitboard black_pawns) {
  PawnHashEntry entry{};
  std::int32_t o = 0, e = 0;
  entry.passed_white = pawn_terms<WHITE>(white_pawns, black_pawns, o, e, entry.scale_white);
  entry.passed_black = pawn_terms<BLACK>(black_pawns, white_pawns, o, e, entry.scale_black);
  entry.score_opening = static_cast<std::int16_t>(o);
  entry.score_endgame = static_cast<std::int16_t>(e);
  for (int z = 0; z < 3; ++z) {
    const int f = ZONE_FIRST_FILE[z];
    entry.shelter_white[z] = static_cast<std::int16_t>(shelter_tables[0][shelter_pattern<WHITE>(white_pawns, f)] +
                                                       shelter_tables[1][shelter_pattern<WHITE>(black_pawns, f)]);
    entry.shelter_black[z] = static_cast<std::int16_t>(shelter_tables[0][shelter_pattern<BLACK>(black_pawns, f)] +
                                                       shelter_tables[1][shelter_pattern<BLACK>(white_pawns, f)]);
  }
  return entry;
}

template <MaterialClass M>
const PawnHashEntry& eval_pawn_structure() {
  const Position& pos = g_position;
  const auto check = static_cast<std::uint32_t>(pos.pawn_key >> 32);
  PawnHashEntry& slot = pawn_hash_table[static_cast<std::uint32_t>(pos.pawn_key) & PAWN_HASH_MASK];
  if (slot.check == check && !slot_is_empty(slot)) [[likely]]
    return slot;
  PawnHashEntry fresh = compute_pawn_structure(pos.pieces[WHITE_PAWN], pos.pieces[BLACK_PAWN]);
  fresh.check = 0;
  slot = fresh;
  slot.check = check;
  return slot;
}

#define INSTANTIATE(M) template const PawnHashEntry& eval_pawn_structure<M>();
VANTOR_FOR_EACH_MATERIAL_CLASS(INSTANTIATE)
#undef INSTANTIATE
