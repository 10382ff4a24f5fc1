#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/fd_read.h"
#include "platform/held_signals.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/temp_file.h"

extern char** environ;

namespace qv {

std::string ProcessOutcome::Describe() const {
  switch (kind) {
    case Kind::kExited:
      return "exit status " + std::to_string(code);
    case Kind::kSignalled:
      return "killed by signal " + std::to_string(code) + " (" +
             strsignal(code) + ")";
    case Kind::kCouldNotStart:
      return "could not be started: " + error;
  }
  return {};
}

namespace {

ProcessOutcome CouldNotStart(int error) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::kCouldNotStart;
  outcome.error = std::strerror(error);
  return outcome;
}

ProcessOutcome OutcomeOf(int status) {
  ProcessOutcome outcome;
  if (WIFSIGNALED(status)) {
    outcome.kind = ProcessOutcome::Kind::kSignalled;
    outcome.code = WTERMSIG(status);
  } else {
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
}

// The parent's end of a child's standard error: what comes is kept, its
// last bytes only.
class ErrorCapture {
 public:
  // `fd` is set not to block.
  explicit ErrorCapture(int fd) : fd_(fd) {
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~ErrorCapture() { Close(); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  // The descriptor to wait on; -1 once the stream has ended.
  int fd() const { return fd_; }
  // Takes what is waiting; closes the stream at its end.
  void Drain() {
    char buffer[4096];
    while (fd_ >= 0) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        tail_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Close();
        return;
      }
    }
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::string Text() const { return tail_.Text(); }

 private:
  int fd_;
  MessageTail tail_;
};

// A pipe whose ends are closed on exec. Returns false with the error.
bool MakePipe(int fds[2], int* error) {
  if (pipe2(fds, O_CLOEXEC) == 0) return true;
  *error = errno;
  return false;
}

// argv for the child: the program itself, then the arguments, each passed as
// it stands; nothing is interpreted by a shell.
std::vector<char*> Argv(const std::string& program,
                        const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// How a child is set apart: its error output thrown away, and a process
// group of its own, so that it can be ended with everything it started.
struct Apart {
  bool discard_errors = false;
  bool own_group = false;
};

// Spawns `program` with `stdout_fd` as its standard output, `stderr_fd` as
// its standard error (unless `apart` throws its errors away) and an empty
// standard input. Returns the pid, or -1 with the error in `error`.
pid_t SpawnChild(const std::string& program,
                 const std::vector<std::string>& args, int stdout_fd,
                 int stderr_fd, int* error, Apart apart = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  if (apart.discard_errors) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                     O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
  }
  // A path without a separator still names a file here, never a program
  // looked up on the search path.
  std::string path = program;
  if (path.find('/') == std::string::npos) path = "./" + path;
  std::vector<char*> argv = Argv(program, args);
  // The child starts with no signal blocked, whatever this thread blocks, so
  // that Ctrl-C and a termination request reach the emulator too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (apart.own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes,
                             argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = rc;
    return -1;
  }
  return pid;
}

// How long a child asked to terminate has before it is killed, and how long
// a killed child is waited for before the runner stops waiting.
constexpr auto kGrace = std::chrono::seconds(2);

// The children of one runner, shared with the processes it hands out, and
// the runner's stop.
class Children {
 public:
  Children() {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  }
  ~Children() {
    for (const int fd : wake_) {
      if (fd >= 0) close(fd);
    }
  }
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  // Spawns a child, unless the runner has been stopped.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              int stdout_fd, int stderr_fd, int* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      *error = ECANCELED;
      return -1;
    }
    const pid_t pid = SpawnChild(program, args, stdout_fd, stderr_fd, error);
    if (pid > 0) pids_.insert(pid);
    return pid;
  }

