// The setoption lines the engine knows, one case per handler and the edge
// cases around them, with the reply each gives and what it changes. The
// in-process tests check the reply and every field of Settings after the
// line; the pipe tests check the reply through the real engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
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

// What a line changes in Settings: applied to a copy of the settings the
// line starts from, it gives the settings the line must leave, every other
// field as it was.
using Effect = std::function<void(Settings&)>;

// Rows fill this by position: line, reply, effect and, where it differs, the table size. The order
// of the fields is therefore part of every row, and a new field belongs after table_mb with a
// default of its own, or the existing rows would shift or stop compiling. A refused line such as
// "setoption name Hash value 1" needs just three entries: the line, an empty reply and unchanged.
struct OptionCase {
  // Held as a std::string because two rows append a long run of characters built at run time. The
  // rows carry no line feed. Spaces count: one Hash row ends in a blank after "value", and the
  // last row of all starts with one, which is enough to make it no command.
  std::string line;
  // The wording is not regular across options, so it can't be built from the option's name. Time
  // Usage answers "time usage to constant" for one value but "time usage style to varied" for the
  // other, and MultiPV 250 answers with the 1 that was stored, not the 250 that was sent.
  std::string reply;  // byte for byte, "\n" included; empty: no reply
  // Must hold a callable in every row, since calling an empty std::function throws
  // std::bad_function_call; a line that changes nothing passes unchanged instead. It speaks of
  // Settings alone, so a Hash row that resizes the table still uses unchanged and states its
  // result in table_mb.
  Effect effect;
  // The three accepted Hash lines (64 twice, and 2) give this a value. The other rows rely on the
  // default, which says "same size as before" only as long as the line starts from a table of
  // TT_DEFAULT_MB.
  std::uint64_t table_mb = TT_DEFAULT_MB;  // the table's size after the line
};

// Leaving the copy alone is still a full expectation: the settings after the line must match the
// ones before it in every field, so a refused line that touches one of them shows up. The Clear
// Hash rows use it as well, which means they say nothing about the contents of the table.
inline void unchanged(Settings&) {}

// T is deduced from the field alone, because std::type_identity_t keeps the second parameter out
// of deduction. The value is then converted to the field's type, so a plain 50 or one of the
// OUTLOOK_ constants can be passed whatever integer type the field has. With a bare T in both
// places, two differing types would make the deduction fail and the row would not compile.
template <typename T>
Effect stores(T Settings::*field, std::type_identity_t<T> value) {
  // Both the member pointer and the value are captured by copy. The closure runs long after stores
  // has returned, so capturing the parameters by reference would leave it reading dead objects.
  return [=](Settings& s) { s.*field = value; };
}

// Text into a field of fixed room, cut to fit and terminated.
template <std::size_t N>
void put_text(char (&field)[N], const std::string& text) {
  // copy writes at most N - 1 characters and returns how many it wrote, which is exactly the index
  // for the terminator. With N = 512, a text of 600 characters writes 511 and ends at field[511];
  // "/t" writes 2 and ends at field[2]; an empty text just sets field[0]. The bytes after the
  // terminator keep what they held before.
  field[text.copy(field, N - 1)] = '\0';
}

// The path, and no tables: none exist, so the path's tables replace
// whatever was found before by nothing.
inline Effect path_is(const std::string& text) {
  // Capturing by value copies the string itself, although the parameter is a reference. That copy
  // is needed: the rows pass temporaries, such as the result of long_path.substr, which are gone
  // before the effect is applied.
  return [=](Settings& s) {
    // The long row has already cut its text to 511 characters before it gets here. The limit is
    // thus stated in the row, and if the field were made larger the row would still expect 511
    // characters rather than follow the new size.
    put_text(s.tb_path, text);
    // Expected for the empty path as well, so a line with nothing after "value" must also drop the
    // count. The rows depend on the paths they name holding no tables on the machine that runs
    // them.
    s.tb_max_men = 0;
  };
}
// Takes the text as the field must end up, already cut. The long row sends 300 characters and
// passes the first 255 both here and in its reply, so the reply is expected to show the stored
// text and not the text that was sent.
inline Effect opponent_is(const std::string& text) {
  return [=](Settings& s) { put_text(s.opponent, text); };
}
// One option sets two fields, which is why stores is not enough here. The rows pair them as
// Frequently = false and 4, Normally = false and 8, Rarely = false and 14, Never = true and 512.
inline Effect tb_usage(bool never, std::int32_t probe_depth) {
  return [=](Settings& s) {
    // Written for the other three usages too, as false. When the line starts from settings with
    // the flag on, a handler that changed the depth alone would then fail the comparison.
    s.tb_never = never;
    s.tb_probe_depth = probe_depth;
  };
}

