// Which engine instance runs a search.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "frontend/go_parameters.h"

inline constexpr std::uint32_t GENERAL_RULE50_LIMIT = 65;
inline constexpr std::int32_t BIG_SCORE_LIMIT = 400;
inline constexpr std::int32_t TB_FALLBACK_EXTRA_MEN = 4;

// The instance for the position on the board and the search SearchRequest
// and the go parameters describe: the general one when the search needs
// its rules (50-move rule, large scores three searches running, MultiPV,
// an analysis, a node or mate limit, CPU throttling), the castling one
// while a right is left, the instance of a pure material class, and for
// any other material the general one near the tablebases' reach and the
// mixed one beyond it.
MaterialClass choose_instance(const GoParameters& go);
