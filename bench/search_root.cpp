// search --root [--instance NAME] [--depth N | --nodes N | --movetime MS] [--multipv N]
//               [--set "NAME=VALUE"]... [--hash MB] FEN [MOVE...]
//
// One whole search as the go command runs it: "position fen FEN moves ..."
// becomes the saved position line and the position, the search request is
// filled as go fills it (--depth N: depth limit N + 3; --movetime MS:
// target and maximum MS; no limit: the search runs until its own rules end
// it), the instance's root search runs for the side to move, and the
// best-move report closes it. Every run starts as after a new game. --set
// gives an option its value by its protocol name (the options the search
// reads). Standard output carries the protocol lines alone; the time, the
// counted moves, their rate and the time of one node block go to standard
// error. Refused input: one line on standard error, exit 2.
#include "bench/search_root.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_records.h"
#include "core/instance_rules.h"
#include "eval/engine_tables.h"
#include "eval/pawns.h"
#include "position/fen.h"
#include "position/instance_men.h"
#include "position/move_text.h"
#include "position/node_hook.h"
#include "position/perft.h"
#include "position/position_check.h"
#include "position/position_command.h"
#include "search/best_move_report.h"
#include "search/root_search.h"
#include "search/search_state.h"
#include "search/tt.h"

namespace {

constexpr const char* USAGE =
    "usage: search --root [--instance NAME] [--depth N | --nodes N | --movetime MS] [--multipv N] "
    "[--set NAME=VALUE]... [--hash MB] FEN [MOVE...]";

int refuse(const std::string& what) {
  std::fprintf(stderr, "search: %s\n", what.c_str());
  return 2;
}

// A whole number in [low, high], or false.
bool read_number(const char* text, long long low, long long high, long long& out) {
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || n < low || n > high) return false;
  out = n;
  return true;
}

bool read_flag(const std::string& value, bool& out) {
  if (value == "true" || value == "false") {
    out = value == "true";
    return true;
  }
  return false;
}

// The options the search reads, by their protocol names.
bool set_option(const std::string& name, const std::string& value) {
  if (name == "Display Current Move") return read_flag(value, settings.display_current_move);
  if (name == "Display PV Tips") return read_flag(value, settings.display_pv_tips);
  if (name == "UCI_ShowRefutations") return read_flag(value, settings.show_refutations);
  if (name == "Win Percentage to Hash Usage") return read_flag(value, settings.win_percentage_to_hash_usage);
  if (name == "Preserve Analysis") return read_flag(value, settings.preserve_analysis);
  long long n;
  if (name == "MultiPV") {
    if (!read_number(value.c_str(), 1, 100, n)) return false;
    settings.multi_pv = static_cast<std::uint32_t>(n);
    return true;
  }
  if (name == "CPU Usage") {
    if (!read_number(value.c_str(), 1, 100, n)) return false;
    settings.cpu_usage = static_cast<std::int32_t>(n);
    return true;
  }
  if (name == "Time Usage") {
    if (value != "Constant" && value != "Varied") return false;
    settings.time_usage = value == "Constant" ? TIME_USAGE_CONSTANT : TIME_USAGE_VARIED;
    return true;
  }
  if (name == "Outlook") {
    const char* names[] = {"Very Pessimistic",    "Slightly Pessimistic", "Neutral",
                           "Slightly Optimistic", "Very Optimistic",      "Ultra Optimistic"};
    for (int i = 0; i < 6; ++i)
      if (value == names[i]) return settings.outlook = OUTLOOK_VERY_PESSIMISTIC + i, true;
    return false;
  }
  return false;
}

// The texts of the legal moves of the position on the board.
std::vector<std::string> legal_move_texts() {
  std::vector<std::string> texts;
  perft_divide(MATERIAL_CLASS_GENERAL, 1, [&](Move m, std::uint64_t) {
    char text[6];
    move_to_text(m, text);
    texts.push_back(text);
  });
  return texts;
}

}  // namespace

