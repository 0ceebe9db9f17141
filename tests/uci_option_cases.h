// The setoption lines the engine knows, one case per handler and the edge
// cases around them, with the reply each gives and what it stores. The
// in-process tests check the reply and the stored value; the pipe tests
// check the reply through the real engine.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_records.h"
#include "search/tt.h"

namespace test {

// The reply to "uci", byte for byte.
inline constexpr const char* UCI_REPLY[] = {
    "id name Vantor 1.0 64-bit \n",
    "id author the Vantor developers\n",
    "option name Hash type spin min 2 max 4096 default 32\n",
    "option name Display Draw Scores type check default false\n",
    "option name Engine Priority type combo default NormalAndLow var Normal var NormalAndLow var Low\n",
    "option name Display PV Tips type check default false\n",
    "option name CPU Usage type spin min 1 max 100 default 100\n",
    "option name Win Percentage to Hash Usage type check default false\n",
    "option name Display Current Move type check default true\n",
    "option name Compensate Lost Time type check default true\n",
    "option name NalimovPath type string default <empty>\n",
    "option name NalimovCache type spin min 1 max 256 default 1\n",
    "option name NalimovUsage type combo default Normally var Frequently var Normally var Rarely var Never\n",
    "option name Preserve Analysis type check default false\n",
    "option name Clear Hash type button\n",
    "option name Ponder type check default true\n",
    "option name MultiPV type spin default 1 min 1 max 100\n",
    "option name UCI_ShowRefutations type check default false\n",
    "option name UCI_LimitStrength type check default false\n",
    "option name UCI_Elo type spin default 1200 min 1200 max 2400 \n",
    "option name Server Buffer type check default false\n",
    "option name UCI_AnalyseMode type check default false\n",
    "option name UCI_Opponent type string default <empty>\n",
    "option name UCI_EngineAbout type string default https://vantor.example/\n",
    ("option name Outlook type combo default Neutral var Very Pessimistic var Slightly Pessimistic var Neutral var "
     "Slightly Optimistic var Very Optimistic var Ultra Optimistic\n"),
    "option name Rate Of Play type combo default Normal var Ultraslow var Slow var Normal var Fast var Ultrafast\n",
    "option name Time Usage type combo default Varied var Constant var Varied\n",
    "option name Emergency Time Buffer type combo default Medium var Small var Medium var Large\n",
    "uciok\n",
};

struct OptionCase {
  std::string line;
  std::string reply;            // byte for byte, "\n" included; empty: no reply
  std::function<bool()> holds;  // what the line left in Settings (checked in process)
};

inline std::function<bool()> flag_is(bool Settings::*field, bool value) {
  return [=] { return settings.*field == value; };
}
inline std::function<bool()> number_is(std::int32_t Settings::*field, std::int32_t value) {
  return [=] { return settings.*field == value; };
}
// The table's size in MB, read from its geometry.
inline std::uint64_t tt_size_mb() { return (tt_mask + 2) * sizeof(TtEntry) >> 20; }
inline std::function<bool()> hash_mb_is(std::uint64_t mb) {
  return [=] { return tt_size_mb() == mb; };
}
inline std::function<bool()> multi_pv_is(std::uint32_t n) {
  return [=] { return settings.multi_pv == n; };
}
inline bool defaults_hold() {
  const Settings d{};
  return settings.preserve_analysis == d.preserve_analysis && settings.compensate_lost_time == d.compensate_lost_time &&
         settings.outlook == d.outlook && settings.rate_of_play == d.rate_of_play && settings.multi_pv == d.multi_pv &&
         settings.cpu_usage == d.cpu_usage && settings.show_refutations == d.show_refutations &&
         settings.display_pv_tips == d.display_pv_tips && settings.tb_probe_depth == d.tb_probe_depth &&
         settings.opponent[0] == '\0' && settings.uci_elo == d.uci_elo && tt_size_mb() == TT_DEFAULT_MB;
}

// Each line runs on the start-up settings and a 32 MB table. The Engine
// Priority rows change the process and are tested through the pipe only
// (engine_priority_cases).
inline std::vector<OptionCase> option_cases() {
  using S = Settings;
  const std::string long_path(600, 'p'), long_name(300, 'n');
  return {
      // Hash: no reply; below 2 (negatives included) and unreadable or
      // missing values change nothing; other capitals are no command.
      {"setoption name Hash value 64", "", hash_mb_is(64)},
      {"setoption name hash value 64", "", hash_mb_is(64)},
      {"setoption name Hash value 2", "", hash_mb_is(2)},
      {"setoption name Hash value 1", "", hash_mb_is(32)},
      {"setoption name Hash value 0", "", hash_mb_is(32)},
      {"setoption name Hash value -5", "", hash_mb_is(32)},
      {"setoption name Hash value abc", "", hash_mb_is(32)},
      {"setoption name Hash value", "", hash_mb_is(32)},
      {"setoption name Hash value ", "", hash_mb_is(32)},
      {"setoption name HASH value 64", "", hash_mb_is(32)},
      {"setoption name Hash Value 64", "", hash_mb_is(32)},

      {"setoption name Preserve Analysis value true", "info setting preserve analysis to true\n",
       flag_is(&S::preserve_analysis, true)},
      {"setoption name preserve analysis value true", "info setting preserve analysis to true\n",
       flag_is(&S::preserve_analysis, true)},
      {"setoption name Preserve Analysis value false", "info setting preserve analysis to false\n",
       flag_is(&S::preserve_analysis, false)},
      {"setoption name preserve analysis value false", "info setting preserve analysis to false\n",
       flag_is(&S::preserve_analysis, false)},
      {"setoption name Preserve analysis value true", "", flag_is(&S::preserve_analysis, false)},
      {"setoption name Display Draw Scores value true", "info setting display draw scores to true\n",
       flag_is(&S::display_draw_scores, true)},
      {"setoption name display draw scores value true", "info setting display draw scores to true\n",
       flag_is(&S::display_draw_scores, true)},
      {"setoption name Display Draw Scores value false", "info setting display draw scores to false\n",
       flag_is(&S::display_draw_scores, false)},
      {"setoption name display draw scores value false", "info setting display draw scores to false\n",
       flag_is(&S::display_draw_scores, false)},

      // CPU Usage: clamped to 1..100, no reply.
      {"setoption name CPU Usage value 50", "", number_is(&S::cpu_usage, 50)},
      {"setoption name cpu usage value 70", "", number_is(&S::cpu_usage, 70)},
      {"setoption name CPU Usage value 0", "", number_is(&S::cpu_usage, 1)},
      {"setoption name CPU Usage value 150", "", number_is(&S::cpu_usage, 100)},
      {"setoption name CPU Usage value -3", "", number_is(&S::cpu_usage, 1)},
      {"setoption name CPU Usage value", "", number_is(&S::cpu_usage, 1)},

      {"setoption name Win Percentage to Hash Usage value true", "info setting win percentage to hash usage to true\n",
       flag_is(&S::win_percentage_to_hash_usage, true)},
      {"setoption name win percentage to hash usage value true", "info setting win percentage to hash usage to true\n",
       flag_is(&S::win_percentage_to_hash_usage, true)},
      {"setoption name Win Percentage to Hash Usage value false",
       "info setting win percentage to hash usage to false\n", flag_is(&S::win_percentage_to_hash_usage, false)},
      {"setoption name win percentage to hash usage value false",
       "info setting win percentage to hash usage to false\n", flag_is(&S::win_percentage_to_hash_usage, false)},
      {"setoption name Display Current Move value true", "info setting display current move to true\n",
       flag_is(&S::display_current_move, true)},
      {"setoption name display current move value true", "info setting display current move to true\n",
       flag_is(&S::display_current_move, true)},
      {"setoption name Display Current Move value false", "info setting display current move to false\n",
       flag_is(&S::display_current_move, false)},
      {"setoption name display current move value false", "info setting display current move to false\n",
       flag_is(&S::display_current_move, false)},
      {"setoption name Display PV Tips value true", "info setting display pv tips to true\n",
       flag_is(&S::display_pv_tips, true)},
      {"setoption name display pv tips value true", "info setting display pv tips to true\n",
       flag_is(&S::display_pv_tips, true)},
      {"setoption name Display PV Tips value false", "info setting display pv tips to false\n",
       flag_is(&S::display_pv_tips, false)},
      {"setoption name display pv tips value false", "info setting display pv tips to false\n",
       flag_is(&S::display_pv_tips, false)},

      // Only the capitalised form, with its typo.
      {"setoption name Compensate Lost Time value true", "info lost time compensation set to true\n",
       flag_is(&S::compensate_lost_time, true)},
      {"setoption name Compensate Lost Time value false", "info lost time compensationto set to false\n",
       flag_is(&S::compensate_lost_time, false)},
      {"setoption name compensate lost time value false", "", flag_is(&S::compensate_lost_time, true)},

      // NalimovPath: text from the value on, cut to its 511 characters;
      // no tables exist, so none are found.
      {"setoption name NalimovPath value /tables;/more tables", "",
       [] { return std::string(settings.tb_path) == "/tables;/more tables" && settings.tb_max_men == 0; }},
      {"setoption name nalimovpath value /t", "", [] { return std::string(settings.tb_path) == "/t"; }},
      {"setoption name NalimovPath value " + long_path, "",
       [long_path] { return std::string(settings.tb_path) == long_path.substr(0, 511); }},
      {"setoption name NalimovPath value", "", [] { return settings.tb_path[0] == '\0'; }},

      // NalimovCache: 0 turns the cache off, a negative value changes
      // nothing, above 256 counts as 256.
      {"setoption name NalimovCache value 2", "",
       [] { return settings.tb_cache_bytes == 2u << 20 && settings.tb_cache_buffer != nullptr; }},
      {"setoption name nalimovcache value 3", "", [] { return settings.tb_cache_bytes == 3u << 20; }},
      {"setoption name NalimovCache value 0", "",
       [] { return settings.tb_cache_bytes == 0 && settings.tb_cache_buffer == nullptr; }},
      {"setoption name NalimovCache value -4", "",
       [] { return settings.tb_cache_bytes == 1u << 20 && settings.tb_cache_buffer != nullptr; }},
      {"setoption name NalimovCache value 4096", "", [] { return settings.tb_cache_bytes == 256u << 20; }},
      {"setoption name NalimovCache value", "", [] { return settings.tb_cache_bytes == 0; }},

      {"setoption name NalimovUsage value Frequently", "info setting nalimov usage to frequently\n",
       [] { return !settings.tb_never && settings.tb_probe_depth == 4; }},
      {"setoption name nalimovusage value frequently", "info setting nalimov usage to frequently\n",
       [] { return !settings.tb_never && settings.tb_probe_depth == 4; }},
      {"setoption name NalimovUsage value Normally", "info setting nalimov usage to normally\n",
       [] { return !settings.tb_never && settings.tb_probe_depth == 8; }},
      {"setoption name nalimovusage value normally", "info setting nalimov usage to normally\n",
       [] { return !settings.tb_never && settings.tb_probe_depth == 8; }},
      {"setoption name NalimovUsage value Rarely", "info setting nalimov usage to rarely\n",
       [] { return !settings.tb_never && settings.tb_probe_depth == 14; }},
      {"setoption name nalimovusage value rarely", "info setting nalimov usage to rarely\n",
       [] { return !settings.tb_never && settings.tb_probe_depth == 14; }},
      {"setoption name NalimovUsage value Never", "info setting nalimov usage to never\n",
       [] { return settings.tb_never && settings.tb_probe_depth == 512; }},
      {"setoption name nalimovusage value never", "info setting nalimov usage to never\n",
       [] { return settings.tb_never && settings.tb_probe_depth == 512; }},

      {"setoption name Clear Hash", "", defaults_hold},
      {"setoption name clear hash", "", defaults_hold},

      // MultiPV: 0, negative and above 100 store 1; the reply names the
      // stored value.
      {"setoption name MultiPV value 3", "info displaying 3 variations\n", multi_pv_is(3)},
      {"setoption name multipv value 100", "info displaying 100 variations\n", multi_pv_is(100)},
      {"setoption name MultiPV value 0", "info displaying 1 variations\n", multi_pv_is(1)},
      {"setoption name MultiPV value 250", "info displaying 1 variations\n", multi_pv_is(1)},
      {"setoption name MultiPV value -2", "info displaying 1 variations\n", multi_pv_is(1)},
      {"setoption name MultiPV value", "info displaying 1 variations\n", multi_pv_is(1)},

      {"setoption name UCI_ShowRefutations value false", "info UCI_ShowRefutations set to false\n",
       flag_is(&S::show_refutations, false)},
      {"setoption name UCI_ShowRefutations value true", "info UCI_ShowRefutations set to true\n",
       flag_is(&S::show_refutations, true)},
      {"setoption name UCI_LimitStrength value false", "info UCI_LimitStrength set to false\n",
       flag_is(&S::limit_strength, false)},
      {"setoption name UCI_LimitStrength value true", "info UCI_LimitStrength set to true\n",
       flag_is(&S::limit_strength, true)},
      {"setoption name uci_limitstrength value true", "", flag_is(&S::limit_strength, false)},

      // UCI_Elo: no clamp.
      {"setoption name UCI_Elo value 1850", "info UCI_Elo set to 1850\n", number_is(&S::uci_elo, 1850)},
      {"setoption name UCI_Elo value -7", "info UCI_Elo set to -7\n", number_is(&S::uci_elo, -7)},
      {"setoption name UCI_Elo value 99999999999", "info UCI_Elo set to 2147483647\n",
       number_is(&S::uci_elo, 2147483647)},
      {"setoption name UCI_Elo value", "info UCI_Elo set to 0\n", number_is(&S::uci_elo, 0)},

      {"setoption name Server Buffer value false", "info Server Buffer set to false\n",
       flag_is(&S::server_buffer, false)},
      {"setoption name Server Buffer value true", "info Server Buffer set to true\n", flag_is(&S::server_buffer, true)},
      {"setoption name UCI_AnalyseMode value false", "info UCI_AnalyseMode set to false\n",
       flag_is(&S::analyse_mode, false)},
      {"setoption name UCI_AnalyseMode value true", "info UCI_AnalyseMode set to true\n",
       flag_is(&S::analyse_mode, true)},

      // UCI_Opponent: the whole rest of the line, cut to 255 characters.
      {"setoption name UCI_Opponent value GM 2700 human Some Body",
       "info UCI_Opponent set to GM 2700 human Some Body\n",
       [] { return std::string(settings.opponent) == "GM 2700 human Some Body"; }},
      {"setoption name UCI_Opponent value " + long_name, "info UCI_Opponent set to " + long_name.substr(0, 255) + "\n",
       [long_name] { return std::string(settings.opponent) == long_name.substr(0, 255); }},
      {"setoption name UCI_Opponent value", "info UCI_Opponent set to \n", [] { return settings.opponent[0] == 0; }},

      {"setoption name Outlook value Very Pessimistic", "info setting outlook to very pessimistic\n",
       number_is(&S::outlook, 0)},
      {"setoption name Outlook value Slightly Pessimistic", "info setting outlook to slightly pessimistic\n",
       number_is(&S::outlook, 1)},
      {"setoption name Outlook value Neutral", "info setting outlook to neutral\n", number_is(&S::outlook, 2)},
      {"setoption name Outlook value Slightly Optimistic", "info setting outlook to slightly optimistic\n",
       number_is(&S::outlook, 3)},
      {"setoption name Outlook value Very Optimistic", "info setting outlook to very optimistic\n",
       number_is(&S::outlook, 4)},
      {"setoption name Outlook value Ultra Optimistic", "info setting outlook to ultra optimistic\n",
       number_is(&S::outlook, 5)},
      {"setoption name Outlook value Mildly Optimistic", "", number_is(&S::outlook, 2)},
      {"setoption name Rate Of Play value Ultraslow", "info setting rate of play to ultraslow\n",
       number_is(&S::rate_of_play, 0)},
      {"setoption name Rate Of Play value Slow", "info setting rate of play to slow\n", number_is(&S::rate_of_play, 1)},
      {"setoption name Rate Of Play value Normal", "info setting rate of play to normal\n",
       number_is(&S::rate_of_play, 2)},
      {"setoption name Rate Of Play value Fast", "info setting rate of play to fast\n", number_is(&S::rate_of_play, 3)},
      {"setoption name Rate Of Play value Ultrafast", "info setting rate of play to ultrafast\n",
       number_is(&S::rate_of_play, 4)},
      {"setoption name Time Usage value Constant", "info setting time usage to constant\n",
       number_is(&S::time_usage, 0)},
      {"setoption name Time Usage value Varied", "info setting time usage style to varied\n",
       number_is(&S::time_usage, 1)},
      {"setoption name Emergency Time Buffer value Small", "info setting emergency time buffer to small\n",
       number_is(&S::emergency_time_buffer, 0)},
      {"setoption name Emergency Time Buffer value Medium", "info setting emergency time buffer to medium\n",
       number_is(&S::emergency_time_buffer, 1)},
      {"setoption name Emergency Time Buffer value Large", "info setting emergency time buffer to large\n",
       number_is(&S::emergency_time_buffer, 2)},

      // Options without a handler, and lines that only look like one.
      {"setoption name Ponder value false", "", defaults_hold},
      {"setoption name UCI_EngineAbout value x", "", defaults_hold},
      {"setoption name Nothing value 5", "", defaults_hold},
      {" setoption name MultiPV value 3", "", defaults_hold},
  };
}

// The Engine Priority rows: value, reply, and the nice value they ask for.
struct PriorityCase {
  const char* line;
  const char* reply;
  int nice;
  std::int32_t stored;
};
inline constexpr PriorityCase PRIORITY_CASES[] = {
    {"setoption name Engine Priority value Low", "info setting engine priority to low\n", 10, 3},
    {"setoption name Engine Priority value NormalAndLow", "info setting engine priority to normalandlow\n", 0, 2},
    {"setoption name engine priority value low", "info setting engine priority to low\n", 10, 3},
    {"setoption name Engine Priority value Normal", "info setting engine priority to normal\n", 0, 1},
    {"setoption name engine priority value normalandlow", "info setting engine priority to normalandlow\n", 0, 2},
    {"setoption name engine priority value normal", "info setting engine priority to normal\n", 0, 1},
};

}  // namespace test
