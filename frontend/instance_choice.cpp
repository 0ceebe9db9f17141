/*
 * Maps the search's limits and the board's material to one MaterialClass, which go_command passes
 * to root_search_entry. Conditions that demand the general instance outrank castling rights, and
 * those outrank the piece kinds present. The go line must already be in search_request, since its
 * node and mate limits are read here.
 */
#include "frontend/instance_choice.h"

#include <cstdlib>

#include "core/engine_records.h"
#include "position/position.h"

namespace {

bool needs_general_instance(const GoParameters& go) {
  // Only the general instance knows the 50-move rule.
  if (g_position.rule50 >= GENERAL_RULE50_LIMIT) return true;
  // Three large scores running: the game is being decided, and only the
  // general instance counts mate distances.
  const RootScoreHistory& h = root_score_history;
  // The count test comes first, as fewer than three finished searches leave slots without a score.
  // Signs are ignored: 400, -650 and 420 qualify, while a single 399 does not.
  if (h.count >= 3 && std::abs(h.scores[0]) >= BIG_SCORE_LIMIT && std::abs(h.scores[1]) >= BIG_SCORE_LIMIT &&
      std::abs(h.scores[2]) >= BIG_SCORE_LIMIT)
    return true;
  return settings.multi_pv > 1 || (go.infinite && !go.ponder) || search_request.node_limit < NODE_LIMIT_NONE ||
         search_request.mate_limit > 0 || settings.cpu_usage < 100;
}

Bitboard men_of_kind(PieceType t) {
  return g_position.pieces[make_piece(t, WHITE)] | g_position.pieces[make_piece(t, BLACK)];
}

// Material no specialised instance covers.
MaterialClass fallback() {
  // With tb_max_men at 5, nine men on the board still give the general instance and ten give the
  // mixed one.
  return popcount(g_position.occupied) <= settings.tb_max_men + TB_FALLBACK_EXTRA_MEN ? MATERIAL_CLASS_GENERAL
                                                                                      : MATERIAL_CLASS_MIXED;
}

}  // namespace

MaterialClass choose_instance(const GoParameters& go) {
  if (needs_general_instance(go)) return MATERIAL_CLASS_GENERAL;
  if (g_position.castling != 0) return MATERIAL_CLASS_CASTLING;
  const bool queens = men_of_kind(QUEEN) != 0, rooks = men_of_kind(ROOK) != 0;
  const bool bishops = men_of_kind(BISHOP) != 0, knights = men_of_kind(KNIGHT) != 0;
  if (queens) return !rooks && !bishops && !knights ? MATERIAL_CLASS_QUEENS : fallback();
  if (rooks) {
    if (!knights) return bishops ? MATERIAL_CLASS_ROOKS_BISHOPS : MATERIAL_CLASS_ROOKS;
    return bishops ? fallback() : MATERIAL_CLASS_ROOKS_KNIGHTS;
  }
  if (!knights) return bishops ? MATERIAL_CLASS_BISHOPS : MATERIAL_CLASS_PAWNS;
  if (!bishops) return MATERIAL_CLASS_KNIGHTS;
  // Only bishops and knights together, without queens or rooks, get this far. Each side must hold
  // just one kind, and not the same one; a bishop and knight on one side falls back.
  const bool white_bishops = g_position.pieces[WHITE_BISHOP] != 0, white_knights = g_position.pieces[WHITE_KNIGHT] != 0;
  const bool black_bishops = g_position.pieces[BLACK_BISHOP] != 0, black_knights = g_position.pieces[BLACK_KNIGHT] != 0;
  if (white_bishops && !white_knights && black_knights && !black_bishops)
    return MATERIAL_CLASS_WHITE_BISHOPS_BLACK_KNIGHTS;
  if (white_knights && !white_bishops && black_bishops && !black_knights)
    return MATERIAL_CLASS_WHITE_KNIGHTS_BLACK_BISHOPS;
  return fallback();
}
