// search [--hash MB] [--walk W | --depth [N]] [FILE]
// search --root ... (bench/search_root.cpp)
//
// The search's benchmark and regression signature. FILE (by default
// bench/search_positions.txt) holds "INSTANCE ; FEN" lines. Each position
// starts as after a new game: the table (MB megabytes, 32 by default) and
// the pawn hash cleared, the instance's history at rest, the search stack
// zeroed, the lazy window at +-500, fresh node counters and no limits. From
// it the move-path walk of length W (3 by default) runs, and every leaf is
// evaluated and searched by quiescence with the full window at the first
// quiescence level (in check by the in-check node).
//
// Output: "INDEX INSTANCE MOVES CHECKSUM" per position (the moves the White
// make-move counted during the leaf searches, the sum of the leaf scores),
// then the total of the moves alone on the last line; the time of the walks
// and their searches (the set-up of each position left out) and the moves
// per second go to standard error. A bad option or row: one line on standard
// error, exit 2.
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/search_root.h"
#include "core/instance_rules.h"
#include "eval/evaluate.h"
#include "eval/material_table.h"
#include "position/fen.h"
#include "position/move_text.h"
#include "position/node_hook.h"
#include "position/perft.h"
#include "position/ply_record.h"
#include "position/position_check.h"
#include "search/fixed_depth.h"
#include "search/node_steps.h"
#include "search/qsearch.h"
#include "search/search_state.h"
#include "search/tt.h"

#ifndef VANTOR_SEARCH_POSITIONS
#define VANTOR_SEARCH_POSITIONS "search_positions.txt"
#endif

namespace {

constexpr const char* USAGE = "usage: search [--hash MB] [--walk W | --depth [N]] [FILE]";
constexpr int DEFAULT_WALK = 3;
constexpr int DEFAULT_DEPTH = 12;
constexpr int DEPTH_MAX = 124;                                // the deepest iteration of a root search
constexpr std::uint32_t HASH_MB_MIN = 2, HASH_MB_MAX = 4096;  // the range of the Hash option

int refuse(const std::string& what) {
  std::fprintf(stderr, "search: %s\n", what.c_str());
  return 2;
}

struct BenchPosition {
  MaterialClass instance;
  std::string fen;
};

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A whole number in [low, high], or -1.
long read_number(const char* text, long low, long high) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < low || n > high) return -1;
  return n;
}

// Reads every row before anything is searched, so that a bad row refuses
// the whole file. Blank lines and lines starting with '#' are skipped.
bool read_positions(const char* path, std::vector<BenchPosition>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = std::string("cannot read ") + path;
    return false;
  }
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    const auto sep = text.find(';');
    const std::string where = std::string(path) + ":" + std::to_string(line_number);
    if (sep == std::string::npos) {
      error = where + ": expected \"INSTANCE ; FEN\"";
      return false;
    }
    const MaterialClass m = material_class_from_name(trim(text.substr(0, sep)).c_str());
    if (m == MATERIAL_CLASS_COUNT) {
      error = where + ": unknown instance";
      return false;
    }
    const std::string fen = trim(text.substr(sep + 1));
    set_position_fen(fen.c_str());
    if (!position_is_valid()) {
      error = where + ": the position is not valid";
      return false;
    }
    if (!instance_accepts_position(m)) {
      error = where + ": the position holds men or rights the instance does not handle";
      return false;
    }
    out.push_back({m, fen});
  }
  return true;
}

struct PositionResult {
  std::uint64_t moves = 0;
  std::int64_t checksum = 0;  // the walk's sum of leaf scores, or the search's score
  Move move = MOVE_NONE;      // the search's best move
  double seconds = 0;         // the walk and its searches, without the new-game set-up
};

// Evaluates the leaf on record ply and searches it by quiescence.
template <MaterialClass M, Colour Us>
int search_leaf(PlyRecord& rec) {
  evaluate_node<M>(Us, rec);
  if constexpr (Us == BLACK) rec.static_eval = -rec.static_eval;
  constexpr int INF = SCORE_INFINITY<M>;
  if (king_attacked<Us>(rec)) return qsearch_in_check<M, Us>(-INF, INF, 1, rec);
  return qsearch<M, Us>(-INF, INF, 1, rec);
}

