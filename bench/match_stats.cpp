/*
 * Does the time and score arithmetic of a match. A parsed time control sets up a GameClock; after
 * each move the caller charges the elapsed time to one side, and the hang limit and the clock
 * texts for the programs come from what is left. Times are kept as doubles in milliseconds and
 * converted only where text is read or written. The score functions keep no state and work from
 * the counts of wins, draws and losses.
 */
#include "match_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace match {

namespace {

// The whole text must be one finite number, zero or more. It is copied because strtod needs a
// terminating null, which a string_view does not promise.
bool read_number(std::string_view text, double& value) {
  if (text.empty() || text.size() > 20) return false;
  const std::string s(text);
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(value) && value >= 0;
}

}  // namespace

std::optional<TimeControl> parse_time_control(std::string_view text) {
  TimeControl tc;
  if (text.starts_with("movetime=")) {
    tc.fixed_movetime = true;
    if (!read_number(text.substr(9), tc.movetime_ms) || tc.movetime_ms < 1) return std::nullopt;
    return tc;
  }
  const auto plus = text.find('+');
  double base = 0, increment = 0;
  // Without a plus sign, plus is npos and substr takes the whole text, so "60" gives 60000 ms and
  // no increment.
  if (!read_number(text.substr(0, plus), base) || base <= 0) return std::nullopt;
  if (plus != std::string_view::npos && !read_number(text.substr(plus + 1), increment)) return std::nullopt;
  tc.base_ms = base * 1000;
  tc.increment_ms = increment * 1000;
  return tc;
}

std::string time_control_text(const TimeControl& tc) {
  char buf[64];
  if (tc.fixed_movetime)
    std::snprintf(buf, sizeof buf, "movetime %.0f ms", tc.movetime_ms);
  else
    std::snprintf(buf, sizeof buf, "%g s + %g s", tc.base_ms / 1000, tc.increment_ms / 1000);
  return buf;
}

GameClock::GameClock(const TimeControl& tc) : tc_(tc), remaining_{tc.base_ms, tc.base_ms} {}

MoveCharge GameClock::charge(Colour side, double elapsed_ms) {
  MoveCharge c;
  if (tc_.fixed_movetime) {
    c.before_ms = c.after_ms = tc_.movetime_ms;
    return c;
  }
  c.before_ms = remaining_[side];
  c.after_ms = remaining_[side] - elapsed_ms;
  // Using the clock up exactly is not a loss. The increment comes only after this test, so it
  // cannot rescue a late move: 1200 ms spent with 1000 left is an overshoot of 200.
  if (c.after_ms < 0) {
    c.flag_fell = true;
    c.overshoot_ms = -c.after_ms;
    remaining_[side] = 0;
  } else {
    remaining_[side] = c.after_ms + tc_.increment_ms;
  }
  return c;
}

double GameClock::hang_limit_ms(Colour side, double margin_ms) const {
  return (tc_.fixed_movetime ? tc_.movetime_ms : remaining_[side]) + margin_ms;
}

std::string GameClock::go_arguments() const {
  char buf[128];
  if (tc_.fixed_movetime) {
    std::snprintf(buf, sizeof buf, "movetime %.0f", tc_.movetime_ms);
  } else {
    // Whole milliseconds, rounded down, and never 0: a clock of 0 reads as
    // "no clock" to some programs.
    auto ms = [](double v) { return v < 1 ? 1LL : static_cast<long long>(v); };
    std::snprintf(buf, sizeof buf, "wtime %lld btime %lld winc %lld binc %lld", ms(remaining_[WHITE]),
                  ms(remaining_[BLACK]), static_cast<long long>(tc_.increment_ms),
                  static_cast<long long>(tc_.increment_ms));
  }
  return buf;
}

std::string GameClock::xboard_time_lines(Colour side) const {
  char buf[96];
  // Rounds down to centiseconds but never to 0: 12345 ms gives 1234, and 4 ms gives 1.
  auto cs = [](double v) { return v < 10 ? 1LL : static_cast<long long>(v / 10); };
  std::snprintf(buf, sizeof buf, "time %lld\notim %lld", cs(remaining_[side]), cs(remaining_[opposite(side)]));
  return buf;
}

double budget_cap_ms(double clock_ms) { return std::max((clock_ms - 1000) / 4, 50.0); }

double elo_from_score(double score) {
  if (score <= 0) return -std::numeric_limits<double>::infinity();
  if (score >= 1) return std::numeric_limits<double>::infinity();
  // A score of 0.75 gives 1/0.75 - 1 = 1/3, hence about +191.
  return -400.0 * std::log10(1.0 / score - 1.0);
}

ScoreEstimate estimate_score(int wins, int draws, int losses) {
  ScoreEstimate e;
  e.games = wins + draws + losses;
  // Without games all fields stay 0, which avoids dividing by zero.
  if (e.games == 0) return e;
  const double n = e.games;
  e.score = (wins + 0.5 * draws) / n;
  // Variance of one game's points about the mean, from the three outcomes.
  const double var =
      (wins * (1 - e.score) * (1 - e.score) + draws * (0.5 - e.score) * (0.5 - e.score) + losses * e.score * e.score) /
      n;
  // For 3 wins, 4 draws and 3 losses the score is 0.5, the variance 0.15 and the margin 1.96 *
  // sqrt(0.015), about 0.24.
  e.margin = 1.96 * std::sqrt(var / n);
  e.elo = elo_from_score(e.score);
  // The bounds may fall outside 0 to 1; elo_from_score turns those into infinities.
  e.elo_low = elo_from_score(e.score - e.margin);
  e.elo_high = elo_from_score(e.score + e.margin);
  return e;
}

}  // namespace match