int search_root_main(int argc, char** argv) {
  MaterialClass instance = MATERIAL_CLASS_GENERAL;
  std::uint32_t hash_mb = TT_DEFAULT_MB;
  std::int32_t depth_limit = DEPTH_LIMIT_NONE;
  std::uint64_t node_limit = NODE_LIMIT_NONE;
  std::uint32_t movetime = 0;
  int limits = 0;
  init_engine_tables();
  settings = Settings{};

  int arg = 1;
  for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
    const std::string option = argv[arg];
    if (arg + 1 >= argc) return refuse(USAGE);
    const char* value = argv[++arg];
    long long n;
    if (option == "--instance") {
      instance = material_class_from_name(value);
      if (instance == MATERIAL_CLASS_COUNT) return refuse("unknown instance name");
    } else if (option == "--depth") {
      if (!read_number(value, -10, 1000, n)) return refuse("--depth takes a whole number from -10 to 1000");
      depth_limit = static_cast<std::int32_t>(n + 3 < -2 ? -2 : n + 3);
      ++limits;
    } else if (option == "--nodes") {
      if (!read_number(value, 0, 0x7FFFFFFFFFFFFFFE, n)) return refuse("--nodes takes a whole number");
      node_limit = static_cast<std::uint64_t>(n);
      ++limits;
    } else if (option == "--movetime") {
      if (!read_number(value, 1, 0x7FFFFFFF, n)) return refuse("--movetime takes a whole number of ms");
      movetime = static_cast<std::uint32_t>(n);
      ++limits;
    } else if (option == "--multipv") {
      if (!read_number(value, 1, 100, n)) return refuse("--multipv takes a whole number from 1 to 100");
      settings.multi_pv = static_cast<std::uint32_t>(n);
    } else if (option == "--hash") {
      if (!read_number(value, 2, 4096, n)) return refuse("--hash takes a whole number of MB from 2 to 4096");
      hash_mb = static_cast<std::uint32_t>(n);
    } else if (option == "--set") {
      const std::string text = value;
      const auto eq = text.find('=');
      if (eq == std::string::npos || !set_option(text.substr(0, eq), text.substr(eq + 1)))
        return refuse("--set takes NAME=VALUE of an option the search reads: " + text);
    } else {
      return refuse(USAGE);
    }
  }
  if (limits > 1) return refuse("give at most one of --depth, --nodes and --movetime");
  if (arg >= argc) return refuse(USAGE);

  // The position, each move checked against the legal moves before it is
  // played, then the whole line as the position command saves it.
  std::string line = std::string("position fen ") + argv[arg];
  set_position_fen(argv[arg]);
  if (!position_is_valid()) return refuse("the position is not valid");
  if (arg + 1 < argc) line += " moves";
  for (int i = arg + 1; i < argc; ++i) {
    const std::vector<std::string> legal = legal_move_texts();
    bool found = false;
    for (const std::string& t : legal) found = found || t == argv[i];
    if (!found) return refuse(std::string("move ") + argv[i] + " is not legal");
    line += std::string(" ") + argv[i];
    position_command(line);
  }
  position_command(line);
  if (!position_is_valid()) return refuse("the position is not valid");
  if (!instance_accepts_position(instance))
    return refuse("the position holds men or rights the instance does not handle");

  // A new game, then go's reset and request.
  if (!tt_alloc(hash_mb)) return refuse("cannot allocate the table");
  clear_pawn_hash_table();
  install_default_engine_hooks();
  reset_search_state();
  search_request = SearchRequest{};
  search_request.depth_limit = depth_limit;
  search_request.node_limit = node_limit;
  if (movetime > 0) search_request.time_target = search_request.time_maximum = movetime;
  search_request.tb_men_usable = 0;

  const auto start = std::chrono::steady_clock::now();
  root_search_entry(instance, side_to_move)();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t counted = counted_moves();
  report_best_move();

  const double rate = seconds > 0 ? static_cast<double>(counted) / seconds : 0.0;
  std::fprintf(stderr, "time %.3f s, %" PRIu64 " counted moves, %.0f counted moves/s, node block %.2f ms\n", seconds,
               counted, rate, rate > 0 ? NODE_BLOCK * 1000.0 / rate : 0.0);
  return 0;
}