  void Stop(bool at_once) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      const char byte = 0;
      if (wake_[1] >= 0 && write(wake_[1], &byte, 1) < 0) {
        // The pipe is full: it is readable already.
      }
    }
    killing_ = killing_ || at_once;
    for (const pid_t pid : pids_) kill(pid, killing_ ? SIGKILL : SIGTERM);
  }

  // Readable once the runner is stopped.
  int StopFd() const { return wake_[0]; }

  // Waits for `pid` to end and reaps it. Once the runner is stopped, or at
  // once with `end_it`, the child is asked to terminate, killed after the
  // grace, and given up after another. Meanwhile what the child writes to
  // its standard error is kept in `errors` (a child blocked on a full pipe
  // would never end); a program that leaves its standard error to a child of
  // its own does not hold the wait up.
  ProcessOutcome Wait(pid_t pid, bool end_it, ErrorCapture& errors) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> terminated;
    std::optional<Clock::time_point> killed;
    int tick_ms = 1;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) {
          const int saved = errno;
          pids_.erase(pid);
          if (ended != pid) return CouldNotStart(saved);
          errors.Drain();
          ProcessOutcome outcome = OutcomeOf(status);
          outcome.messages = errors.Text();
          return outcome;
        }
        const auto now = Clock::now();
        if ((end_it || stopping_) && !terminated) {
          kill(pid, SIGTERM);
          terminated = now;
        }
        if (!killed && (killing_ || (terminated && now - *terminated >= kGrace))) {
          kill(pid, SIGKILL);
          killed = now;
        }
        if (killed && now - *killed >= kGrace) {
          // Not even a kill ends it: stop waiting, and never signal that
          // number again.
          pids_.erase(pid);
          ProcessOutcome outcome;
          outcome.kind = ProcessOutcome::Kind::kSignalled;
          outcome.code = SIGKILL;
          outcome.messages = errors.Text();
          return outcome;
        }
      }
      // Until the stop, wait on it too; after it, only the ticks count.
      pollfd fds[2] = {{errors.fd(), POLLIN, 0},
                       {terminated ? -1 : StopFd(), POLLIN, 0}};
      if (poll(fds, 2, tick_ms) > 0 && fds[0].revents != 0) {
        errors.Drain();
        continue;
      }
      tick_ms = std::min(tick_ms * 2, 50);
    }
  }

 private:
  std::mutex mutex_;
  std::set<pid_t> pids_;  // started, not yet reaped
  bool stopping_ = false;
  bool killing_ = false;
  int wake_[2];
};

// A child's standard output. While it waits for the output, what the child
// writes to its standard error is taken as well, so that neither pipe can
// fill up and stop the child.
class PipeSource : public ByteSource {
 public:
  PipeSource(int fd, const Children& children, ErrorCapture& errors)
      : fd_(fd), children_(children), errors_(errors) {}
  ~PipeSource() override { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // The output ends where the runner is stopped.
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    while (fd_ >= 0) {
      pollfd fds[3] = {{fd_, POLLIN, 0},
                       {children_.StopFd(), POLLIN, 0},
                       {errors_.fd(), POLLIN, 0}};
      const int ready = poll(fds, 3, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;  // read without waiting on the stop
      }
      if (fds[1].revents != 0) return 0;
      if (fds[2].revents != 0) errors_.Drain();
      if (fds[0].revents != 0) break;
    }
    if (fd_ < 0) return 0;
    return ReadFromFd(fd_, buffer, size, error);
  }

 private:
  int fd_;
  const Children& children_;
  ErrorCapture& errors_;
};

class RealRunningProcess : public RunningProcess {
 public:
  RealRunningProcess(std::shared_ptr<Children> children, pid_t pid,
                     int output_fd, int error_fd)
      : children_(std::move(children)),
        pid_(pid),
        errors_(error_fd),
        output_(output_fd, *children_, errors_) {}
  ~RealRunningProcess() override {
    if (pid_ > 0) {
      output_.Close();
      children_->Wait(pid_, /*end_it=*/true, errors_);
    }
  }
  ByteSource& Output() override { return output_; }
  void Kill() override {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }
  ProcessOutcome Wait() override {
    output_.Close();
    const ProcessOutcome outcome =
        children_->Wait(pid_, /*end_it=*/false, errors_);
    pid_ = -1;
    return outcome;
  }

 private:
  std::shared_ptr<Children> children_;
  pid_t pid_;
  ErrorCapture errors_;
  PipeSource output_;
};

using Clock = std::chrono::steady_clock;

// Waits for `pid` to end and reaps it.
ProcessOutcome Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return CouldNotStart(errno);
  }
  return OutcomeOf(status);
}

