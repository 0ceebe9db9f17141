// The operating-system layer: the only place that talks to the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Milliseconds from a monotonic clock, truncated to 32 bits: elapsed times
// are unsigned differences of two readings.
std::uint32_t platform_tick_ms();
void platform_sleep_ms(std::uint32_t ms);

// Writes the bytes to standard output at once (no stdio buffer in between),
// retrying short writes. A closed output is given up silently: the
// controller that closed it no longer reads.
void platform_write_stdout(const char* text, std::size_t length);

// What start-up learns about standard input.
struct InputState {
  bool stdin_is_pipe = true;  // not a terminal: a pipe or a file
  int stdin_fd = 0;
};
extern InputState input_state;

// Switches the stdio streams to unbuffered mode, so that nothing written
// through them can lag behind the protocol lines, and records whether
// standard input is a terminal. The engine reads its input with LineReader,
// never through stdio.
void setup_console_io();

enum class ProcessPriority { NORMAL, BELOW_NORMAL };
// Sets the process's scheduling priority (nice 0 or 10). Returns false when
// the system refuses, which it does for an unprivileged process that asks
// to go back from 10 to 0.
bool set_process_priority(ProcessPriority priority);

// Memory for a large table that is read at random (the transposition
// table): aligned to the large page size, and the system is asked to back
// it with large pages. Null when there is no room. Release it with
// platform_free_large (null is accepted).
void* platform_alloc_large(std::size_t bytes);
void platform_free_large(void* memory);

// Reads text lines from a descriptor with poll and read. Never stdio: its
// buffer would hide a waiting line from the poll, so a "stop" could sit
// unseen while the search runs on.
//
// A line is handed out whole, without its line feed and without one
// carriage return before it. A line longer than max_line_length characters
// arrives in pieces of that length, each a line of its own. At the end of
// input an unterminated last line is still handed out; after it read_line
// reports the end.
class LineReader {
 public:
  LineReader(int fd, std::size_t max_line_length);

  // Never blocks. True when read_line would return at once: a whole line
  // (or a full piece) is buffered, or the input has ended. With nothing
  // buffered it costs one poll and, when bytes wait, one read.
  bool line_ready();

  // Blocks until a line is available, copies it and a terminating zero into
  // out and returns its length; returns -1 at the end of input. A line
  // longer than out_size - 1 is handed out in pieces of that size.
  long read_line(char* out, std::size_t out_size);

  bool ended() const { return ended_; }

 private:
  // Length of the next line (or piece) within limit characters and the
  // bytes it consumes; false when none is complete yet.
  bool next_line(std::size_t limit, std::size_t& length, std::size_t& consumed) const;
  // One read of what the descriptor has; blocking or not.
  void fill(bool block);

  int fd_;
  std::size_t max_line_length_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last buffered byte
  bool ended_ = false;
};

// Standard input as the command loop reads it: lines of at most
// INPUT_LINE_SIZE - 1 characters, longer ones in pieces.
LineReader& stdin_lines();
