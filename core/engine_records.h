// The records that carry option values, search limits and protocol state
// between the front end, the search and make-move. Each exists once for the
// process. They sit at the bottom of the layers because every layer from
// make-move up reads them; the front end writes them.
#pragma once

#include <cstdint>

#include "core/types.h"

inline constexpr std::uint32_t TIME_LIMIT_NONE = 0xFFFFFFFF;
inline constexpr std::int32_t DEPTH_LIMIT_NONE = 0x3FFFFFFF;
inline constexpr std::uint64_t NODE_LIMIT_NONE = 0x7FFFFFFFFFFFFFFFULL;
inline constexpr int INPUT_LINE_SIZE = 8192;

inline constexpr std::int32_t TB_USAGE_FREQUENTLY = 4;
inline constexpr std::int32_t TB_USAGE_NORMALLY = 8;
inline constexpr std::int32_t TB_USAGE_RARELY = 14;
inline constexpr std::int32_t TB_USAGE_NEVER = 512;
inline constexpr std::int32_t ENGINE_PRIORITY_NORMAL = 1;
inline constexpr std::int32_t ENGINE_PRIORITY_NORMAL_AND_LOW = 2;
inline constexpr std::int32_t ENGINE_PRIORITY_LOW = 3;
inline constexpr std::int32_t RATE_OF_PLAY_ULTRASLOW = 0;
inline constexpr std::int32_t RATE_OF_PLAY_SLOW = 1;
inline constexpr std::int32_t RATE_OF_PLAY_NORMAL = 2;
inline constexpr std::int32_t RATE_OF_PLAY_FAST = 3;
inline constexpr std::int32_t RATE_OF_PLAY_ULTRAFAST = 4;
inline constexpr std::int32_t TIME_USAGE_CONSTANT = 0;
inline constexpr std::int32_t TIME_USAGE_VARIED = 1;
inline constexpr std::int32_t TIME_BUFFER_SMALL = 0;
inline constexpr std::int32_t TIME_BUFFER_MEDIUM = 1;
inline constexpr std::int32_t TIME_BUFFER_LARGE = 2;
inline constexpr std::int32_t OUTLOOK_VERY_PESSIMISTIC = 0;
inline constexpr std::int32_t OUTLOOK_SLIGHTLY_PESSIMISTIC = 1;
inline constexpr std::int32_t OUTLOOK_NEUTRAL = 2;
inline constexpr std::int32_t OUTLOOK_SLIGHTLY_OPTIMISTIC = 3;
inline constexpr std::int32_t OUTLOOK_VERY_OPTIMISTIC = 4;
inline constexpr std::int32_t OUTLOOK_ULTRA_OPTIMISTIC = 5;

// Option values and what they derive; written by setoption and the
// tablebase glue, read by the search and make-move.
struct Settings {
  std::uint32_t tb_cache_bytes = 1048576;
  void* tb_cache_buffer = nullptr;
  std::int32_t tb_probe_depth = TB_USAGE_NORMALLY;
  bool tb_never = false;
  char tb_path[512] = {};
  std::int32_t tb_max_men = 0;
  std::int32_t engine_priority = ENGINE_PRIORITY_NORMAL_AND_LOW;
  std::int32_t cpu_usage = 100;
  bool display_current_move = true;
  bool compensate_lost_time = true;
  std::int32_t uci_elo = 1200;
  std::uint32_t multi_pv = 1;
  std::int32_t rate_of_play = RATE_OF_PLAY_NORMAL;
  std::int32_t time_usage = TIME_USAGE_VARIED;
  std::int32_t emergency_time_buffer = TIME_BUFFER_MEDIUM;
  std::int32_t outlook = OUTLOOK_NEUTRAL;
  bool display_draw_scores = false;
  bool show_refutations = false;
  bool win_percentage_to_hash_usage = false;
  bool display_pv_tips = false;
  bool limit_strength = false;
  bool server_buffer = false;
  bool analyse_mode = false;
  bool preserve_analysis = false;
  char opponent[256] = {};
};

// Limits and mode of the current search; filled by go. It starts as after
// a go without limits, so that make-move's time check stays inert outside a
// search.
struct SearchRequest {
  std::uint32_t time_target = TIME_LIMIT_NONE;
  std::uint32_t time_maximum = TIME_LIMIT_NONE;
  std::int32_t depth_limit = DEPTH_LIMIT_NONE;
  std::uint64_t node_limit = NODE_LIMIT_NONE;
  std::int32_t mate_limit = 0;
  bool no_time_stop = false;
  bool pondering = false;
  InputMove search_moves[256] = {};
  std::int32_t tb_men_usable = 0;
};

// What go remembers between searches for the lost-time correction.
struct ClockMemory {
  std::int32_t prev_own_time_ms = 0;
  std::int32_t last_search_ms = 0;
  std::int32_t ponder_elapsed_ms = 0;
  std::int32_t ponder_own_time_ms = 1000;
};

// Root scores of the last searches, newest first.
struct RootScoreHistory {
  std::int32_t scores[5] = {};
  std::int32_t count = 0;
};

struct ProtocolState {
  bool searching = false;
  bool hold_bestmove = false;
  bool bestmove_pending = false;
  bool prev_line_was_position = false;
  char position_line[INPUT_LINE_SIZE] = {};  // last accepted position line, re-run after an abort
};

extern Settings settings;
extern SearchRequest search_request;
extern ClockMemory clock_memory;
extern RootScoreHistory root_score_history;
extern ProtocolState protocol_state;