// Stands for a buffer the handler allocated: the settings compare equal
// with any pointer there but none.
inline char new_buffer_mark;
// A marker to compare against, never a buffer: it points at a single char, so settings that carry
// it must not be handed to code that would use or free the cache. Both variables are inline, so
// every source file that includes this header sees the same address.
inline void* const ANY_NEW_BUFFER = &new_buffer_mark;

// A cache of that many MB, in a buffer of its own (none for 0).
inline Effect cache_mb(std::uint32_t mb) {
  // No clamping happens here; mb is the size the handler must arrive at. The row that sends 4096
  // therefore passes 256.
  return [=](Settings& s) {
    // The shift turns MB into bytes: 2 becomes 2097152, and the largest size in the rows, 256,
    // becomes 268435456, which fits in 32 bits. Passing 4096 would wrap to 0.
    s.tb_cache_bytes = mb << 20;
    // Size and pointer go together: 0 MB expects 0 bytes and a null pointer, so turning the cache
    // off must also leave no buffer behind. A missing value is expected to do the same, while a
    // negative one is not.
    s.tb_cache_buffer = mb > 0 ? ANY_NEW_BUFFER : nullptr;
  };
}

// The table's size in MB, read from its geometry.
inline std::uint64_t tt_size_mb() { return (tt_mask + 2) * sizeof(TtEntry) >> 20; }