PositionResult run_position(const BenchPosition& p, int walk) {
  set_position_fen(p.fen.c_str());
  const Colour root = side_to_move;
  PositionResult result;
  dispatch_material_class(p.instance, [&]<MaterialClass M>() {
    reset_search_state_for_new_game<M>();
    const auto start = std::chrono::steady_clock::now();
    perft(p.instance, walk, [&](int ply) {
      if (ply - PERFT_ROOT_PLY != walk) return;
      const Colour side = (walk & 1) ? opposite(root) : root;
      const std::uint64_t before = counted_moves();
      const int score =
          side == WHITE ? search_leaf<M, WHITE>(search_stack[ply]) : search_leaf<M, BLACK>(search_stack[ply]);
      result.moves += counted_moves() - before;
      result.checksum += score;
    });
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  return result;
}

PositionResult run_search(const BenchPosition& p, int depth) {
  set_position_fen(p.fen.c_str());
  PositionResult result;
  dispatch_material_class(p.instance, [&]<MaterialClass M>() {
    reset_search_state_for_new_game<M>();
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t before = counted_moves();
    const FixedDepthResult r = search_fixed_depth<M>(depth);
    result.moves = counted_moves() - before;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.checksum = r.score;
    result.move = r.move;
  });
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--root") == 0) return search_root_main(argc - 1, argv + 1);
  std::uint32_t hash_mb = TT_DEFAULT_MB;
  int walk = DEFAULT_WALK;
  int depth = 0;  // 0: the walk
  bool walk_given = false;
  const char* path = VANTOR_SEARCH_POSITIONS;
  bool path_given = false;
  for (int arg = 1; arg < argc; ++arg) {
    if (std::strcmp(argv[arg], "--hash") == 0 && arg + 1 < argc) {
      const long n = read_number(argv[++arg], HASH_MB_MIN, HASH_MB_MAX);
      if (n < 0) return refuse("--hash takes a whole number of MB from 2 to 4096");
      hash_mb = static_cast<std::uint32_t>(n);
    } else if (std::strcmp(argv[arg], "--walk") == 0 && arg + 1 < argc) {
      const long n = read_number(argv[++arg], 1, PERFT_DEPTH_MAX);
      if (n < 0) return refuse("--walk takes a whole number from 1 to 254");
      walk = static_cast<int>(n);
      walk_given = true;
    } else if (std::strcmp(argv[arg], "--depth") == 0) {
      // The depth may be left out; a word starting with a digit is one.
      depth = DEFAULT_DEPTH;
      if (arg + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[arg + 1][0]))) {
        const long n = read_number(argv[++arg], 2, DEPTH_MAX);
        if (n < 0) return refuse("--depth takes a whole number from 2 to 124");
        depth = static_cast<int>(n);
      }
    } else if (std::strncmp(argv[arg], "--", 2) == 0 || path_given) {
      return refuse(USAGE);
    } else {
      path = argv[arg];
      path_given = true;
    }
  }
  static_assert(PERFT_DEPTH_MAX == 254);
  if (walk_given && depth != 0) return refuse("--walk and --depth exclude each other");

  init_material_table();
  std::vector<BenchPosition> positions;
  std::string error;
  if (!read_positions(path, positions, error)) return refuse(error);
  if (!tt_alloc(hash_mb)) return refuse("cannot allocate the table");
  install_default_engine_hooks();

  std::uint64_t total = 0;
  double seconds = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const PositionResult r = depth != 0 ? run_search(positions[i], depth) : run_position(positions[i], walk);
    total += r.moves;
    seconds += r.seconds;
    if (depth != 0) {
      char move[8];
      move_to_text(r.move, move);
      std::printf("%zu %s %" PRIu64 " %" PRId64 " %s\n", i + 1, material_class_name(positions[i].instance), r.moves,
                  r.checksum, move);
    } else {
      std::printf("%zu %s %" PRIu64 " %" PRId64 "\n", i + 1, material_class_name(positions[i].instance), r.moves,
                  r.checksum);
    }
  }
  std::printf("%" PRIu64 "\n", total);
  std::fflush(stdout);
  std::fprintf(stderr, "time %.3f s, %.0f counted moves/s\n", seconds,
               seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
  return 0;
}
