#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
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
#include <string>
#include <thread>

#include "platform/capture.h"
#include "platform/file_source.h"
#include "platform/group_commit.h"
#include "platform/process.h"
#include "platform/process_end.h"

extern char** environ;

namespace qv {

std::string ExitCodeText(int code) { return std::to_string(code); }

std::string ForcedEndText(int code) {
  return "killed by signal " + std::to_string(code) + " (" + strsignal(code) +
         ")";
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

// What a process's output pipe may hold (the most a process may ask for
// without privileges, unless the system says otherwise).
constexpr int kOutputPipeBytes = 1 << 20;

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
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// How a child is set apart: its error output thrown away, and a process
// group of its own, so that it can be ended with everything it started.
struct Apart {
  bool discard_errors = false;
  bool own_group = false;
};

// What a new child does between fork and exec. Only calls that are safe
// after a fork in a program with threads: everything it needs is made
// before the fork. Returns only on a failure, with the error number.
int BecomeChild(const char* path, char* const* argv, int stdout_fd,
                int stderr_fd, Apart apart, pid_t parent) {
  // It ends when the thread that started it ends, the program killed
  // outright included: nothing is left running when the program is gone.
  // A parent already gone before this took effect is not waited for.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return errno;
  if (getppid() != parent) _exit(127);
  if (apart.own_group && setpgid(0, 0) != 0) return errno;
  // Every signal starts at its default where the program catches it, and
  // SIGPIPE, which the program ignores, too: a write to a closed pipe ends
  // the child as it would on its own. Other signals the program was started
  // with ignored (as under nohup) stay so. All of them are blocked until
  // the mask is emptied, so no handler of the program's runs here.
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0) continue;
    const bool caught =
        (current.sa_flags & SA_SIGINFO) != 0 ||
        (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    if (caught || signal == SIGPIPE) {
      struct sigaction fresh {};
      fresh.sa_handler = SIG_DFL;
      sigemptyset(&fresh.sa_mask);
      if (sigaction(signal, &fresh, nullptr) != 0) return errno;
    }
  }
  // The descriptors to hand on move above the standard three first, so that
  // placing one cannot overwrite another (a program started with its own
  // standard output closed gets a pipe there).
  const int out = fcntl(stdout_fd, F_DUPFD_CLOEXEC, 3);
  if (out < 0) return errno;
  int err = -1;
  if (apart.discard_errors) {
    err = open("/dev/null", O_WRONLY | O_CLOEXEC);
  } else {
    err = fcntl(stderr_fd, F_DUPFD_CLOEXEC, 3);
  }
  if (err < 0) return errno;
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // dup2 onto itself would keep close-on-exec: a descriptor already in its
  // place loses the flag instead.
  const int places[3][2] = {
      {in, STDIN_FILENO}, {out, STDOUT_FILENO}, {err, STDERR_FILENO}};
  for (const auto& [from, to] : places) {
    if (from == to) {
      if (fcntl(to, F_SETFD, 0) != 0) return errno;
    } else if (dup2(from, to) != to) {
      return errno;
    }
  }
  // The child starts with no signal blocked, whatever this thread blocks, so
  // that Ctrl-C and a termination request reach the emulator too.
  sigset_t none;
  sigemptyset(&none);
  if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) return errno;
  execve(path, argv, environ);
  return errno;
}

// Starts `program` with `stdout_fd` as its standard output, `stderr_fd` as
// its standard error (unless `apart` throws its errors away) and an empty
// standard input. Returns the pid once the program runs, or -1 with the
// error in `error`.
//
// On Linux the child is killed when the thread that started it ends (the
// parent death signal), so the emulator never outlives the program, also
// when the program is killed outright; the runner's callers start children
// from a thread that outlives them (the run's own).
pid_t SpawnChild(const std::string& program,
                 const std::vector<std::string>& args, int stdout_fd,
                 int stderr_fd, int* error, Apart apart = {}) {
  // A path without a separator still names a file here, never a program
  // looked up on the search path.
  std::string path = program;
  if (path.find('/') == std::string::npos) path = "./" + path;
  std::vector<char*> argv = Argv(program, args);
  // The child's failure before or at exec comes back through this pipe;
  // exec closes it, and its end tells that the program runs.
  int report[2];
  if (!MakePipe(report, error)) return -1;
  const pid_t parent = getpid();
  // No signal handler of the program's may run in the child before exec.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    int failure = BecomeChild(path.c_str(), argv.data(), stdout_fd, stderr_fd,
                              apart, parent);
    while (write(report[1], &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    *error = fork_error;
    return -1;
  }
  int failure = 0;
  ssize_t n;
  while ((n = read(report[0], &failure, sizeof failure)) < 0 &&
         errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof failure)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    *error = failure;
    return -1;
  }
  return pid;
}

