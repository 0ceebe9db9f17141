/*
 * Wraps a child process so that a test can hold a line-by-line dialogue with it. Failures are
 * reported through ADD_FAILURE, which marks the test failed but lets it continue, so callers must
 * still check the returned bool or optional. Lines that read_line delivers go into the transcript,
 * which describe() appends to most failure messages.
 */
#include "uci_pipe.h"

#include <gtest/gtest.h>

namespace test {

UciPipe::UciPipe(const std::string& program, const std::vector<std::string>& arguments) : program_(program) {
  std::string error;
  if (!child_.start(program, arguments, error)) ADD_FAILURE() << error;
}

bool UciPipe::write_raw(std::string_view bytes) {
  std::string error;
  if (child_.write_raw(bytes, error)) return true;
  ADD_FAILURE() << "cannot write to " << program_ << ": " << error << describe();
  return false;
}

bool UciPipe::write_line(std::string_view line) {
  std::string error;
  if (child_.write_line(line, error)) return true;
  ADD_FAILURE() << "cannot write to " << program_ << ": " << error << describe();
  return false;
}

std::optional<std::string> UciPipe::read_line(int timeout_ms) {
  std::string line;
  switch (child_.read_line(line, timeout_ms)) {
    case proc::ChildProcess::Read::LINE: transcript_.push_back(line); return line;
    case proc::ChildProcess::Read::END: return std::nullopt;
    case proc::ChildProcess::Read::TIMEOUT: break;
  }
  ADD_FAILURE() << "no line from " << program_ << " within " << timeout_ms << " ms" << describe();
  child_.kill_child();
  return std::nullopt;
}

std::optional<std::vector<std::string>> UciPipe::read_until(std::string_view prefix, int timeout_ms) {
  // One deadline covers the whole call: with 5000 ms, a first line after 3000 ms leaves about 2000
  // ms for the rest.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<std::string> lines;
  for (;;) {
    auto line = read_line(proc::remaining_ms(deadline));
    if (!line) {
      // After a timeout, read_line has already reported the failure and killed the child; the
      // running() check is there to avoid a second report.
      if (running()) ADD_FAILURE() << program_ << " ended its output before a line beginning \"" << prefix << "\"";
      return std::nullopt;
    }
    lines.push_back(*line);
    if (line->starts_with(prefix)) return lines;
  }
}

bool UciPipe::silent_for(int quiet_ms) {
  // End of output counts as silence too, not just a timeout.
  return child_.wait_line(Clock::now() + std::chrono::milliseconds(quiet_ms)) != proc::ChildProcess::Read::LINE;
}

double UciPipe::last_reply_ms() const {
  // Negative when the last write came after the last read, so read the reply first.
  return std::chrono::duration<double, std::milli>(child_.last_read() - child_.last_write()).count();
}

void UciPipe::close_input() { child_.close_input(); }

std::optional<int> UciPipe::wait_exit(int timeout_ms) {
  if (!running()) {
    ADD_FAILURE() << program_ << " is not running";
    return std::nullopt;
  }
  if (auto status = child_.wait_exit(timeout_ms)) return status;
  // Still running means the wait timed out; otherwise the child is gone but its status could not
  // be obtained.
  if (running()) {
    ADD_FAILURE() << program_ << " did not exit within " << timeout_ms << " ms" << describe();
    child_.kill_child();
  } else {
    ADD_FAILURE() << "cannot collect the exit status of " << program_;
  }
  return std::nullopt;
}

std::string UciPipe::describe() const {
  std::string text = "\n  lines read:";
  if (transcript_.empty()) text += " none";
  const std::size_t first = transcript_.size() > 20 ? transcript_.size() - 20 : 0;
  if (first > 0) text += " (last 20)";
  for (std::size_t i = first; i < transcript_.size(); ++i) text += "\n    " + transcript_[i].substr(0, 200);
  if (!child_.pending().empty()) text += "\n  unterminated: " + child_.pending().substr(0, 200);
  return text;
}

}  // namespace test
