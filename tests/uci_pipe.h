// Drives a program over two pipes, as a chess GUI drives the engine: writes
// command lines to its standard input, reads its reply lines with a
// timeout, times the replies, closes its input and collects its exit status.
//
// Every wait is bounded. A wait that runs out fails the current test with
// the lines seen so far and kills the child by its pid, so a hung program
// can never hang the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace test {

// Scales the reply timeouts of tests that drive the engine itself.
#ifdef VANTOR_SANITIZED
inline constexpr int SLOW = 10;  // the sanitizer build runs about this much slower
#else
inline constexpr int SLOW = 1;
#endif

class UciPipe {
 public:
  using Clock = proc::ChildProcess::Clock;

  // Starts program with the arguments (argv[0] is the program itself) on
  // two fresh pipes; standard error stays the test's. Fails the test when
  // the program cannot be started.
  explicit UciPipe(const std::string& program, const std::vector<std::string>& arguments = {});
  UciPipe(const UciPipe&) = delete;
  UciPipe& operator=(const UciPipe&) = delete;

  bool running() const { return child_.running(); }
  pid_t pid() const { return child_.pid(); }

  // Writes the text and a line feed. Returns false (and fails the test)
  // when the child's input is closed.
  bool write_line(std::string_view line);
  // Writes the bytes as they are: partial lines, raw bytes, CR LF.
  bool write_raw(std::string_view bytes);

  // The next whole line (without its line feed). On timeout the test fails,
  // the child is killed and the result is empty; at the end of the child's
  // output the result is empty too, without a failure.
  std::optional<std::string> read_line(int timeout_ms = 5000);
  // Reads lines until one begins with prefix and returns every line read,
  // that one last. Empty on timeout or end of output (the test fails).
  std::optional<std::vector<std::string>> read_until(std::string_view prefix, int timeout_ms = 5000);
  // True when no line arrives within quiet_ms (a line that does arrive is
  // kept for the next read_line).
  bool silent_for(int quiet_ms);

  // Milliseconds from the last write to the last line read: the reply time.
  double last_reply_ms() const;

  // Closes the child's standard input (its end of input).
  void close_input();
  // Waits for the child to end: its exit status, or 128 + the signal that
  // ended it. On timeout the test fails, the child is killed and the result
  // is empty.
  std::optional<int> wait_exit(int timeout_ms = 5000);

  // Every line read so far, for failure messages.
  const std::vector<std::string>& transcript() const { return transcript_; }

 private:
  std::string describe() const;

  proc::ChildProcess child_;  // killed, when it still runs, as the driver goes
  std::vector<std::string> transcript_;
  std::string program_;
};

}  // namespace test
