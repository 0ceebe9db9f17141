/*
 * Fills the access record with functions that find nothing, so probe_tablebase returns false right
 * after tb_find_table and set_tb_path leaves tb_max_men at 0.
 */
#include "frontend/tablebase_access.h"

namespace {

std::int32_t init_finds_nothing(const char*) { return 0; }
// Keeps no pointer to the buffer, so replace_tb_cache may free the old one after this call.
std::int32_t set_cache(void*, std::uint32_t bytes) { return bytes >= 32 ? 1 : 0; }
std::int32_t find_no_table(const TbPieceCounts&) { return 0; }
std::int32_t nothing_registered(std::int32_t, std::int32_t) { return 0; }
std::uint64_t index_zero(const TbSquareList&, const TbSquareList&, std::int32_t, std::int32_t) { return 0; }
TbIndexFunction index_function(std::int32_t, std::int32_t) { return index_zero; }
std::int32_t probe_unknown(std::int32_t, std::int32_t, std::uint64_t) { return TB_VALUE_UNKNOWN; }

}  // namespace

TablebaseAccess no_tablebase_access() {
  return {init_finds_nothing, set_cache, find_no_table, nothing_registered, index_function, probe_unknown};
}

TablebaseAccess tablebase_access = no_tablebase_access();
