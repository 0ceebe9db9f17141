#include "frontend/tablebase.h"

#include <cstdlib>

#include "core/engine_records.h"
#include "core/protocol_output.h"
#include "frontend/tablebase_access.h"
#include "position/position.h"

namespace {

// Value v of the side to move to a search score: wins and losses land just
// inside the mate range, so the search counts their distance from the node.
constexpr std::int32_t TB_WIN_OFFSET = 33534;
constexpr std::int32_t TB_LOSS_OFFSET = 33532;

// Allocates the new cache, hands it over, then releases the old one.
bool replace_tb_cache(std::uint32_t bytes) {
  void* fresh = nullptr;
  if (bytes > 0) {
    fresh = std::malloc(bytes);
    if (fresh == nullptr) return false;
  }
  void* old = settings.tb_cache_buffer;
  settings.tb_cache_buffer = fresh;
  settings.tb_cache_bytes = bytes;
  tablebase_access.tb_set_cache(fresh, bytes);
  std::free(old);
  return true;
}

}  // namespace

bool probe_tablebase(std::int32_t* score, Colour side) {
  // Step 1: counts and square lists, kind by kind, lowest square first. A
  // fourth man of a kind spills into the next kind's first slot; nothing
  // is written past the king's slot.
  TbPieceCounts counts = {};
  TbSquareList lists[2] = {};
  for (Colour c : {WHITE, BLACK}) {
    for (PieceType t = PAWN; t <= QUEEN; ++t) {
      Bitboard men = g_position.pieces[make_piece(t, c)];
      int slot = 3 * (t - PAWN);
      counts[5 * c + (t - PAWN)] = popcount(men);
      while (men != 0) {
        const Square s = pop_lsb(men);
        if (slot < 16) lists[c][slot] = s;
        ++slot;
      }
    }
  }
  // Step 2.
  std::int32_t id = tablebase_access.tb_find_table(counts);
  if (id == 0) return false;
  // Step 3.
  lists[WHITE][15] = lsb(g_position.pieces[WHITE_KING]);
  lists[BLACK][15] = lsb(g_position.pieces[BLACK_KING]);
  // Step 4: a table of the material with the colours exchanged sees Black
  // first and the other side to move. Its value is still the real side to
  // move's, so the score needs no turning round.
  const bool exchanged = id < 0;
  const TbSquareList& first = exchanged ? lists[BLACK] : lists[WHITE];
  const TbSquareList& second = exchanged ? lists[WHITE] : lists[BLACK];
  const std::int32_t table_side = exchanged ? 1 - side : side;
  if (exchanged) id = -id;
  // Step 5.
  if (tablebase_access.tb_table_registered(id, table_side) == 0) return false;
  // Step 6: the en-passant square goes unchanged, also with the colours
  // exchanged (the invert flag tells the index function).
  const std::int32_t ep = g_position.ep_square != 0 ? static_cast<std::int32_t>(g_position.ep_square) : TB_NO_EP_SQUARE;
  const std::uint64_t index = tablebase_access.tb_index_function(id, table_side)(first, second, ep, exchanged ? 1 : 0);
  // Steps 7 and 8.
  const std::int32_t v = tablebase_access.tb_probe(id, table_side, index);
  if (v == TB_VALUE_UNKNOWN) return false;
  *score = v > 0 ? 2 * v - TB_WIN_OFFSET : v < 0 ? 2 * v + TB_LOSS_OFFSET : 0;
  return true;
}

void set_tb_path() {
  settings.tb_max_men = tablebase_access.tb_init(settings.tb_path);
  if (settings.tb_max_men == 0) return;
  // No tablebase use without a cache buffer.
  if (settings.tb_cache_buffer == nullptr) {
    settings.tb_max_men = 0;
    return;
  }
  tablebase_access.tb_set_cache(settings.tb_cache_buffer, settings.tb_cache_bytes);
}

bool set_tb_cache_size(std::int32_t megabytes) {
  if (megabytes < 0) return false;
  if (megabytes > TB_CACHE_MAX_MB) megabytes = TB_CACHE_MAX_MB;
  if (replace_tb_cache(static_cast<std::uint32_t>(megabytes) << 20)) return true;
  send_line("info string NalimovCache: cannot allocate %d MB, keeping %u MB\n", megabytes,
            static_cast<unsigned>(settings.tb_cache_bytes >> 20));
  return false;
}

bool init_tb_cache() { return replace_tb_cache(1u << 20); }