// Each line runs on a 32 MB table. The Engine Priority rows change the
// process and have a table of their own (PRIORITY_CASES).
inline std::vector<OptionCase> option_cases() {
  using S = Settings;
  // Both lengths lie beyond the room of their fields (511 and 255 characters), so the rows built
  // from them reach the cut. The parentheses matter: with braces, {600, 'p'} would be taken as a
  // list of characters instead of a count and a fill.
  const std::string long_path(600, 'p'), long_name(300, 'n');
  // A missing number gives a different result per option, yet each fits reading it as 0 and then
  // applying that option's own range rule: Hash stays as it was, CPU Usage stores 1, NalimovCache
  // goes off, MultiPV stores 1 and UCI_Elo stores 0. Too large a value differs as well: CPU Usage
  // 150 stores 100, but MultiPV 250 falls back to 1. Each row is judged against the settings its
  // own line starts from, so a row that stores the value already there can be told from a refused
  // line by its reply alone.
  return {
      // Hash: no reply; below 2 (negatives included) and unreadable or
      // missing values change nothing; other capitals are no command.
      {"setoption name Hash value 64", "", unchanged, 64},
      {"setoption name hash value 64", "", unchanged, 64},
      {"setoption name Hash value 2", "", unchanged, 2},
      {"setoption name Hash value 1", "", unchanged},
      {"setoption name Hash value 0", "", unchanged},
      {"setoption name Hash value -5", "", unchanged},
      {"setoption name Hash value abc", "", unchanged},
      {"setoption name Hash value", "", unchanged},
      {"setoption name Hash value ", "", unchanged},
      {"setoption name HASH value 64", "", unchanged},
      {"setoption name Hash Value 64", "", unchanged},

      {"setoption name Preserve Analysis value true", "info setting preserve analysis to true\n",
       stores(&S::preserve_analysis, true)},
      {"setoption name preserve analysis value true", "info setting preserve analysis to true\n",
       stores(&S::preserve_analysis, true)},
      {"setoption name Preserve Analysis value false", "info setting preserve analysis to false\n",
       stores(&S::preserve_analysis, false)},
      {"setoption name preserve analysis value false", "info setting preserve analysis to false\n",
       stores(&S::preserve_analysis, false)},
      {"setoption name Preserve analysis value true", "", unchanged},
      {"setoption name Display Draw Scores value true", "info setting display draw scores to true\n",
       stores(&S::display_draw_scores, true)},
      {"setoption name display draw scores value true", "info setting display draw scores to true\n",
       stores(&S::display_draw_scores, true)},
      {"setoption name Display Draw Scores value false", "info setting display draw scores to false\n",
       stores(&S::display_draw_scores, false)},
      {"setoption name display draw scores value false", "info setting display draw scores to false\n",
       stores(&S::display_draw_scores, false)},

      // CPU Usage: clamped to 1..100, no reply.
      {"setoption name CPU Usage value 50", "", stores(&S::cpu_usage, 50)},
      {"setoption name cpu usage value 70", "", stores(&S::cpu_usage, 70)},
      {"setoption name CPU Usage value 0", "", stores(&S::cpu_usage, 1)},
      {"setoption name CPU Usage value 150", "", stores(&S::cpu_usage, 100)},
      {"setoption name CPU Usage value -3", "", stores(&S::cpu_usage, 1)},
      {"setoption name CPU Usage value", "", stores(&S::cpu_usage, 1)},

      {"setoption name Win Percentage to Hash Usage value true", "info setting win percentage to hash usage to true\n",
       stores(&S::win_percentage_to_hash_usage, true)},
      {"setoption name win percentage to hash usage value true", "info setting win percentage to hash usage to true\n",
       stores(&S::win_percentage_to_hash_usage, true)},
      {"setoption name Win Percentage to Hash Usage value false",
       "info setting win percentage to hash usage to false\n", stores(&S::win_percentage_to_hash_usage, false)},
      {"setoption name win percentage to hash usage value false",
       "info setting win percentage to hash usage to false\n", stores(&S::win_percentage_to_hash_usage, false)},
      {"setoption name Display Current Move value true", "info setting display current move to true\n",
       stores(&S::display_current_move, true)},
      {"setoption name display current move value true", "info setting display current move to true\n",
       stores(&S::display_current_move, true)},
      {"setoption name Display Current Move value false", "info setting display current move to false\n",
       stores(&S::display_current_move, false)},
      {"setoption name display current move value false", "info setting display current move to false\n",
       stores(&S::display_current_move, false)},
      {"setoption name Display PV Tips value true", "info setting display pv tips to true\n",
       stores(&S::display_pv_tips, true)},
      {"setoption name display pv tips value true", "info setting display pv tips to true\n",
       stores(&S::display_pv_tips, true)},
      {"setoption name Display PV Tips value false", "info setting display pv tips to false\n",
       stores(&S::display_pv_tips, false)},
      {"setoption name display pv tips value false", "info setting display pv tips to false\n",
       stores(&S::display_pv_tips, false)},

      // Only the capitalised form, with its typo.
      {"setoption name Compensate Lost Time value true", "info lost time compensation set to true\n",
       stores(&S::compensate_lost_time, true)},
      {"setoption name Compensate Lost Time value false", "info lost time compensationto set to false\n",
       stores(&S::compensate_lost_time, false)},
      {"setoption name compensate lost time value false", "", unchanged},

      // NalimovPath: text from the value on, cut to its 511 characters.
      {"setoption name NalimovPath value /tables;/more tables", "", path_is("/tables;/more tables")},
      {"setoption name nalimovpath value /t", "", path_is("/t")},
      {"setoption name NalimovPath value " + long_path, "", path_is(long_path.substr(0, 511))},
      {"setoption name NalimovPath value", "", path_is("")},

      // NalimovCache: 0 turns the cache off, a negative value changes
      // nothing, above 256 counts as 256.
      {"setoption name NalimovCache value 2", "", cache_mb(2)},
      {"setoption name nalimovcache value 3", "", cache_mb(3)},
      {"setoption name NalimovCache value 0", "", cache_mb(0)},
      {"setoption name NalimovCache value -4", "", unchanged},
      {"setoption name NalimovCache value 4096", "", cache_mb(256)},
      {"setoption name NalimovCache value", "", cache_mb(0)},

      {"setoption name NalimovUsage value Frequently", "info setting nalimov usage to frequently\n",
       tb_usage(false, 4)},
      {"setoption name nalimovusage value frequently", "info setting nalimov usage to frequently\n",
       tb_usage(false, 4)},
      {"setoption name NalimovUsage value Normally", "info setting nalimov usage to normally\n", tb_usage(false, 8)},
      {"setoption name nalimovusage value normally", "info setting nalimov usage to normally\n", tb_usage(false, 8)},
      {"setoption name NalimovUsage value Rarely", "info setting nalimov usage to rarely\n", tb_usage(false, 14)},
      {"setoption name nalimovusage value rarely", "info setting nalimov usage to rarely\n", tb_usage(false, 14)},
      {"setoption name NalimovUsage value Never", "info setting nalimov usage to never\n", tb_usage(true, 512)},
      {"setoption name nalimovusage value never", "info setting nalimov usage to never\n", tb_usage(true, 512)},

      {"setoption name Clear Hash", "", unchanged},
      {"setoption name clear hash", "", unchanged},

      // MultiPV: 0, negative and above 100 store 1; the reply names the
      // stored value.
      {"setoption name MultiPV value 3", "info displaying 3 variations\n", stores(&S::multi_pv, 3)},
      {"setoption name multipv value 100", "info displaying 100 variations\n", stores(&S::multi_pv, 100)},
      {"setoption name MultiPV value 0", "info displaying 1 variations\n", stores(&S::multi_pv, 1)},
      {"setoption name MultiPV value 250", "info displaying 1 variations\n", stores(&S::multi_pv, 1)},
      {"setoption name MultiPV value -2", "info displaying 1 variations\n", stores(&S::multi_pv, 1)},
      {"setoption name MultiPV value", "info displaying 1 variations\n", stores(&S::multi_pv, 1)},

      {"setoption name UCI_ShowRefutations value false", "info UCI_ShowRefutations set to false\n",
       stores(&S::show_refutations, false)},
      {"setoption name UCI_ShowRefutations value true", "info UCI_ShowRefutations set to true\n",
       stores(&S::show_refutations, true)},
      {"setoption name UCI_LimitStrength value false", "info UCI_LimitStrength set to false\n",
       stores(&S::limit_strength, false)},
      {"setoption name UCI_LimitStrength value true", "info UCI_LimitStrength set to true\n",
       stores(&S::limit_strength, true)},
      {"setoption name uci_limitstrength value true", "", unchanged},

      // UCI_Elo: no clamp.
      {"setoption name UCI_Elo value 1850", "info UCI_Elo set to 1850\n", stores(&S::uci_elo, 1850)},
      {"setoption name UCI_Elo value -7", "info UCI_Elo set to -7\n", stores(&S::uci_elo, -7)},
      {"setoption name UCI_Elo value 99999999999", "info UCI_Elo set to 2147483647\n", stores(&S::uci_elo, 2147483647)},
      {"setoption name UCI_Elo value", "info UCI_Elo set to 0\n", stores(&S::uci_elo, 0)},

      {"setoption name Server Buffer value false", "info Server Buffer set to false\n",
       stores(&S::server_buffer, false)},
      {"setoption name Server Buffer value true", "info Server Buffer set to true\n", stores(&S::server_buffer, true)},
      {"setoption name UCI_AnalyseMode value false", "info UCI_AnalyseMode set to false\n",
       stores(&S::analyse_mode, false)},
      {"setoption name UCI_AnalyseMode value true", "info UCI_AnalyseMode set to true\n",
       stores(&S::analyse_mode, true)},

      // UCI_Opponent: the whole rest of the line, cut to 255 characters.
      {"setoption name UCI_Opponent value GM 2700 human Some Body",
       "info UCI_Opponent set to GM 2700 human Some Body\n", opponent_is("GM 2700 human Some Body")},
      {"setoption name UCI_Opponent value " + long_name, "info UCI_Opponent set to " + long_name.substr(0, 255) + "\n",
       opponent_is(long_name.substr(0, 255))},
      {"setoption name UCI_Opponent value", "info UCI_Opponent set to \n", opponent_is("")},

      {"setoption name Outlook value Very Pessimistic", "info setting outlook to very pessimistic\n",
       stores(&S::outlook, OUTLOOK_VERY_PESSIMISTIC)},
      {"setoption name Outlook value Slightly Pessimistic", "info setting outlook to slightly pessimistic\n",
       stores(&S::outlook, OUTLOOK_SLIGHTLY_PESSIMISTIC)},
      {"setoption name Outlook value Neutral", "info setting outlook to neutral\n",
       stores(&S::outlook, OUTLOOK_NEUTRAL)},
      {"setoption name Outlook value Slightly Optimistic", "info setting outlook to slightly optimistic\n",
       stores(&S::outlook, OUTLOOK_SLIGHTLY_OPTIMISTIC)},
      {"setoption name Outlook value Very Optimistic", "info setting outlook to very optimistic\n",
       stores(&S::outlook, OUTLOOK_VERY_OPTIMISTIC)},
      {"setoption name Outlook value Ultra Optimistic", "info setting outlook to ultra optimistic\n",
       stores(&S::outlook, OUTLOOK_ULTRA_OPTIMISTIC)},
      {"setoption name Outlook value Mildly Optimistic", "", unchanged},
      {"setoption name Rate Of Play value Ultraslow", "info setting rate of play to ultraslow\n",
       stores(&S::rate_of_play, RATE_OF_PLAY_ULTRASLOW)},
      {"setoption name Rate Of Play value Slow", "info setting rate of play to slow\n",
       stores(&S::rate_of_play, RATE_OF_PLAY_SLOW)},
      {"setoption name Rate Of Play value Normal", "info setting rate of play to normal\n",
       stores(&S::rate_of_play, RATE_OF_PLAY_NORMAL)},
      {"setoption name Rate Of Play value Fast", "info setting rate of play to fast\n",
       stores(&S::rate_of_play, RATE_OF_PLAY_FAST)},
      {"setoption name Rate Of Play value Ultrafast", "info setting rate of play to ultrafast\n",
       stores(&S::rate_of_play, RATE_OF_PLAY_ULTRAFAST)},
      {"setoption name Time Usage value Constant", "info setting time usage to constant\n",
       stores(&S::time_usage, TIME_USAGE_CONSTANT)},
      {"setoption name Time Usage value Varied", "info setting time usage style to varied\n",
       stores(&S::time_usage, TIME_USAGE_VARIED)},
      {"setoption name Emergency Time Buffer value Small", "info setting emergency time buffer to small\n",
       stores(&S::emergency_time_buffer, TIME_BUFFER_SMALL)},
      {"setoption name Emergency Time Buffer value Medium", "info setting emergency time buffer to medium\n",
       stores(&S::emergency_time_buffer, TIME_BUFFER_MEDIUM)},
      {"setoption name Emergency Time Buffer value Large", "info setting emergency time buffer to large\n",
       stores(&S::emergency_time_buffer, TIME_BUFFER_LARGE)},

      // Options without a handler, and lines that only look like one.
      {"setoption name Ponder value false", "", unchanged},
      {"setoption name UCI_EngineAbout value x", "", unchanged},
      {"setoption name Nothing value 5", "", unchanged},
      {" setoption name MultiPV value 3", "", unchanged},
  };
}

