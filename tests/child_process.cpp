/*
 * Runs a child program with its standard input and output on pipes and exchanges lines with it.
 * Writes go straight to the pipe, while output gathers in pending_, from which whole lines are
 * taken. wait_line() only reports that a line is there, take_line() removes it, and read_line()
 * does both. Deadlines are absolute, so several calls can share one time limit. A running child
 * must be collected by wait_exit() or kill_child() before start() accepts another.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace proc {

// Stops at 0 because poll() takes a negative timeout as waiting without limit.
int remaining_ms(ChildProcess::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Splits at runs of spaces and tabs; quotes get no special treatment, so a word cannot contain a
// blank.
std::vector<std::string> split_command(std::string_view command) {
  std::vector<std::string> words;
  std::size_t p = 0;
  while (p < command.size()) {
    while (p < command.size() && (command[p] == ' ' || command[p] == '\t')) ++p;
    const std::size_t start = p;
    while (p < command.size() && command[p] != ' ' && command[p] != '\t') ++p;
    if (p > start) words.emplace_back(command.substr(start, p - start));
  }
  return words;
}

namespace {

// The -1 marks a closed descriptor, so a second call does nothing and cannot close a number that
// has since been reused.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  close_pipes();
  kill_child();
}

void ChildProcess::close_pipes() {
  close_fd(to_child_);
  close_fd(from_child_);
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments, std::string& error,
                         const std::string& stderr_path) {
  if (running()) {
    error = "a child already runs";
    return false;
  }
  // A write to a child that has died must come back as an error, not end
  // this process; the child gets the default action back below.
  signal(SIGPIPE, SIG_IGN);
  close_pipes();
  output_ended_ = false;
  pending_.clear();
  scanned_ = 0;

  int in[2], out[2];
  // Close-on-exec keeps the original descriptors out of the child; the copies made by dup2 stay
  // open there.
  if (pipe2(in, O_CLOEXEC) != 0) {
    error = std::string("cannot create pipes: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("cannot create pipes: ") + std::strerror(errno);
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!stderr_path.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // An ignored signal stays ignored across exec, so the default has to be requested for the child.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers refer into args, which must not change until the spawn has returned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  // The error number is the return value here, not errno.
  const int failed = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child's ends must be closed here: while this process held out[1], reading the output would
  // not reach its end after the child exits.
  close(in[0]);
  close(out[1]);
  if (failed != 0) {
    close(in[1]);
    close(out[0]);
    error = "cannot start " + program + ": " + std::strerror(failed);
    return false;
  }
  pid_ = pid;
  to_child_ = in[1];
  from_child_ = out[0];
  last_write_ = last_read_ = Clock::now();
  return true;
}

// A pipe may accept only part of the bytes, so the rest is sent in further rounds; last_write_
// advances only once everything is out.
bool ChildProcess::write_raw(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    if (to_child_ < 0) {
      error = "input closed";
      return false;
    }
    const ssize_t written = write(to_child_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  last_write_ = Clock::now();
  return true;
}

bool ChildProcess::write_line(std::string_view line, std::string& error) {
  std::string text(line);
  text += '\n';
  return write_raw(text, error);
}

bool ChildProcess::read_some() {
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(from_child_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A read error is treated like the end of output; lines already in pending_ can still be
    // taken.
    if (got <= 0) {
      output_ended_ = true;
      close_fd(from_child_);
      return false;
    }
    pending_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

// Collects what the child has already written without waiting, since poll() gets a timeout of 0.
void ChildProcess::pump() {
  while (!output_ended_ && from_child_ >= 0) {
    pollfd p{from_child_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (!read_some()) return;
  }
}

// The buffer is searched first, so a line already there is reported even when the deadline has
// passed or the output has ended. A last piece without a line feed gives END and stays in
// pending_.
ChildProcess::Read ChildProcess::wait_line(Clock::time_point deadline) {
  for (;;) {
    if (pending_.find('\n', scanned_) != std::string::npos) return Read::LINE;
    // The bytes up to here hold no line feed, so the next search starts at the newly read ones.
    scanned_ = pending_.size();
    if (output_ended_ || from_child_ < 0) {
      output_ended_ = true;
      return Read::END;
    }
    pollfd p{from_child_, POLLIN, 0};
    const int ready = poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Read::TIMEOUT;
    read_some();
  }
}

bool ChildProcess::take_line(std::string& line) {
  const auto feed = pending_.find('\n');
  if (feed == std::string::npos) {
    scanned_ = pending_.size();
    return false;
  }
  line.assign(pending_, 0, feed);
  pending_.erase(0, feed + 1);
  // The remainder may hold further lines, so the search starts again at its front.
  scanned_ = 0;
  last_read_ = Clock::now();
  return true;
}

ChildProcess::Read ChildProcess::read_line(std::string& line, Clock::time_point deadline) {
  const Read r = wait_line(deadline);
  if (r == Read::LINE) take_line(line);
  return r;
}

void ChildProcess::close_input() { close_fd(to_child_); }

// An empty result means no child, a failed waitpid() or a passed deadline; only the deadline case
// keeps pid_, so the call can be repeated. Death by a signal gives 128 plus its number, 137 for
// SIGKILL.
std::optional<int> ChildProcess::wait_exit(Clock::time_point deadline) {
  if (!running()) return std::nullopt;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      return std::nullopt;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The waitpid() reaps the killed process, and clearing pid_ keeps a later call from signalling
// another process that was given the same number.
void ChildProcess::kill_child() {
  if (!running()) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace proc
