// eval [--instance NAME] FEN
// eval --speed
//
// Prints the static evaluation of the position FEN in one engine instance
// (general by default): a few lines with the sums and the pawn entry, then
// the score from White's view alone on the last line. Refused input (an
// invalid position, men the instance does not know): one line on standard
// error, exit 2.
//
// --speed walks the nodes of a fixed perft walk twice, once evaluating every
// node with the general instance and once without, and reports evaluations
// per second from the difference (best of three runs each).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/instance_rules.h"
#include "eval/engine_tables.h"
#include "eval/evaluate.h"
#include "eval/material_table.h"
#include "eval/pawns.h"
#include "position/fen.h"
#include "position/instance_men.h"
#include "position/node_hook.h"
#include "position/perft.h"
#include "position/ply_record.h"
#include "position/position_check.h"

namespace {

constexpr const char* USAGE = "usage: eval [--instance NAME] FEN | eval --speed";

int refuse(const char* what) {
  std::fprintf(stderr, "eval: %s\n", what);
  return 2;
}

int print_evaluation(MaterialClass instance) {
  PlyRecord rec{};
  const EvalSums sums = evaluate_instance(instance, side_to_move, rec);
  const MaterialEntry& entry = material_entry(g_position.material_index);
  std::printf("instance %s, %s to move\n", material_class_name(instance), side_to_move == WHITE ? "white" : "black");
  std::printf("material balance %d, entry score %d, flags 0x%08x, phase %u\n", g_position.material_balance, entry.score,
              entry.flags, (entry.flags & MAT_PHASE_MASK) >> MAT_PHASE_SHIFT);
  if (sums.material_only) {
    std::printf("path material only, base %d\n", sums.endgame);
  } else {
    const PawnHashEntry& p = eval_pawn_structure<MATERIAL_CLASS_GENERAL>();
    std::printf("path full, opening sum %d, endgame sum %d (1/32 units)\n", sums.opening, sums.endgame);
    std::printf("pawns: opening %d, endgame %d, passed files white 0x%02x black 0x%02x, scales %u %u\n",
                p.score_opening, p.score_endgame, p.passed_white, p.passed_black, p.scale_white, p.scale_black);
    std::printf("shelter white %d %d %d, black %d %d %d\n", p.shelter_white[0], p.shelter_white[1], p.shelter_white[2],
                p.shelter_black[0], p.shelter_black[1], p.shelter_black[2]);
  }
  std::printf("%d\n", rec.static_eval);
  return 0;
}

// The fixed walk of --speed: the start position and a busy middlegame to
// depth 4, every node of every ply.
struct SpeedWalk {
  const char* fen;
  int depth;
};
constexpr SpeedWalk SPEED_WALKS[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 4},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4},
};

// Seconds for one pass over the walk; evaluates every node when asked.
double walk_seconds(bool evaluate_nodes, std::uint64_t& nodes, std::int64_t& checksum) {
  nodes = 0;
  checksum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const SpeedWalk& w : SPEED_WALKS) {
    set_position_fen(w.fen);
    const Colour root = side_to_move;
    perft(MATERIAL_CLASS_GENERAL, w.depth, [&](int ply) {
      ++nodes;
      if (!evaluate_nodes) return;
      const Colour side = ((ply - PERFT_ROOT_PLY) & 1) ? opposite(root) : root;
      PlyRecord rec;
      evaluate<MATERIAL_CLASS_GENERAL>(side, rec);
      checksum += rec.static_eval;
    });
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run_speed() {
  install_default_engine_hooks();
  std::uint64_t nodes = 0;
  std::int64_t checksum = 0, unused = 0;
  double with = 1e9, without = 1e9;
  for (int run = 0; run < 3; ++run) {
    with = std::min(with, walk_seconds(true, nodes, checksum));
    without = std::min(without, walk_seconds(false, nodes, unused));
  }
  const double net = with - without;
  std::printf("nodes %llu, walk with evaluation %.3f s, without %.3f s, checksum %lld\n",
              static_cast<unsigned long long>(nodes), with, without, static_cast<long long>(checksum));
  std::printf("%.0f evaluations per second\n", net > 0 ? static_cast<double>(nodes) / net : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  init_engine_tables();
  MaterialClass instance = MATERIAL_CLASS_GENERAL;
  bool speed = false, instance_given = false;
  std::string fen;
  for (int arg = 1; arg < argc; ++arg) {
    if (std::strcmp(argv[arg], "--speed") == 0) {
      speed = true;
    } else if (std::strcmp(argv[arg], "--instance") == 0) {
      if (arg + 1 >= argc) return refuse(USAGE);
      instance = material_class_from_name(argv[++arg]);
      if (instance == MATERIAL_CLASS_COUNT) return refuse("unknown instance name");
      instance_given = true;
    } else if (std::strncmp(argv[arg], "--", 2) == 0) {
      return refuse(USAGE);
    } else {
      // The FEN may come as one argument or as several words.
      if (!fen.empty()) fen += ' ';
      fen += argv[arg];
    }
  }
  if (speed) {
    if (!fen.empty() || instance_given) return refuse(USAGE);
    return run_speed();
  }
  if (fen.empty()) return refuse(USAGE);

  set_position_fen(fen.c_str());
  if (!position_is_valid()) return refuse("the position is not valid");
  if (!instance_accepts_position(instance))
    return refuse("the position holds men or rights the instance does not handle");
  return print_evaluation(instance);
}
