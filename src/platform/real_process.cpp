#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_read.h"
#include "platform/process.h"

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

ProcessOutcome WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return CouldNotStart(errno);
  }
  ProcessOutcome outcome;
  if (WIFSIGNALED(status)) {
    outcome.kind = ProcessOutcome::Kind::kSignalled;
    outcome.code = WTERMSIG(status);
  } else {
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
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

// Spawns `program` with `stdout_fd` as its standard output and an empty
// standard input. Returns the pid, or -1 with the error in `error`.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            int stdout_fd, int* error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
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
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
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

class PipeSource : public ByteSource {
 public:
  explicit PipeSource(int fd) : fd_(fd) {}
  ~PipeSource() override { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    if (fd_ < 0) return 0;
    return ReadFromFd(fd_, buffer, size, error);
  }

 private:
  int fd_;
};

class RealRunningProcess : public RunningProcess {
 public:
  RealRunningProcess(pid_t pid, int fd) : pid_(pid), output_(fd) {}
  ~RealRunningProcess() override {
    if (pid_ > 0) {
      output_.Close();
      kill(pid_, SIGTERM);
      WaitFor(pid_);
    }
  }
  ByteSource& Output() override { return output_; }
  ProcessOutcome Wait() override {
    output_.Close();
    const ProcessOutcome outcome = WaitFor(pid_);
    pid_ = -1;
    return outcome;
  }

 private:
  pid_t pid_;
  PipeSource output_;
};

class RealProcessRunner : public ProcessRunner {
 public:
  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path) override {
    const int fd = open(output_path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      ProcessOutcome outcome = CouldNotStart(errno);
      outcome.error = "cannot create " + output_path + ": " + outcome.error;
      outcome.output_not_created = true;
      return outcome;
    }
    int error = 0;
    const pid_t pid = Spawn(program, args, fd, &error);
    close(fd);
    if (pid < 0) return CouldNotStart(error);
    return WaitFor(pid);
  }

  std::unique_ptr<RunningProcess> Start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        ProcessOutcome* outcome) override {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      *outcome = CouldNotStart(errno);
      return nullptr;
    }
    int error = 0;
    const pid_t pid = Spawn(program, args, fds[1], &error);
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      *outcome = CouldNotStart(error);
      return nullptr;
    }
    return std::make_unique<RealRunningProcess>(pid, fds[0]);
  }
};

}  // namespace

std::unique_ptr<ProcessRunner> MakeRealProcessRunner() {
  return std::make_unique<RealProcessRunner>();
}

}  // namespace qv