// The Engine Priority rows: the line, its reply, the nice value it asks
// for and the value it stores in Settings.
struct PriorityCase {
  // Plain literals are enough here, as no line is built at run time, and they let the whole table
  // be constexpr, which the std::function in OptionCase would not allow.
  const char* line;
  const char* reply;
  // Higher means less processor time. Normal and NormalAndLow both ask for 0, so this number can't
  // tell them apart; only the reply and the stored value can. Going back from 10 to 0 within one
  // process normally needs a privilege on Unix systems, so the value asked for and the value the
  // process ends up with may differ.
  int nice;
  std::int32_t stored;
};
// Three priorities, each in its capitalised and its lower-case spelling. Neighbouring rows never
// store the same value, so when they run in this order on the same settings each line has to
// change the field, and a spelling that is not recognised can't pass on what the row before it
// left. Grouping the two spellings of one priority together would lose that.
inline constexpr PriorityCase PRIORITY_CASES[] = {
    {"setoption name Engine Priority value Low", "info setting engine priority to low\n", 10, ENGINE_PRIORITY_LOW},
    {"setoption name Engine Priority value NormalAndLow", "info setting engine priority to normalandlow\n", 0,
     ENGINE_PRIORITY_NORMAL_AND_LOW},
    {"setoption name engine priority value low", "info setting engine priority to low\n", 10, ENGINE_PRIORITY_LOW},
    {"setoption name Engine Priority value Normal", "info setting engine priority to normal\n", 0,
     ENGINE_PRIORITY_NORMAL},
    {"setoption name engine priority value normalandlow", "info setting engine priority to normalandlow\n", 0,
     ENGINE_PRIORITY_NORMAL_AND_LOW},
    {"setoption name engine priority value normal", "info setting engine priority to normal\n", 0,
     ENGINE_PRIORITY_NORMAL},
};

}  // namespace test
