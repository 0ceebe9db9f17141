// perft [--instance NAME] [--divide] DEPTH FEN
//
// Counts the legal move paths of length DEPTH from the position FEN in one
// engine instance (general by default), with the engine's own generators and
// make/unmake. The total goes alone on the last line of standard output
// (with --divide after one "MOVE: COUNT" line per root move); time and speed
// go to standard error. Refused input: one line on standard error, exit 2.
#include "position/perft.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/instance_rules.h"
#include "eval/engine_tables.h"
#include "position/fen.h"
#include "position/instance_men.h"
#include "position/move_text.h"
#include "position/node_hook.h"
#include "position/position_check.h"

namespace {

int refuse(const char* what) {
  std::fprintf(stderr, "perft: %s\n", what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  init_engine_tables();
  MaterialClass instance = MATERIAL_CLASS_GENERAL;
  bool divide = false;
  int arg = 1;
  for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
    if (std::strcmp(argv[arg], "--divide") == 0) {
      divide = true;
    } else if (std::strcmp(argv[arg], "--instance") == 0 && arg + 1 < argc) {
      instance = material_class_from_name(argv[++arg]);
      if (instance == MATERIAL_CLASS_COUNT) return refuse("unknown instance name");
    } else {
      return refuse("usage: perft [--instance NAME] [--divide] DEPTH FEN");
    }
  }
  if (argc - arg < 2) return refuse("usage: perft [--instance NAME] [--divide] DEPTH FEN");

  char* end = nullptr;
  const long depth = std::strtol(argv[arg], &end, 10);
  if (end == argv[arg] || *end != '\0' || depth < 1 || depth > PERFT_DEPTH_MAX)
    return refuse("depth must be a whole number from 1 to 254");
  static_assert(PERFT_DEPTH_MAX == 254);

  // The FEN may come as one argument or as several words.
  std::string fen = argv[arg + 1];
  for (int i = arg + 2; i < argc; ++i) fen += std::string(" ") + argv[i];
  set_position_fen(fen.c_str());
  if (!position_is_valid()) return refuse("the position is not valid");
  if (!instance_accepts_position(instance))
    return refuse("the position holds men or rights the instance does not handle");

  install_default_engine_hooks();
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t total;
  if (divide) {
    total = perft_divide(instance, static_cast<int>(depth), [](Move move, std::uint64_t count) {
      char text[8];
      move_to_text(move, text);
      std::printf("%s: %llu\n", text, static_cast<unsigned long long>(count));
    });
  } else {
    total = perft(instance, static_cast<int>(depth));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  std::fflush(stdout);
  std::fprintf(stderr, "time %.3f s, %.0f nodes/s\n", seconds,
               seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
  return 0;
}