// A child's standard output copied into a file of ours as it comes: the
// child never holds the file itself, so once this program is gone, killed
// outright included, its next write meets a pipe that no one reads and ends
// it, and whatever it started that writes there too.
class OutputCopy {
 public:
  // `pipe`, the reading end, is closed with this; `file` stays open.
  OutputCopy(int pipe, int file) : pipe_(pipe), file_(file) {
    if (pipe_ >= 0) fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) | O_NONBLOCK);
  }
  ~OutputCopy() { Close(); }
  OutputCopy(const OutputCopy&) = delete;
  OutputCopy& operator=(const OutputCopy&) = delete;

  // The descriptor to wait on; -1 once the output has ended, or the copy
  // has failed.
  int fd() const { return pipe_; }
  // Why the file could not be written; "" while it could.
  const std::string& error() const { return error_; }

  // Copies what is waiting, up to `limit` bytes, without waiting for more:
  // a child that writes faster than this copies does not hold its caller.
  void Drain(std::size_t limit = 8 * kChunk) {
    for (std::size_t done = 0; pipe_ >= 0 && done < limit;) {
      const std::size_t most = std::min(kChunk, limit - done);
      if (splice_) {
        // Straight from the pipe into the file, where the system can.
        const ssize_t n = splice(pipe_, nullptr, file_, nullptr, most,
                                 SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
          continue;
        }
        if (n == 0) return Close();
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return;
        if (errno == EINVAL || errno == ENOSYS) {
          splice_ = false;
          continue;
        }
        return Fail(errno);
      }
      char buffer[1 << 16];
      const ssize_t n = read(pipe_, buffer, std::min(sizeof buffer, most));
      if (n == 0) return Close();
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return;
        return Fail(errno);
      }
      for (ssize_t at = 0; at < n;) {
        const ssize_t put =
            write(file_, buffer + at, static_cast<std::size_t>(n - at));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return Fail(errno);
        at += put;
      }
      done += static_cast<std::size_t>(n);
    }
  }

  // Once the child has ended: copies what is waiting now, and lets go of
  // the pipe, so that whatever still writes into it meets a pipe that no
  // one reads.
  void Finish() {
    int waiting = 0;
    if (pipe_ >= 0 && ioctl(pipe_, FIONREAD, &waiting) == 0 && waiting > 0) {
      Drain(static_cast<std::size_t>(waiting));
    }
    Close();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;

  void Close() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }
  // The child's next write ends it.
  void Fail(int error) {
    error_ = std::strerror(error);
    Close();
  }

  int pipe_;
  const int file_;
  bool splice_ = true;
  std::string error_;
};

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

  // Spawns a child that leads a process group of its own, unless the
  // runner has been stopped: a program that starts the emulator in turn (a
  // wrapper script) is ended with all it started.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              int stdout_fd, int stderr_fd, int* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      *error = ECANCELED;
      return -1;
    }
    const pid_t pid =
        SpawnChild(program, args, stdout_fd, stderr_fd, error,
                   Apart{/*discard_errors=*/false, /*own_group=*/true});
    if (pid > 0) pids_.insert(pid);
    return pid;
  }

  // Ends the group that `pid` leads at once, while `pid` is not yet reaped
  // (so that its number names no other group).
  void KillGroup(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pids_.count(pid) != 0) kill(-pid, SIGKILL);
  }

  // Spawns a child that leads a process group of its own, its standard
  // error discarded, unless the runner has been stopped.
  pid_t SpawnGroup(const std::string& program,
                   const std::vector<std::string>& args, int stdout_fd,
                   int* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      *error = ECANCELED;
      return -1;
    }
    const pid_t pid =
        SpawnChild(program, args, stdout_fd, -1, error,
                   Apart{/*discard_errors=*/true, /*own_group=*/true});
    if (pid > 0) groups_.insert(pid);
    return pid;
  }

  // Ends what is left of the group that `pid` leads and reaps `pid`, which
  // must have ended or been killed. The group leaves the runner's care
  // first, so that no stop can signal a number used again.
  ProcessOutcome ReapGroup(pid_t pid) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      kill(-pid, SIGKILL);
      groups_.erase(pid);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return CouldNotStart(errno);
    }
    return OutcomeOf(status);
  }

  void Stop(bool at_once) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A question on the side is of no use to a stopped run: it ends at once,
    // with all it started.
    for (const pid_t group : groups_) kill(-group, SIGKILL);
    if (!stopping_) {
      stopping_ = true;
      const char byte = 0;
      if (wake_[1] >= 0 && write(wake_[1], &byte, 1) < 0) {
        // The pipe is full: it is readable already.
      }
    }
    killing_ = killing_ || at_once;
    for (const pid_t pid : pids_) kill(-pid, killing_ ? SIGKILL : SIGTERM);
  }

  // Readable once the runner is stopped.
  int StopFd() const { return wake_[0]; }

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  }

  // Waits for `pid` to end and reaps it, and with it ends what is left of
  // its group. Once the runner is stopped, or at once with `end_it`, the
  // group is asked to terminate, killed after the grace, and given up after
  // another. Meanwhile what the child writes to its standard error is kept
  // in `errors` (a child blocked on a full pipe would never end), and with
  // `copy`, its standard output copied into a file; a program that leaves
  // its standard error to a child of its own does not hold the wait up. A
  // copy that fails ends the group at once.
  ProcessOutcome Wait(pid_t pid, bool end_it, ErrorCapture& errors,
                      OutputCopy* copy = nullptr) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> terminated;
    std::optional<Clock::time_point> killed;
    int tick_ms = 1;
    ProcessOutcome outcome;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Seen but not yet reaped, so that its group can still be named.
        siginfo_t info{};
        const int seen = waitid(P_PID, static_cast<id_t>(pid), &info,
                                WEXITED | WNOHANG | WNOWAIT);
        if (seen != 0 && errno != EINTR) {
          const int saved = errno;
          pids_.erase(pid);
          return CouldNotStart(saved);
        }
        if (seen == 0 && info.si_pid == pid) {
          // What it started and left running goes with it.
          kill(-pid, SIGKILL);
          int status = 0;
          while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
          }
          pids_.erase(pid);
          outcome = OutcomeOf(status);
          break;
        }
        const auto now = Clock::now();
        if ((end_it || stopping_) && !terminated) {
          kill(-pid, SIGTERM);
          terminated = now;
        }
        const bool copy_failed = copy && !copy->error().empty();
        if (!killed && (killing_ || copy_failed ||
                        (terminated && now - *terminated >= kGrace))) {
          kill(-pid, SIGKILL);
          killed = now;
        }
        if (killed && now - *killed >= kGrace) {
          // Not even a kill ends it: stop waiting, and never signal that
          // number again.
          pids_.erase(pid);
          outcome.kind = ProcessOutcome::Kind::kSignalled;
          outcome.code = SIGKILL;
          break;
        }
      }
      // Until the stop, wait on it too; after it, only the ticks count.
      pollfd fds[3] = {{errors.fd(), POLLIN, 0},
                       {terminated ? -1 : StopFd(), POLLIN, 0},
                       {copy ? copy->fd() : -1, POLLIN, 0}};
      if (poll(fds, 3, tick_ms) > 0 &&
          (fds[0].revents != 0 || fds[2].revents != 0)) {
        if (fds[0].revents != 0) errors.Drain();
        if (fds[2].revents != 0) copy->Drain();
        continue;
      }
      tick_ms = std::min(tick_ms * 2, 50);
    }
    // All it wrote before it ended is waiting in the pipes.
    errors.Drain();
    outcome.messages = errors.Text();
    if (copy) {
      copy->Finish();
      outcome.output_error = copy->error();
    }
    return outcome;
  }

 private:
  std::mutex mutex_;
  std::set<pid_t> pids_;    // started, not yet reaped
  std::set<pid_t> groups_;  // leaders of groups of their own, not yet reaped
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
    return ReadFromFile(fd_, buffer, size, error);
  }

 private:
  int fd_;
  const Children& children_;
  ErrorCapture& errors_;
};