// The child's output is read only when collected; a child that writes more
// than the pipe holds waits until then.
class RealPendingOutput : public PendingOutput {
 public:
  RealPendingOutput(pid_t pid, int fd, std::size_t max_bytes,
                    Clock::time_point deadline)
      : pid_(pid), fd_(fd), max_bytes_(max_bytes), deadline_(deadline) {}
  explicit RealPendingOutput(ProcessOutcome could_not_start)
      : could_not_start_(std::move(could_not_start)) {}
  ~RealPendingOutput() override {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      Reap(pid_);
    }
  }

  CapturedOutput Collect() override {
    CapturedOutput captured;
    if (pid_ <= 0) {
      captured.outcome = could_not_start_;
      return captured;
    }
    ReadUntilEnd(captured);
    close(fd_);
    fd_ = -1;
    if (captured.timed_out || captured.too_long || !Exited(captured)) {
      if (!captured.too_long) captured.timed_out = true;
      kill(-pid_, SIGKILL);
      captured.outcome = Reap(pid_);
    }
    pid_ = -1;
    return captured;
  }

 private:
  int MillisecondsLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  void ReadUntilEnd(CapturedOutput& captured) {
    char buffer[16384];
    for (;;) {
      const int left = MillisecondsLeft();
      if (left == 0) {
        captured.timed_out = true;
        return;
      }
      pollfd ready{fd_, POLLIN, 0};
      const int n = poll(&ready, 1, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        captured.timed_out = n == 0;
        return;
      }
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return;  // the end, or nothing more to be had
      if (captured.output.size() + static_cast<std::size_t>(got) >
          max_bytes_) {
        captured.too_long = true;
        return;
      }
      captured.output.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Waits for the child to end by itself until the deadline.
  bool Exited(CapturedOutput& captured) {
    for (;;) {
      siginfo_t info{};
      // Seen but not yet reaped, so that its group can still be named.
      const int rc = waitid(P_PID, static_cast<id_t>(pid_), &info,
                            WEXITED | WNOHANG | WNOWAIT);
      if (rc == 0 && info.si_pid == pid_) {
        // Whatever it left running in its group goes with it.
        kill(-pid_, SIGKILL);
        captured.outcome = Reap(pid_);
        return true;
      }
      if (rc < 0 && errno != EINTR) return false;
      if (MillisecondsLeft() == 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::size_t max_bytes_ = 0;
  Clock::time_point deadline_{};
  ProcessOutcome could_not_start_;
};

class RealProcessRunner : public ProcessRunner {
 public:
  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path,
                           std::unique_ptr<ByteSource>* output) override {
    // Held until the new file is in place or gone: no signal leaves it
    // behind.
    HeldSignals held;
    std::string temp;
    int error = 0;
    const int fd =
        CreateTemporaryFile(FolderOf(output_path), counter_, &temp, &error);
    if (fd < 0) {
      ProcessOutcome outcome = CouldNotStart(error);
      outcome.error = "cannot create " + output_path + ": " + outcome.error;
      outcome.output_not_created = true;
      return outcome;
    }
    int errors[2];
    if (!MakePipe(errors, &error)) {
      unlink(temp.c_str());
      close(fd);
      return CouldNotStart(error);
    }
    const pid_t pid = children_->Spawn(program, args, fd, errors[1], &error);
    close(errors[1]);
    ErrorCapture capture(errors[0]);
    if (pid < 0) {
      unlink(temp.c_str());
      close(fd);
      return CouldNotStart(error);
    }
    const ProcessOutcome outcome =
        children_->Wait(pid, /*end_it=*/false, capture);
    // A folder in the way leaves the listing unsaved, but still read.
    if (rename(temp.c_str(), output_path.c_str()) != 0) unlink(temp.c_str());
    struct stat st;
    if (lseek(fd, 0, SEEK_SET) != 0 || fstat(fd, &st) != 0) {
      close(fd);
      return outcome;
    }
    *output = MakeFdSource(fd, st.st_size);
    return outcome;
  }

  std::unique_ptr<RunningProcess> Start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        ProcessOutcome* outcome) override {
    int error = 0;
    int output[2];
    int errors[2];
    if (!MakePipe(output, &error)) {
      *outcome = CouldNotStart(error);
      return nullptr;
    }
    if (!MakePipe(errors, &error)) {
      close(output[0]);
      close(output[1]);
      *outcome = CouldNotStart(error);
      return nullptr;
    }
    const pid_t pid = children_->Spawn(program, args, output[1], errors[1], &error);
    close(output[1]);
    close(errors[1]);
    if (pid < 0) {
      close(output[0]);
      close(errors[0]);
      *outcome = CouldNotStart(error);
      return nullptr;
    }
    return std::make_unique<RealRunningProcess>(children_, pid, output[0],
                                                errors[0]);
  }

  void Stop(bool at_once) override { children_->Stop(at_once); }

  std::unique_ptr<PendingOutput> StartCapture(
      const std::string& program, const std::vector<std::string>& args,
      std::size_t max_bytes, int max_ms) override {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(max_ms);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      return std::make_unique<RealPendingOutput>(CouldNotStart(errno));
    }
    int error = 0;
    const pid_t pid = SpawnChild(program, args, fds[1], -1, &error,
                                 Apart{/*discard_errors=*/true, /*own_group=*/true});
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return std::make_unique<RealPendingOutput>(CouldNotStart(error));
    }
    return std::make_unique<RealPendingOutput>(pid, fds[0], max_bytes,
                                               deadline);
  }

 private:
  std::shared_ptr<Children> children_ = std::make_shared<Children>();
  std::uint64_t counter_ = 0;
};

}  // namespace

std::unique_ptr<ProcessRunner> MakeRealProcessRunner() {
  return std::make_unique<RealProcessRunner>();
}

}  // namespace qv
