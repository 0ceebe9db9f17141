/*
 * Converts material classes to names and back through one table indexed by enum value.
 */
#include "core/instance_rules.h"

#include <cstring>

namespace {
// clang-format off
constexpr const char* CLASS_NAMES[MATERIAL_CLASS_COUNT] = {
    "general", "pawns", "bishops", "white_bishops_black_knights", "white_knights_black_bishops",
    "knights", "queens", "rooks", "rooks_bishops", "rooks_knights", "castling", "mixed",
};
// clang-format on
}  // namespace

const char* material_class_name(MaterialClass m) { return m >= 0 && m < MATERIAL_CLASS_COUNT ? CLASS_NAMES[m] : "?"; }

MaterialClass material_class_from_name(const char* name) {
  // strcmp needs a non-null name and matches case exactly.
  for (int m = 0; m < MATERIAL_CLASS_COUNT; ++m)
    if (std::strcmp(name, CLASS_NAMES[m]) == 0) return static_cast<MaterialClass>(m);
  // One past the last class; material_class_name gives "?" for it.
  return MATERIAL_CLASS_COUNT;
}
