// The referee's clocks and the arithmetic of a match summary: what a move
// costs each side, and the score with its error bars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types.h"

namespace match {

// Either a clock per side (base + increment, Fischer style) or a fixed time
// per move.
struct TimeControl {
  bool fixed_movetime = false;
  double base_ms = 10000;
  double increment_ms = 100;
  double movetime_ms = 0;
};

// Reads "10+0.1" (seconds: base + increment), "60" (no increment) or
// "movetime=200" (milliseconds per move).
std::optional<TimeControl> parse_time_control(std::string_view text);
std::string time_control_text(const TimeControl& tc);

// What one move cost its side.
struct MoveCharge {
  double before_ms = 0;     // the side's clock when its move started
  double after_ms = 0;      // after the move, before the increment
  double overshoot_ms = 0;  // how far the clock fell below zero (0 when it did not)
  bool flag_fell = false;
};

// The two clocks of one game, kept from the referee's own measurement of
// each move: the time from the command that starts the side's search ("go",
// or "ponderhit" for a ponder search that was right) to its best move.
class GameClock {
 public:
  explicit GameClock(const TimeControl& tc);

  double remaining_ms(Colour side) const { return remaining_[side]; }
  // Charges elapsed_ms to side; adds the increment when the flag has not
  // fallen. In fixed-time games nothing is kept and no flag falls.
  MoveCharge charge(Colour side, double elapsed_ms);
  // How long side may take before it counts as hung: its clock (or the
  // fixed move time) plus the margin.
  double hang_limit_ms(Colour side, double margin_ms) const;
  // The time words of a go line: "wtime W btime B winc I binc I" (whole
  // milliseconds, at least 1) or "movetime M".
  std::string go_arguments() const;
  // The xboard clock lines for the side to move ("time" is its own,
  // "otim" the other's, both in centiseconds).
  std::string xboard_time_lines(Colour side) const;

 private:
  TimeControl tc_;
  double remaining_[2];
};

// A score from one side's games with its 95% error bar, from the trinomial
// per-game variance (win 1, draw 1/2, loss 0) and the normal approximation.
struct ScoreEstimate {
  int games = 0;
  double score = 0;     // mean points per game, 0 to 1
  double margin = 0;    // 1.96 standard errors of the mean
  double elo = 0;       // the logistic rating difference for the score
  double elo_low = 0;   // the difference at score - margin (may be -inf)
  double elo_high = 0;  // at score + margin (may be +inf)
};

// The longest search the engine's budget may give with clock_ms left: a
// quarter of the clock above one second, and never less than 50 ms.
double budget_cap_ms(double clock_ms);

ScoreEstimate estimate_score(int wins, int draws, int losses);
// The logistic rating difference for a score (infinite at 0 and 1).
double elo_from_score(double score);

}  // namespace match