class PosixRunningProcess : public RunningProcess {
 public:
  PosixRunningProcess(std::shared_ptr<Children> children, pid_t pid,
                      int output_fd, int error_fd)
      : children_(std::move(children)),
        pid_(pid),
        errors_(error_fd),
        output_(output_fd, *children_, errors_) {}
  ~PosixRunningProcess() override {
    if (pid_ > 0) {
      output_.Close();
      children_->Wait(pid_, /*end_it=*/true, errors_);
    }
  }
  ByteSource& Output() override { return output_; }
  void Kill() override {
    if (pid_ > 0) children_->KillGroup(pid_);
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

// A child asked something on the side. It leads a process group of its
// own, so that whatever it starts ends with it; the runner's stop kills the
// group at once.
class PosixCaptureChild : public CaptureChild {
 public:
  PosixCaptureChild(std::shared_ptr<Children> children, pid_t pid, int fd)
      : children_(std::move(children)), pid_(pid), fd_(fd) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~PosixCaptureChild() override {
    if (pid_ > 0) End();
    CloseOutput();
  }

  Got Read(char* buffer, std::size_t size, int wait_ms,
           std::size_t* n) override {
    for (;;) {
      if (fd_ < 0) return Got::kEnd;
      const ssize_t got = read(fd_, buffer, size);
      if (got > 0) {
        *n = static_cast<std::size_t>(got);
        return Got::kData;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        CloseOutput();
        return Got::kEnd;
      }
      if (wait_ms <= 0) return Got::kNothingYet;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, wait_ms) == 0) return Got::kNothingYet;
      wait_ms = 0;
    }
  }

