/*
 * Runs a program as a child of the test and hands back its exit code, signal and output. RunCli
 * goes through RunProgram, which wraps the program in timeout(1), and in prlimit(1) for a memory
 * cap, sends its streams to files in a TempFolder, waits, and reads the files before that folder
 * is removed. Since the output goes to files and not to pipes, the child cannot block on a full
 * pipe while the test only waits.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qv::testing {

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
  // mkdtemp writes the chosen name over the X's in place, so `pattern` must be writable and holds
  // the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // Errors end up here unread, since an exception must not leave a destructor.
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
  if (place.memory_limit != 0) {
    // prlimit sets the limit on itself and then becomes the command after "--", so timeout and the
    // program both inherit it.
    full = {"/usr/bin/prlimit", "--as=" + std::to_string(place.memory_limit),
            "--"};
  }
  for (std::string word : {std::string("/usr/bin/timeout"), std::string("-s"),
                           std::string("KILL"), std::to_string(timeout_seconds),
                           program}) {
    full.push_back(std::move(word));
  }
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `full`, which must not grow or change until the spawn
  // is done.
  for (std::string& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(
      &actions, 1,
      place.stdout_path.empty() ? out_path.c_str() : place.stdout_path.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so a relative `stdout_path` is opened from the
  // test's folder, before this change.
  if (!place.folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, place.folder.c_str());
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                             environ);
  posix_spawn_file_actions_destroy(&actions);
  CliRun run;
  if (rc != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
    // timeout(1) reports a child it had to kill as 128 + the signal.
    if (run.exit_code == 128 + 9) {
      run.exit_code = -1;
      run.signal = 9;
    }
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  // With a `stdout_path` given, nothing was written at out_path, and this gives "".
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

}  // namespace qv::testing
