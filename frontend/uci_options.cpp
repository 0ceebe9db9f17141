/*
 * Applies setoption lines to the shared Settings and answers the uci command with the list of
 * options on offer. A line is compared with the rows of a constant table in order, and the first
 * row whose prefix begins it decides the action, the value stored and the reply. Options with a
 * fixed set of values mostly need just a row, while those that carry a number or text, or that
 * reach the hash table, tablebases or process priority, have their own case in run_row. The table
 * and the option list are written separately, so a name or value changed in one has to be changed
 * in the other.
 */
#include "frontend/uci_options.h"

#include <algorithm>
#include <cstring>

#include "core/engine_records.h"
#include "core/platform.h"
#include "core/protocol_output.h"
#include "frontend/go_command.h"
#include "frontend/tablebase.h"
#include "frontend/uci.h"
#include "search/tt.h"

namespace {

// Serves both as the limit offered in the uci reply and as the limit checked when the option is
// set, so the two cannot drift apart.
constexpr std::uint32_t MULTI_PV_MAX = 100;
// Both are std::int32_t, like the result of read_decimal_i32, because std::clamp deduces a single
// type from its three arguments.
constexpr std::int32_t CPU_USAGE_MIN = 1, CPU_USAGE_MAX = 100;
// Used for the option list alone; changing it does not change settings.uci_elo.
constexpr std::int32_t UCI_ELO_DEFAULT = 1200;

// What a matching setoption line does; FLAG and CHOICE store a fixed value
// into a field of Settings, the others read the line or act beyond it.
enum class Action {
  // Takes its target field from the flag member of the row, so a new on/off option needs two rows
  // and no new case.
  FLAG,
  CHOICE,
  HASH,
  CPU_USAGE,
  PRIORITY,
  NALIMOV_PATH,
  NALIMOV_CACHE,
  // Not a CHOICE, because one line has to update two fields of Settings.
  NALIMOV_USAGE,
  // Reaches further than its name: it runs the same clear_game_state as ucinewgame, which also
  // drops the clock memory, the pawn hash table and the root scores.
  CLEAR_HASH,
  MULTI_PV,
  UCI_ELO,
  OPPONENT,
};

// The rows are brace-initialised by position, so the order of these fields matters: a row that
// needs value or reply has to write nullptr for the member pointers it does not use. Rows that
// read their value from the line stop after action and take the defaults.
struct SetoptionRow {
  const char* prefix;
  const char* lower_prefix;  // the all-lower-case form, tested right after; nullptr when only prefix counts
  Action action;
  // Set in every FLAG row and null in the others; run_row applies it without a test, so a FLAG row
  // without it would be undefined behaviour.
  bool Settings::*flag = nullptr;
  // The same rule for CHOICE rows, whose target is an integer field.
  std::int32_t Settings::*choice = nullptr;
  std::int32_t value = 0;       // FLAG: 0 or 1; CHOICE, PRIORITY, NALIMOV_USAGE: the value stored
  const char* reply = nullptr;  // sent as it is, for the rows with a fixed reply
};

// In the order they are tested: where one prefix begins another
// ("Normal", "NormalAndLow") the longer comes first.
// clang-format off
constexpr SetoptionRow SETOPTION_ROWS[] = {
    {"setoption name Hash value", "setoption name hash value", Action::HASH},
    {"setoption name Preserve Analysis value true", "setoption name preserve analysis value true", Action::FLAG,
     &Settings::preserve_analysis, nullptr, 1, "info setting preserve analysis to true\n"},
    {"setoption name Preserve Analysis value false", "setoption name preserve analysis value false", Action::FLAG,
     &Settings::preserve_analysis, nullptr, 0, "info setting preserve analysis to false\n"},
    {"setoption name Display Draw Scores value true", "setoption name display draw scores value true", Action::FLAG,
     &Settings::display_draw_scores, nullptr, 1, "info setting display draw scores to true\n"},
    {"setoption name Display Draw Scores value false", "setoption name display draw scores value false", Action::FLAG,
     &Settings::display_draw_scores, nullptr, 0, "info setting display draw scores to false\n"},
    {"setoption name CPU Usage value", "setoption name cpu usage value", Action::CPU_USAGE},
    {"setoption name Win Percentage to Hash Usage value true", "setoption name win percentage to hash usage value true",
     Action::FLAG, &Settings::win_percentage_to_hash_usage, nullptr, 1,
     "info setting win percentage to hash usage to true\n"},
    {"setoption name Win Percentage to Hash Usage value false",
     "setoption name win percentage to hash usage value false", Action::FLAG, &Settings::win_percentage_to_hash_usage,
     nullptr, 0, "info setting win percentage to hash usage to false\n"},
    {"setoption name Display Current Move value true", "setoption name display current move value true", Action::FLAG,
     &Settings::display_current_move, nullptr, 1, "info setting display current move to true\n"},
    {"setoption name Display Current Move value false", "setoption name display current move value false",
     Action::FLAG, &Settings::display_current_move, nullptr, 0, "info setting display current move to false\n"},
    {"setoption name Display PV Tips value true", "setoption name display pv tips value true", Action::FLAG,
     &Settings::display_pv_tips, nullptr, 1, "info setting display pv tips to true\n"},
    {"setoption name Display PV Tips value false", "setoption name display pv tips value false", Action::FLAG,
     &Settings::display_pv_tips, nullptr, 0, "info setting display pv tips to false\n"},
    {"setoption name Engine Priority value NormalAndLow", "setoption name engine priority value normalandlow",
     Action::PRIORITY, nullptr, nullptr, ENGINE_PRIORITY_NORMAL_AND_LOW, "info setting engine priority to normalandlow\n"},
    {"setoption name Engine Priority value Normal", "setoption name engine priority value normal", Action::PRIORITY,
     nullptr, nullptr, ENGINE_PRIORITY_NORMAL, "info setting engine priority to normal\n"},
    {"setoption name Engine Priority value Low", "setoption name engine priority value low", Action::PRIORITY,
     nullptr, nullptr, ENGINE_PRIORITY_LOW, "info setting engine priority to low\n"},
    {"setoption name Compensate Lost Time value true", nullptr, Action::FLAG, &Settings::compensate_lost_time, nullptr,
     1, "info lost time compensation set to true\n"},
    {"setoption name Compensate Lost Time value false", nullptr, Action::FLAG, &Settings::compensate_lost_time,
     nullptr, 0, "info lost time compensationto set to false\n"},
    {"setoption name NalimovPath value", "setoption name nalimovpath value", Action::NALIMOV_PATH},
    {"setoption name NalimovCache value", "setoption name nalimovcache value", Action::NALIMOV_CACHE},
    {"setoption name NalimovUsage value Frequently", "setoption name nalimovusage value frequently",
     Action::NALIMOV_USAGE, nullptr, nullptr, TB_USAGE_FREQUENTLY, "info setting nalimov usage to frequently\n"},
    {"setoption name NalimovUsage value Normally", "setoption name nalimovusage value normally", Action::NALIMOV_USAGE,
     nullptr, nullptr, TB_USAGE_NORMALLY, "info setting nalimov usage to normally\n"},
    {"setoption name NalimovUsage value Rarely", "setoption name nalimovusage value rarely", Action::NALIMOV_USAGE,
     nullptr, nullptr, TB_USAGE_RARELY, "info setting nalimov usage to rarely\n"},
    {"setoption name NalimovUsage value Never", "setoption name nalimovusage value never", Action::NALIMOV_USAGE,
     nullptr, nullptr, TB_USAGE_NEVER, "info setting nalimov usage to never\n"},
    {"setoption name Clear Hash", "setoption name clear hash", Action::CLEAR_HASH},
    {"setoption name MultiPV value", "setoption name multipv value", Action::MULTI_PV},
    {"setoption name UCI_ShowRefutations value false", nullptr, Action::FLAG, &Settings::show_refutations, nullptr, 0,
     "info UCI_ShowRefutations set to false\n"},
    {"setoption name UCI_ShowRefutations value true", nullptr, Action::FLAG, &Settings::show_refutations, nullptr, 1,
     "info UCI_ShowRefutations set to true\n"},
    {"setoption name UCI_LimitStrength value false", nullptr, Action::FLAG, &Settings::limit_strength, nullptr, 0,
     "info UCI_LimitStrength set to false\n"},
    {"setoption name UCI_LimitStrength value true", nullptr, Action::FLAG, &Settings::limit_strength, nullptr, 1,
     "info UCI_LimitStrength set to true\n"},
    {"setoption name UCI_Elo value", nullptr, Action::UCI_ELO},
    {"setoption name Server Buffer value false", nullptr, Action::FLAG, &Settings::server_buffer, nullptr, 0,
     "info Server Buffer set to false\n"},
    {"setoption name Server Buffer value true", nullptr, Action::FLAG, &Settings::server_buffer, nullptr, 1,
     "info Server Buffer set to true\n"},
    {"setoption name UCI_AnalyseMode value false", nullptr, Action::FLAG, &Settings::analyse_mode, nullptr, 0,
     "info UCI_AnalyseMode set to false\n"},
    {"setoption name UCI_AnalyseMode value true", nullptr, Action::FLAG, &Settings::analyse_mode, nullptr, 1,
     "info UCI_AnalyseMode set to true\n"},
    {"setoption name UCI_Opponent value", nullptr, Action::OPPONENT},
    {"setoption name Outlook value Very Pessimistic", nullptr, Action::CHOICE, nullptr, &Settings::outlook, 0,
     "info setting outlook to very pessimistic\n"},
    {"setoption name Outlook value Slightly Pessimistic", nullptr, Action::CHOICE, nullptr, &Settings::outlook, 1,
     "info setting outlook to slightly pessimistic\n"},
    {"setoption name Outlook value Neutral", nullptr, Action::CHOICE, nullptr, &Settings::outlook, 2,
     "info setting outlook to neutral\n"},
    {"setoption name Outlook value Slightly Optimistic", nullptr, Action::CHOICE, nullptr, &Settings::outlook, 3,
     "info setting outlook to slightly optimistic\n"},
    {"setoption name Outlook value Very Optimistic", nullptr, Action::CHOICE, nullptr, &Settings::outlook, 4,
     "info setting outlook to very optimistic\n"},
    {"setoption name Outlook value Ultra Optimistic", nullptr, Action::CHOICE, nullptr, &Settings::outlook, 5,
     "info setting outlook to ultra optimistic\n"},
    {"setoption name Rate Of Play value Ultraslow", nullptr, Action::CHOICE, nullptr, &Settings::rate_of_play,
     RATE_OF_PLAY_ULTRASLOW, "info setting rate of play to ultraslow\n"},
    {"setoption name Rate Of Play value Slow", nullptr, Action::CHOICE, nullptr, &Settings::rate_of_play,
     RATE_OF_PLAY_SLOW, "info setting rate of play to slow\n"},
    {"setoption name Rate Of Play value Normal", nullptr, Action::CHOICE, nullptr, &Settings::rate_of_play,
     RATE_OF_PLAY_NORMAL, "info setting rate of play to normal\n"},
    {"setoption name Rate Of Play value Fast", nullptr, Action::CHOICE, nullptr, &Settings::rate_of_play,
     RATE_OF_PLAY_FAST, "info setting rate of play to fast\n"},
    {"setoption name Rate Of Play value Ultrafast", nullptr, Action::CHOICE, nullptr, &Settings::rate_of_play,
     RATE_OF_PLAY_ULTRAFAST, "info setting rate of play to ultrafast\n"},
    {"setoption name Time Usage value Constant", nullptr, Action::CHOICE, nullptr, &Settings::time_usage,
     TIME_USAGE_CONSTANT, "info setting time usage to constant\n"},
    {"setoption name Time Usage value Varied", nullptr, Action::CHOICE, nullptr, &Settings::time_usage,
     TIME_USAGE_VARIED, "info setting time usage style to varied\n"},
    {"setoption name Emergency Time Buffer value Small", nullptr, Action::CHOICE, nullptr,
     &Settings::emergency_time_buffer, TIME_BUFFER_SMALL, "info setting emergency time buffer to small\n"},
    {"setoption name Emergency Time Buffer value Medium", nullptr, Action::CHOICE, nullptr,
     &Settings::emergency_time_buffer, TIME_BUFFER_MEDIUM, "info setting emergency time buffer to medium\n"},
    {"setoption name Emergency Time Buffer value Large", nullptr, Action::CHOICE, nullptr,
     &Settings::emergency_time_buffer, TIME_BUFFER_LARGE, "info setting emergency time buffer to large\n"},
};
// clang-format on
static_assert(std::size(SETOPTION_ROWS) == 51);

// The value of a row starts one blank after its prefix. A line that ends
// sooner has no value: a number reads 0 and a text is empty, and nothing
// past the line's end is read.
std::string_view value_text(std::string_view line, const char* prefix) {
  // For "setoption name Hash value 64" the prefix has 25 characters, so the value starts at index
  // 26 and reads "64".
  const std::size_t at = std::strlen(prefix) + 1;
  // The test comes first because substr throws std::out_of_range when the start lies beyond the
  // end, as it does for a line that stops right at the prefix.
  return at < line.size() ? line.substr(at) : std::string_view{};
}

// Copies text into a field of fixed room, cut to fit, always terminated.
template <std::size_t N>
void copy_text(char (&field)[N], std::string_view text) {
  // One place is kept for the terminator: a field of 8 takes at most 7 characters of the text.
  const std::size_t length = std::min(text.size(), N - 1);
  // An empty value may be a default-constructed view whose data() is null, and memcpy must not be
  // given a null pointer even for zero bytes.
  if (length > 0) std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// Reports nothing on success or when the size is too small; only a failed allocation sends a line.
void resize_hash(std::int32_t megabytes) {
  // Below the least size the line changes nothing (negative values
  // included, which must not be taken as huge unsigned sizes); above the
  // largest it asks for the largest.
  if (megabytes < HASH_MB_MIN) return;
  megabytes = std::min(megabytes, HASH_MB_MAX);
  if (tt_alloc(static_cast<std::uint32_t>(megabytes))) return;
  // Worked out from tt_mask after the failed call, not from the request. The product is formed
  // before the shift, so this is bytes divided by 1048576, rounded down.
  const std::uint64_t kept_mb = (tt_mask + 2) * sizeof(TtEntry) >> 20;
  send_line("info string Hash: cannot allocate %d MB, keeping %llu MB\n", megabytes,
            static_cast<unsigned long long>(kept_mb));
}

// The setting is stored before the system is asked, so it keeps the requested value even if the
// change is refused. Only Low lowers the process priority; Normal and NormalAndLow both ask for
// NORMAL and differ just in the stored setting.
void set_priority(std::int32_t priority) {
  settings.engine_priority = priority;
  const ProcessPriority p = priority == ENGINE_PRIORITY_LOW ? ProcessPriority::BELOW_NORMAL : ProcessPriority::NORMAL;
  if (!set_process_priority(p)) send_line("info string the system refused to change the process priority\n");
}

// prefix is the form that actually matched, upper or lower case, since its length decides where
// the value begins. The value is cut out for every row, and rows with a fixed value simply ignore
// it.
void run_row(const SetoptionRow& row, std::string_view line, const char* prefix) {
  const std::string_view value = value_text(line, prefix);
  switch (row.action) {
    // Member access binds tighter than the pointer-to-member operator, so row.flag is read first
    // and then applied to settings.
    case Action::FLAG: settings.*row.flag = row.value != 0; break;
    case Action::CHOICE: settings.*row.choice = row.value; break;
    case Action::HASH: resize_hash(read_decimal_i32(value)); break;
    case Action::CPU_USAGE:
      // Out-of-range numbers move to the nearest bound: 250 becomes 100, and a missing value reads
      // 0 and becomes 1.
      settings.cpu_usage = std::clamp(read_decimal_i32(value), CPU_USAGE_MIN, CPU_USAGE_MAX);
      break;
    case Action::PRIORITY: break;  // after the reply, so a refusal follows it
    case Action::NALIMOV_PATH:
      copy_text(settings.tb_path, value);
      // Takes no argument, so the path has to be in settings before this call.
      set_tb_path();
      break;
    case Action::NALIMOV_CACHE: set_tb_cache_size(read_decimal_i32(value)); break;
    case Action::NALIMOV_USAGE:
      // tb_never is recomputed on each usage line, so choosing another usage after Never switches
      // it off again. The depth field receives the value of the row in all four cases, Never
      // included.
      settings.tb_never = row.value == TB_USAGE_NEVER;
      settings.tb_probe_depth = row.value;
      break;
    case Action::CLEAR_HASH: clear_game_state(); break;
    case Action::MULTI_PV: {
      const std::int32_t n = read_decimal_i32(value);
      // Unlike CPU Usage, a number outside the range falls back to 1 instead of the nearest bound:
      // 150, 0 and a missing value all give 1. The test for n >= 1 runs before the cast, so a
      // negative number is never compared as a huge unsigned one.
      settings.multi_pv = n >= 1 && static_cast<std::uint32_t>(n) <= MULTI_PV_MAX ? static_cast<std::uint32_t>(n) : 1;
      send_line("info displaying %u variations\n", settings.multi_pv);
      break;
    }
    case Action::UCI_ELO:
      settings.uci_elo = read_decimal_i32(value);
      send_line("info UCI_Elo set to %d\n", settings.uci_elo);
      break;
    case Action::OPPONENT:
      copy_text(settings.opponent, value);
      // Echoes the stored field rather than the line, so the controller sees the name as it was
      // cut to fit.
      send_line("info UCI_Opponent set to %s\n", settings.opponent);
      break;
  }
  // Passed as an argument and not as the format, so a percent sign in a reply would be printed as
  // it stands. Rows without a fixed reply have already sent their own line above, or send none
  // from here.
  if (row.reply != nullptr) send_line("%s", row.reply);
  if (row.action == Action::PRIORITY) set_priority(row.value);
}

}  // namespace

// The controller builds its setoption lines from these names, so each has to be spelled as in the
// table prefixes. Ponder and UCI_EngineAbout have no row: a setoption for either makes
// run_setoption return false and changes nothing.
void send_uci_reply() {
  // The pointer size of the build selects the word, so it tells how the engine was compiled, not
  // which system it runs on.
  send_line("id name Vantor %s %s\n", VANTOR_RELEASE, sizeof(void*) == 8 ? "64-bit " : "32-bit ");
  send_line("id author %s\n", VANTOR_AUTHOR);
  send_line("option name Hash type spin min %d max %d default %u\n", HASH_MB_MIN, HASH_MB_MAX, TT_DEFAULT_MB);
  send_line("option name Display Draw Scores type check default false\n");
  send_line("option name Engine Priority type combo default NormalAndLow var Normal var NormalAndLow var Low\n");
  send_line("option name Display PV Tips type check default false\n");
  // The bounds are literals here and repeat CPU_USAGE_MIN and CPU_USAGE_MAX; change them together.
  send_line("option name CPU Usage type spin min 1 max 100 default 100\n");
  send_line("option name Win Percentage to Hash Usage type check default false\n");
  send_line("option name Display Current Move type check default true\n");
  send_line("option name Compensate Lost Time type check default true\n");
  send_line("option name NalimovPath type string default <empty>\n");
  send_line("option name NalimovCache type spin min 1 max %d default 1\n", TB_CACHE_MAX_MB);
  send_line("option name NalimovUsage type combo default Normally var Frequently var Normally var Rarely var Never\n");
  send_line("option name Preserve Analysis type check default false\n");
  send_line("option name Clear Hash type button\n");
  send_line("option name Ponder type check default true\n");
  send_line("option name MultiPV type spin default 1 min 1 max %u\n", MULTI_PV_MAX);
  send_line("option name UCI_ShowRefutations type check default false\n");
  send_line("option name UCI_LimitStrength type check default false\n");
  send_line("option name UCI_Elo type spin default %d min 1200 max 2400 \n", UCI_ELO_DEFAULT);
  send_line("option name Server Buffer type check default false\n");
  send_line("option name UCI_AnalyseMode type check default false\n");
  send_line("option name UCI_Opponent type string default <empty>\n");
  send_line("option name UCI_EngineAbout type string default %s\n", VANTOR_ADDRESS);
  // Each word after var comes back as the end of a setoption line and needs its own row. Outlook
  // is stored as its place in this list, from 0 for Very Pessimistic to 5 for Ultra Optimistic,
  // which makes Neutral 2.
  send_line(
      "option name Outlook type combo default Neutral var Very Pessimistic var Slightly Pessimistic var Neutral var "
      "Slightly Optimistic var Very Optimistic var Ultra Optimistic\n");
  send_line(
      "option name Rate Of Play type combo default Normal var Ultraslow var Slow var Normal var Fast var Ultrafast\n");
  send_line("option name Time Usage type combo default Varied var Constant var Varied\n");
  send_line("option name Emergency Time Buffer type combo default Medium var Small var Medium var Large\n");
  // Has to stay last: under the UCI protocol it tells the controller that the option list is
  // complete.
  send_line("uciok\n");
}

// Returns whether a row took the line, and execute_command goes on to its other prefixes on false.
// Only the beginning is compared, so text after a fixed value is ignored, and where two rows fit a
// line the earlier one wins.
bool run_setoption(std::string_view line) {
  for (const SetoptionRow& row : SETOPTION_ROWS) {
    // The comparison is case-sensitive and knows just these two spellings: "setoption name HASH
    // value 64" matches neither and is not applied.
    for (const char* prefix : {row.prefix, row.lower_prefix}) {
      // The null test has to come first, because starts_with would read through the pointer of a
      // row that has no lower-case form.
      if (prefix != nullptr && line.starts_with(prefix)) {
        run_row(row, line, prefix);
        return true;
      }
    }
  }
  // An unknown option gets no reply: no later prefix in execute_command begins a setoption line,
  // so it is dropped silently.
  return false;
}