  bool Ended(ProcessOutcome* outcome) override {
    if (pid_ <= 0) return true;
    siginfo_t info{};
    // Seen but not yet reaped, so that its group can still be named.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info,
               WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != pid_) {
      return false;
    }
    *outcome = children_->ReapGroup(pid_);
    pid_ = -1;
    return true;
  }

  ProcessOutcome End() override {
    if (pid_ <= 0) return {};
    kill(-pid_, SIGKILL);
    const ProcessOutcome outcome = children_->ReapGroup(pid_);
    pid_ = -1;
    return outcome;
  }

 private:
  void CloseOutput() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::shared_ptr<Children> children_;
  pid_t pid_;
  int fd_;
};

class PosixProcessRunner : public SystemRunner {
 public:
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
    // A listing runs to hundreds of megabytes: a roomier pipe lets the
    // program write on while the reader is busy, instead of waiting each
    // time 64 KB are waiting. The system's own size stays where it refuses.
    (void)fcntl(output[0], F_SETPIPE_SZ, kOutputPipeBytes);
    if (!MakePipe(errors, &error)) {
      close(output[0]);
      close(output[1]);
      *outcome = CouldNotStart(error);
      return nullptr;
    }
    const pid_t pid =
        children_->Spawn(program, args, output[1], errors[1], &error);
    close(output[1]);
    close(errors[1]);
    if (pid < 0) {
      close(output[0]);
      close(errors[0]);
      *outcome = CouldNotStart(error);
      return nullptr;
    }
    return std::make_unique<PosixRunningProcess>(children_, pid, output[0],
                                                 errors[0]);
  }

  void Stop(bool at_once) override { children_->Stop(at_once); }

  std::unique_ptr<PendingOutput> StartCapture(
      const std::string& program, const std::vector<std::string>& args,
      std::size_t max_bytes, int max_ms) override {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      return std::make_unique<NotStarted>(CouldNotStart(errno));
    }
    int error = 0;
    const pid_t pid = children_->SpawnGroup(program, args, fds[1], &error);
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return std::make_unique<NotStarted>(CouldNotStart(error));
    }
    std::shared_ptr<Children> children = children_;
    return CollectInBackground(
        std::make_unique<PosixCaptureChild>(children_, pid, fds[0]), max_bytes,
        max_ms, [children] { return children->Stopping(); });
  }

 protected:
  ProcessOutcome RunWritingTo(const std::string& program,
                              const std::vector<std::string>& args,
                              NativeFile file) override {
    // The program writes into a pipe, which is copied into the file.
    int error = 0;
    int output[2];
    if (!MakePipe(output, &error)) return CouldNotStart(error);
    (void)fcntl(output[0], F_SETPIPE_SZ, kOutputPipeBytes);
    OutputCopy copy(output[0], static_cast<int>(file));
    int errors[2];
    if (!MakePipe(errors, &error)) {
      close(output[1]);
      return CouldNotStart(error);
    }
    const pid_t pid =
        children_->Spawn(program, args, output[1], errors[1], &error);
    close(output[1]);
    close(errors[1]);
    ErrorCapture capture(errors[0]);
    if (pid < 0) {
      return CouldNotStart(error);
    }
    return children_->Wait(pid, /*end_it=*/false, capture, &copy);
  }

 private:
  std::shared_ptr<Children> children_ = std::make_shared<Children>();
};

}  // namespace

std::unique_ptr<ProcessRunner> MakeRealProcessRunner() {
  return std::make_unique<PosixProcessRunner>();
}

}  // namespace qv
