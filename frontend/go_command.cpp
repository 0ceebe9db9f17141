#include "frontend/go_command.h"

#include <algorithm>
#include <limits>

#include "core/engine_records.h"
#include "core/protocol_output.h"
#include "frontend/instance_choice.h"
#include "frontend/time_budget.h"
#include "position/position.h"
#include "position/position_check.h"
#include "position/position_command.h"
#include "search/best_move_report.h"
#include "search/root_search.h"
#include "search/search_state.h"
#include "search/tt.h"

namespace {

// Sign and digits after any leading blanks; the magnitude saturates at
// limit (which fits any caller's range once negated or not).
struct Decimal {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

Decimal read_decimal(std::string_view text, std::uint64_t limit) {
  Decimal d;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                             text[i] == '\f' || text[i] == '\r'))
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    d.magnitude = d.magnitude > (limit - digit) / 10 ? limit : d.magnitude * 10 + digit;
  }
  return d;
}

// Only an optional sign and at least one digit, nothing else.
bool is_number(std::string_view token) {
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tokens of a line, split at blanks; runs of blanks give no empty tokens.
class Tokens {
 public:
  explicit Tokens(std::string_view line) : rest_(line) {}
  bool next(std::string_view& token) {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
    if (rest_.empty()) return false;
    const std::size_t end = std::min(rest_.find(' '), rest_.size());
    token = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return true;
  }
  // The next token, or nothing (reads as 0) at the end of the line.
  std::string_view value() {
    std::string_view token;
    return next(token) ? token : std::string_view{};
  }
  std::string_view peek() const {
    Tokens copy = *this;
    std::string_view token;
    return copy.next(token) ? token : std::string_view{};
  }

 private:
  std::string_view rest_;
};

std::int32_t depth_for_elo(std::int32_t elo) {
  if (elo >= 2200) return 7;
  if (elo >= 2000) return 6;
  if (elo >= 1800) return 5;
  if (elo >= 1600) return 4;
  if (elo >= 1400) return 3;
  return 2;
}

}  // namespace

std::int32_t read_decimal_i32(std::string_view text) {
  constexpr std::uint64_t max = std::numeric_limits<std::int32_t>::max();
  const Decimal d = read_decimal(text, max + 1);
  if (d.negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(d.magnitude));
  return static_cast<std::int32_t>(std::min(d.magnitude, max));
}

std::uint64_t read_decimal_u64(std::string_view text) {
  const Decimal d = read_decimal(text, std::numeric_limits<std::uint64_t>::max());
  return d.negative ? 0 : d.magnitude;
}

GoParameters read_go_line(std::string_view line) {
  search_request = SearchRequest{};
  GoParameters go;
  int moves = 0;
  Tokens tokens(line);
  std::string_view token;
  tokens.next(token);  // "go"
  while (tokens.next(token)) {
    if (token == "winc") {
      go.winc = std::max(read_decimal_i32(tokens.value()), 0);
    } else if (token == "wtime") {
      go.wtime = std::max(read_decimal_i32(tokens.value()), MIN_CLOCK_MS);
    } else if (token == "binc") {
      go.binc = std::max(read_decimal_i32(tokens.value()), 0);
    } else if (token == "btime") {
      go.btime = std::max(read_decimal_i32(tokens.value()), MIN_CLOCK_MS);
    } else if (token == "depth") {
      // Iterations count from three below the root; the limit never
      // exceeds "no limit", so a huge depth cannot wrap.
      const std::int64_t depth = std::int64_t{read_decimal_i32(tokens.value())} + 3;
      search_request.depth_limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(depth, -2, DEPTH_LIMIT_NONE));
    } else if (token == "nodes") {
      search_request.node_limit = read_decimal_u64(tokens.value());
    } else if (token == "mate") {
      // The search doubles the moves into plies: keep that in range.
      const std::int64_t mate = read_decimal_i32(tokens.value());
      search_request.mate_limit =
          static_cast<std::int32_t>(std::min<std::int64_t>(mate < 0 ? -mate : mate, 0x3FFFFFFF));
    } else if (token == "infinite") {
      go.infinite = true;
      if (is_number(tokens.peek())) {
        go.tt_age_given = true;
        go.tt_age = read_decimal_i32(tokens.value());
      }
    } else if (token == "movestogo") {
      go.movestogo = std::clamp(read_decimal_i32(tokens.value()), 1, MAX_MOVESTOGO);
    } else if (token == "movetime") {
      go.movetime = std::max(read_decimal_i32(tokens.value()), MIN_CLOCK_MS);
    } else if (token == "ponder") {
      go.ponder = true;
    } else if (token == "searchmoves") {
      go.searchmoves_seen = true;
    } else if (go.searchmoves_seen && moves < SEARCH_MOVES_MAX) {
      // Taken as text: a malformed move simply matches no root move.
      search_request.search_moves[moves++] = parse_move_text(token);
    }
  }
  return go;
}

void apply_strength_limit(const GoParameters& go) {
  if (settings.limit_strength && !go.infinite) search_request.depth_limit = depth_for_elo(settings.uci_elo);
}

void set_search_flags(const GoParameters& go) {
  search_request.no_time_stop = go.infinite || go.ponder;
  search_request.pondering = go.ponder;
  protocol_state.searching = true;
  protocol_state.hold_bestmove = go.infinite || go.ponder;
  protocol_state.bestmove_pending = false;
  search_request.tb_men_usable = settings.tb_never ? 0 : settings.tb_max_men;
}

GoParameters prepare_search(std::string_view line) {
  const GoParameters go = read_go_line(line);
  apply_strength_limit(go);
  compute_time_budget(go);
  set_search_flags(go);
  return go;
}

void update_root_score_history(std::int32_t score) {
  RootScoreHistory& h = root_score_history;
  for (int i = std::min(h.count, 4); i > 0; --i) h.scores[i] = h.scores[i - 1];
  h.scores[0] = score;
  h.count = std::min(h.count + 1, 5);
}

bool finish_search_protocol() {
  protocol_state.searching = false;
  protocol_state.bestmove_pending = protocol_state.hold_bestmove;
  return !protocol_state.hold_bestmove;
}

bool search_result_on_board = false;

void accept_position_line(std::string_view line) {
  position_command(line);
  search_result_on_board = false;
}

void go_command(std::string_view line) {
  // Step 1: a position the search cannot take changes nothing.
  if (!position_is_valid()) {
    send_line("bestmove a1a1\n");
    return;
  }
  // Steps 2 to 7.
  reset_search_state();
  const GoParameters go = prepare_search(line);
  if (go.tt_age_given) tt_age = go.tt_age;  // the root search moves it on by one
  pv_line_printed = false;
  // Step 8: the whole search runs here, serving input through the poll.
  root_search_entry(choose_instance(go), side_to_move)();
  // Step 9.
  update_root_score_history(last_iteration_score);
  search_result_on_board = true;
  if (finish_search_protocol()) report_best_move();
}
