// A child program on two pipes: its standard input written line by line,
// its standard output read line by line with deadlines, its exit status
// collected, and the program killed by its pid when it must not run on.
//
// Nothing here fails a test or prints: every call reports what happened and
// the caller decides (the test suite's pipe driver turns a timeout into a
// test failure, the match and fuzz tools into a hang).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proc {

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Read { LINE, TIMEOUT, END };

  ChildProcess() = default;
  // Kills the child when it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with the arguments (argv[0] is the program itself; a
  // name without a slash is looked up on PATH) on two fresh pipes. Its
  // standard error stays ours, or goes to stderr_path (appended) when that
  // is given. False, with the reason in error, when it cannot be started.
  bool start(const std::string& program, const std::vector<std::string>& arguments, std::string& error,
             const std::string& stderr_path = "");

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes the bytes as they are. False, with the reason in error, when the
  // child's input is closed or the child has gone.
  bool write_raw(std::string_view bytes, std::string& error);
  // Writes the text and a line feed.
  bool write_line(std::string_view line, std::string& error);

  // Waits until a whole line is buffered (LINE), the deadline passes
  // (TIMEOUT) or the output ends with no whole line left (END).
  Read wait_line(Clock::time_point deadline);
  // Takes the next buffered line (without its line feed), if any; never waits.
  bool take_line(std::string& line);
  // wait_line, then take_line.
  Read read_line(std::string& line, Clock::time_point deadline);
  Read read_line(std::string& line, int timeout_ms) {
    return read_line(line, Clock::now() + std::chrono::milliseconds(timeout_ms));
  }
  // Reads what the pipe holds now without waiting (so that a child which
  // prints while nobody waits for it never blocks on a full pipe).
  void pump();
  bool output_ended() const { return output_ended_; }
  // The descriptor to poll for output; -1 once the output has ended.
  int output_fd() const { return output_ended_ ? -1 : from_child_; }
  // Bytes read but not yet taken as lines (an unterminated tail included).
  const std::string& pending() const { return pending_; }

  // Closes the child's standard input (its end of input).
  void close_input();
  bool input_open() const { return to_child_ >= 0; }

  // Waits for the child to end: its exit status, or 128 + the signal that
  // ended it. Empty on timeout; the child then still runs.
  std::optional<int> wait_exit(Clock::time_point deadline);
  std::optional<int> wait_exit(int timeout_ms) {
    return wait_exit(Clock::now() + std::chrono::milliseconds(timeout_ms));
  }
  // Kills the child by its pid and collects it; nothing when it has ended.
  void kill_child();

  // When the last write finished and the last line was taken.
  Clock::time_point last_write() const { return last_write_; }
  Clock::time_point last_read() const { return last_read_; }

 private:
  // One read of the pipe into pending_; false at the end of the output.
  bool read_some();
  void close_pipes();

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  bool output_ended_ = false;
  std::string pending_;
  std::size_t scanned_ = 0;  // pending_ holds no line feed before this offset
  Clock::time_point last_write_{};
  Clock::time_point last_read_{};
};

// Milliseconds from now to the deadline, 0 when it has passed.
int remaining_ms(ChildProcess::Clock::time_point deadline);

// Splits a command line at blanks into the program and its arguments (no
// shell is involved, so no character has a meaning of its own).
std::vector<std::string> split_command(std::string_view command);

}  // namespace proc
