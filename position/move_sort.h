// The one sort of the move lists: stable, descending by unsigned score.
#pragma once

#include <cstdint>

#include "core/types.h"

// Moves entry i of a 0-terminated list behind every following entry whose
// score is strictly higher, keeping equal scores in list order. The
// terminator's score 0 ends the walk. Applied from the last but one entry
// back to the first, it sorts the whole list.
inline void insert_behind_higher(Move* list, std::uint32_t* scores, int i) {
  const Move move = list[i];
  const std::uint32_t score = scores[i];
  int j = i;
  for (; scores[j + 1] > score; ++j) {
    list[j] = list[j + 1];
    scores[j] = scores[j + 1];
  }
  list[j] = move;
  scores[j] = score;
}
