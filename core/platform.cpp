#include "core/platform.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/engine_records.h"

std::uint32_t platform_tick_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void platform_sleep_ms(std::uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void platform_write_stdout(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

InputState input_state;

void setup_console_io() {
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  input_state.stdin_fd = STDIN_FILENO;
  // A terminal has no window or mouse events to switch off and its typed-ahead
  // lines are commands, so nothing is flushed.
  input_state.stdin_is_pipe = isatty(STDIN_FILENO) == 0;
}

bool set_process_priority(ProcessPriority priority) {
  const int nice_value = priority == ProcessPriority::BELOW_NORMAL ? 10 : 0;
  return setpriority(PRIO_PROCESS, 0, nice_value) == 0;
}

void* platform_alloc_large(std::size_t bytes) {
  constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
  // aligned_alloc wants a whole number of alignments, and no object may be
  // larger than half the address space.
  if (bytes > static_cast<std::size_t>(PTRDIFF_MAX) - LARGE_PAGE) return nullptr;
  const std::size_t rounded = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
  void* memory = std::aligned_alloc(LARGE_PAGE, rounded);
  // Only a hint: without large pages the table works the same, slower.
  if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

void platform_free_large(void* memory) { std::free(memory); }

// Room for the longest line, its CR and LF, and a read's worth beyond.
LineReader::LineReader(int fd, std::size_t max_line_length)
    : fd_(fd),
      max_line_length_(max_line_length),
      capacity_(max_line_length + 4096),
      buffer_(new char[max_line_length + 4096]) {}

bool LineReader::next_line(std::size_t limit, std::size_t& length, std::size_t& consumed) const {
  const char* text = buffer_.get() + begin_;
  const std::size_t available = end_ - begin_;
  // A line feed within limit + 2 bytes (the text, a CR, the LF) ends a line
  // that may still fit whole.
  const std::size_t scan = std::min(available, limit + 2);
  const char* feed = static_cast<const char*>(std::memchr(text, '\n', scan));
  std::size_t content;
  if (feed != nullptr) {
    content = static_cast<std::size_t>(feed - text);
    consumed = content + 1;
  } else if (available >= limit + 2) {
    content = available;  // longer than limit whatever follows: a piece
    consumed = 0;
  } else if (ended_ && available > 0) {
    content = available;  // the unterminated last line
    consumed = available;
  } else {
    return false;
  }
  if (consumed != 0 && content > 0 && text[content - 1] == '\r') --content;
  if (consumed == 0 || content > limit) {
    length = limit;
    consumed = limit;
  } else {
    length = content;
  }
  return true;
}

void LineReader::fill(bool block) {
  if (ended_) return;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  for (;;) {
    if (!block) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      // A closed or broken descriptor shows as an event too; the read below
      // then reports the end.
      if (ready == 0) return;
    }
    const ssize_t got = read(fd_, buffer_.get() + end_, capacity_ - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!block) return;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, -1);
      continue;
    }
    ended_ = true;
    return;
  }
}

bool LineReader::line_ready() {
  std::size_t length, consumed;
  if (ended_ || next_line(max_line_length_, length, consumed)) return true;
  fill(false);
  return ended_ || next_line(max_line_length_, length, consumed);
}

long LineReader::read_line(char* out, std::size_t out_size) {
  const std::size_t limit = std::min(max_line_length_, out_size - 1);
  std::size_t length, consumed;
  while (!next_line(limit, length, consumed)) {
    if (ended_) return -1;
    fill(true);
  }
  std::memcpy(out, buffer_.get() + begin_, length);
  out[length] = '\0';
  begin_ += consumed;
  return static_cast<long>(length);
}

LineReader& stdin_lines() {
  static LineReader reader(STDIN_FILENO, INPUT_LINE_SIZE - 1);
  return reader;
}
