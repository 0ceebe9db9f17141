#include "uci_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace test {

namespace {

int remaining_ms(UciPipe::Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - UciPipe::Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

UciPipe::UciPipe(const std::string& program, const std::vector<std::string>& arguments) : program_(program) {
  // A write to a child that has died must come back as an error, not end
  // the test process; the child itself gets the default action back below.
  signal(SIGPIPE, SIG_IGN);

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot create pipes: " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in[0]);
  close(out[1]);
  if (failed != 0) {
    close(in[1]);
    close(out[0]);
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(failed);
    return;
  }
  pid_ = pid;
  to_child_ = in[1];
  from_child_ = out[0];
  last_write_ = last_read_ = Clock::now();
}

UciPipe::~UciPipe() {
  close_fd(to_child_);
  close_fd(from_child_);
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool UciPipe::write_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = to_child_ < 0 ? -1 : write(to_child_, bytes.data(), bytes.size());
    if (written < 0) {
      if (to_child_ >= 0 && errno == EINTR) continue;
      ADD_FAILURE() << "cannot write to " << program_ << ": " << (to_child_ < 0 ? "input closed" : std::strerror(errno))
                    << describe();
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  last_write_ = Clock::now();
  return true;
}

bool UciPipe::write_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  return write_raw(text);
}

bool UciPipe::fill_until_line(Clock::time_point deadline) {
  while (pending_.find('\n') == std::string::npos && !output_ended_) {
    if (from_child_ < 0) {
      output_ended_ = true;
      break;
    }
    pollfd p{from_child_, POLLIN, 0};
    const int ready = poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    char chunk[4096];
    const ssize_t got = read(from_child_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      output_ended_ = true;
      break;
    }
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

std::optional<std::string> UciPipe::read_line(int timeout_ms) {
  if (!fill_until_line(Clock::now() + std::chrono::milliseconds(timeout_ms))) {
    ADD_FAILURE() << "no line from " << program_ << " within " << timeout_ms << " ms" << describe();
    kill_child();
    return std::nullopt;
  }
  const auto feed = pending_.find('\n');
  if (feed == std::string::npos) return std::nullopt;  // output ended
  std::string line = pending_.substr(0, feed);
  pending_.erase(0, feed + 1);
  last_read_ = Clock::now();
  transcript_.push_back(line);
  return line;
}

std::optional<std::vector<std::string>> UciPipe::read_until(std::string_view prefix, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<std::string> lines;
  for (;;) {
    auto line = read_line(remaining_ms(deadline));
    if (!line) {
      if (running()) ADD_FAILURE() << program_ << " ended its output before a line beginning \"" << prefix << "\"";
      return std::nullopt;
    }
    lines.push_back(*line);
    if (line->starts_with(prefix)) return lines;
  }
}

bool UciPipe::silent_for(int quiet_ms) {
  fill_until_line(Clock::now() + std::chrono::milliseconds(quiet_ms));
  return pending_.find('\n') == std::string::npos;
}

double UciPipe::last_reply_ms() const {
  return std::chrono::duration<double, std::milli>(last_read_ - last_write_).count();
}

void UciPipe::close_input() { close_fd(to_child_); }

std::optional<int> UciPipe::wait_exit(int timeout_ms) {
  if (!running()) {
    ADD_FAILURE() << program_ << " is not running";
    return std::nullopt;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      pid_ = -1;
      return std::nullopt;
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << program_ << " did not exit within " << timeout_ms << " ms" << describe();
      kill_child();
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void UciPipe::kill_child() {
  if (!running()) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string UciPipe::describe() const {
  std::string text = "\n  lines read:";
  if (transcript_.empty()) text += " none";
  const std::size_t first = transcript_.size() > 20 ? transcript_.size() - 20 : 0;
  if (first > 0) text += " (last 20)";
  for (std::size_t i = first; i < transcript_.size(); ++i) text += "\n    " + transcript_[i].substr(0, 200);
  if (!pending_.empty()) text += "\n  unterminated: " + pending_.substr(0, 200);
  return text;
}

}  // namespace test
