// The working values of one go line, beside what it writes into
// SearchRequest directly.
#pragma once

#include <cstdint>

inline constexpr std::int32_t DEFAULT_MOVESTOGO = 25;

struct GoParameters {
  std::int32_t wtime = 0;  // ms, White's clock
  std::int32_t btime = 0;  // ms, Black's clock
  std::int32_t winc = 0;   // ms, White's increment, never negative
  std::int32_t binc = 0;   // ms, Black's increment, never negative
  std::int32_t movestogo = DEFAULT_MOVESTOGO;
  std::int32_t movetime = 0;  // ms, fixed time for this move; 0 when not given
  bool infinite = false;
  bool ponder = false;
  bool searchmoves_seen = false;
  // A number right after "infinite": the transposition table's generation
  // for this search (the root search then moves it on by one).
  bool tt_age_given = false;
  std::int32_t tt_age = 0;
};
