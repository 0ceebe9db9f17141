// The six calls the engine makes into endgame-tablebase access code, as one
// record of function pointers. Vantor carries no such code: the record
// starts out as a layer that finds no tables, prints nothing and never
// ends the process. Tests put a scripted stand-in behind the same calls.
#pragma once

#include <cstdint>

// Men by kind, kings not counted: white pawns, knights, bishops, rooks,
// queens, then the same for Black.
using TbPieceCounts = std::int32_t[10];
// Squares of one colour's men: slots 0-2 pawns, 3-5 knights, 6-8 bishops,
// 9-11 rooks, 12-14 queens, 15 the king; unfilled slots mean nothing.
using TbSquareList = std::int32_t[16];

// Index of a position in one table, from the two square lists (the table's
// first colour first), the en-passant square or TB_NO_EP_SQUARE, and
// whether the colours were exchanged to fit the table.
using TbIndexFunction = std::uint64_t (*)(const TbSquareList& first, const TbSquareList& second, std::int32_t ep_square,
                                          std::int32_t invert);

inline constexpr std::int32_t TB_NO_EP_SQUARE = 127;
inline constexpr std::int32_t TB_VALUE_UNKNOWN = 0x7fff;

struct TablebaseAccess {
  // Registers the tables in the directories of path (separated by ',' or
  // ';'), forgetting earlier ones; the most men of any table, 0 for none.
  std::int32_t (*tb_init)(const char* path);
  // From now on the block cache lives in buffer; the previous buffer is no
  // longer touched. 0 when bytes is below 32 (cache off), else 1.
  std::int32_t (*tb_set_cache)(void* buffer, std::uint32_t bytes);
  // 0: no table for the material; > 0: its table; < 0: the table of the
  // material with the colours exchanged, whose id is the negated value.
  std::int32_t (*tb_find_table)(const TbPieceCounts& counts);
  // Nonzero when the table's file for that side to move (0 White, 1 Black,
  // as the table sees it) is registered.
  std::int32_t (*tb_table_registered)(std::int32_t id, std::int32_t side);
  TbIndexFunction (*tb_index_function)(std::int32_t id, std::int32_t side);
  // Value for the side to move: 0 draw, > 0 win, < 0 loss (the distance in
  // the magnitude), TB_VALUE_UNKNOWN when not available.
  std::int32_t (*tb_probe)(std::int32_t id, std::int32_t side, std::uint64_t index);
};

// The calls in use; the no-tables layer until something else is installed.
extern TablebaseAccess tablebase_access;

// The layer that finds no tables: tb_init gives 0 for any path.
TablebaseAccess no_tablebase_access();
