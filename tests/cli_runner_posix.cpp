/*
 * Starts, waits for and kills child processes for the tests on POSIX, and makes the folders, files
 * and environment they need. RunProgram builds one command line out of wrappers, prlimit, then
 * env, then timeout, then the program, spawns it with its streams sent to files, and turns the
 * wait status into a CliRun. ProgramAside spawns its program without wrappers and returns at once,
 * leaving the killing and reaping to KillOutright. The functions that take a process number also
 * work for processes that are not children of the test, as they signal or look in /proc and do not
 * wait on a child.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to each posix_spawn here, so that a child sees the test's environment as it is at that
// moment, with what CacheFolderForPrograms has set.
extern char** environ;

namespace qv::test {

CacheFolderForPrograms::CacheFolderForPrograms(const std::string& folder) {
  if (const char* before = std::getenv("XDG_CACHE_HOME")) {
    was_set_ = true;
    // Copied before setenv below, which may make the pointer from getenv invalid.
    before_ = before;
  }
  setenv("XDG_CACHE_HOME", folder.c_str(), 1);
}

CacheFolderForPrograms::~CacheFolderForPrograms() {
  // `was_set_` tells a variable that was set but empty from one that was not set at all. Objects
  // that overlap must end in reverse order, or an older value comes back too late.
  if (was_set_) {
    setenv("XDG_CACHE_HOME", before_.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

std::string CliPath() { return std::string(QV_BIN_DIR) + "/quorvane-ini"; }

std::string WindowProgramPath() {
  return std::string(QV_BIN_DIR) + "/quorvane-tool";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WriteScript(const std::string& path, const std::string& text) {
  WriteFile(path, text);
  chmod(path.c_str(), 0755);
}

TempFolder::TempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
  // The name is written over the X's in place; `pattern` is the real path from here on.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Give back write access first, in case a test took it away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

CliRun RunCli(const std::vector<std::string>& args, int timeout_seconds,
              const CliPlace& place) {
  return RunProgram(CliPath(), args, timeout_seconds, place);
}

CliRun RunProgram(const std::string& program,
                  const std::vector<std::string>& args, int timeout_seconds,
                  const CliPlace& place) {
  TempFolder capture;
  const std::string out_path = capture / "out";
  const std::string err_path = capture / "err";
  std::vector<std::string> full;
  // Each wrapper sets something up and then runs the words after it, so the order counts. With 16
  // open files and the variable A=1 the line reads: prlimit --nofile=16:16 -- env A=1 timeout -s
  // KILL 60 program.
  if (place.memory_limit != 0 || place.open_files_limit != 0) {
    full = {"/usr/bin/prlimit"};
    if (place.memory_limit != 0) {
      full.push_back("--as=" + std::to_string(place.memory_limit));
    }
    if (place.open_files_limit != 0) {
      const std::string limit = std::to_string(place.open_files_limit);
      // Soft and hard limit alike, so that the program cannot raise its soft limit again.
      full.push_back("--nofile=" + limit + ":" + limit);
    }
    full.push_back("--");
  }
  if (!place.environment.empty()) {
    full.push_back("/usr/bin/env");
    // env takes the leading words that hold a "=" as variables and the first one without as the
    // command; the rest of the environment stays as it is.
    full.insert(full.end(), place.environment.begin(), place.environment.end());
  }
  for (std::string word :
       {std::string("/usr/bin/timeout"), std::string("-s"), std::string("KILL"),
        std::to_string(timeout_seconds), program}) {
    full.push_back(std::move(word));
  }
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Points into the strings of `full`, which must stay unchanged until after the spawn.
  for (std::string& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A pipe whose reading end is gone before the program starts.
  int closed_pipe[2] = {-1, -1};
  if (place.closed_pipe_for_stdout || place.closed_pipe_for_stderr) {
    // O_CLOEXEC keeps the pipe's own descriptors out of the program; the copies that dup2 makes at
    // 1 or 2 do not carry the flag and stay open.
    if (pipe2(closed_pipe, O_CLOEXEC) != 0) return CliRun{};
    close(closed_pipe[0]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (place.closed_pipe_for_stdout) {
    posix_spawn_file_actions_adddup2(&actions, closed_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1,
                                     place.stdout_path.empty()
                                         ? out_path.c_str()
                                         : place.stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (place.closed_pipe_for_stderr) {
    posix_spawn_file_actions_adddup2(&actions, closed_pipe[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // Added last, so that the files above are opened from the test's own folder even when
  // `stdout_path` is relative.
  if (!place.folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, place.folder.c_str());
  }
  pid_t pid = -1;
  const int rc =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy by now; without this the test would keep one more descriptor open
  // after each such run.
  if (closed_pipe[1] >= 0) close(closed_pipe[1]);
  CliRun run;
  if (rc != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
    // timeout(1) reports a child it had to kill as 128 + the signal.
    if (run.exit_code == 128 + 9) {
      // A program that itself exits with 137 is reported as killed, too.
      run.exit_code = -1;
      run.signal = 9;
    }
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  // Read before `capture` goes out of scope and takes the files with it. When standard output went
  // elsewhere, there is no such file and `out` is "".
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

ProgramAside::ProgramAside(const std::string& program,
                           const std::vector<std::string>& args)
    : process_(-1) {
  std::vector<std::string> words = args;
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // No timeout(1) in between: the pid is the program's own, so SIGKILL hits the program and not a
  // wrapper. posix_spawn does not search PATH, so `program` must be a path.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) ==
      0) {
    process_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ProgramAside::~ProgramAside() { KillOutright(); }

// Stays true when the program has ended by itself, until KillOutright has reaped it.
bool ProgramAside::started() const { return process_ > 0; }

void ProgramAside::KillOutright() {
  if (process_ <= 0) return;
  const auto pid = static_cast<pid_t>(process_);
  // Until the waitpid below, an ended child remains as a zombie and keeps its number, so the
  // signal cannot reach another process.
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The number may now be given to another process; forgetting it makes a second call, such as the
  // destructor's, do nothing.
  process_ = -1;
}

namespace {

// True while the process numbered `pid` runs: a zombie has ended.
bool Running(long pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The name stands in brackets and may itself hold spaces and brackets, so the last ')' counts.
  // In "42 (a) b) Z 1" that is at 8, and the state letter at 10 is Z: ended. With no such process
  // the text is "" and the answer is false.
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() &&
         stat[name_end + 2] != 'Z' && stat[name_end + 2] != 'X';
}

}  // namespace

bool WaitUntilEnded(long pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (Running(pid)) {
    // Looked at after the process, so even a limit of 0 checks once. With 25 ms the checks fall at
    // about 0, 10, 20 and 30 ms, and the last one gives up.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void KillOutright(long pid) {
  // To kill(), 0 means the caller's whole process group and -1 every process it may signal, so
  // such numbers must not get through. This does not wait; WaitUntilEnded does.
  if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
}

EndedProcess::EndedProcess() {
  const pid_t pid = fork();
  // _exit and not exit: the child must not run the test's exit handlers or write out its copy of
  // buffered output.
  if (pid == 0) _exit(0);
  if (pid > 0) {
    // Reaped here, so that not even a zombie is left under that number.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = pid;
}

EndedProcess::~EndedProcess() = default;

long ThisProcess() { return static_cast<long>(getpid()); }

}  // namespace qv::test
