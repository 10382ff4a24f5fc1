#pragma once
// Runs the built quorvane-ini in a child process for end-to-end tests.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct CliRun {
  int exit_code = -1;  // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it, else 0
  std::string out;
  std::string err;
};

// Full path of the built quorvane-ini.
std::string CliPath();

// Where quorvane-ini runs: its working folder ("": the test's own) and
// where its standard output goes ("": into CliRun::out).
// A `memory_limit` other than 0 caps its address space at that many bytes,
// so that an allocation beyond it fails.
// An `open_files_limit` other than 0 lets it have at most that many files
// open at once (POSIX only). `closed_pipe_for_stdout` and
// `closed_pipe_for_stderr` make that stream a pipe that no one reads any
// more, its reading end closed before the start (POSIX only).
// `environment` sets variables for it (POSIX only).
struct CliPlace {
  std::string folder;
  // Variables set for the program, each "NAME=value" (POSIX only).
  std::vector<std::string> environment;
  std::string stdout_path;
  std::size_t memory_limit = 0;
  std::size_t open_files_limit = 0;
  bool closed_pipe_for_stdout = false;
  bool closed_pipe_for_stderr = false;
};

// Full path of the built quorvane-tool (the window), when it is built.
std::string WindowProgramPath();

// Runs quorvane-ini with `args` (no shell involved), standard input empty, and
// a time limit after which the child is killed (the run then reports the
// signal).
CliRun RunCli(const std::vector<std::string>& args, int timeout_seconds = 60,
              const CliPlace& place = {});

// The same for any program.
CliRun RunProgram(const std::string& program,
                  const std::vector<std::string>& args,
                  int timeout_seconds = 60, const CliPlace& place = {});

// A program started beside the test, which goes on meanwhile: its standard
// input empty, its output and errors thrown away.
class ProgramAside {
 public:
  ProgramAside(const std::string& program,
               const std::vector<std::string>& args);
  // Ends it outright if it still runs, and waits for it.
  ~ProgramAside();
  ProgramAside(const ProgramAside&) = delete;
  ProgramAside& operator=(const ProgramAside&) = delete;

  bool started() const;
  // Ends it outright, as nothing it does can stop (SIGKILL on POSIX,
  // TerminateProcess on Windows), and waits until it has ended.
  void KillOutright();

 private:
  std::intptr_t process_;  // the pid on POSIX, the process handle on Windows
};

// A process that has ended, whose number no other process takes while this
// object lives: on Windows the ended process is held; on POSIX it is
// reaped, and a number comes back only once the system has gone through
// all the others.
class EndedProcess {
 public:
  EndedProcess();
  ~EndedProcess();
  EndedProcess(const EndedProcess&) = delete;
  EndedProcess& operator=(const EndedProcess&) = delete;
  long pid() const { return pid_; }

 private:
  long pid_ = 0;
  std::intptr_t held_ = 0;  // the process handle on Windows
};

// The number of the test's own process.
long ThisProcess();

// Waits until the process numbered `pid` has ended (a zombie has), for at
// most `limit`. True once it has, or when there is no such process.
bool WaitUntilEnded(long pid, std::chrono::milliseconds limit);

// Ends the process numbered `pid` outright, if it still runs.
void KillOutright(long pid);

// Writes `text` to `path` and makes it executable: a fixture emulator.
void WriteScript(const std::string& path, const std::string& text);

// Reads a whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// While it lives, the programs the tests start take `folder` for the
// user's cache folder (XDG_CACHE_HOME on POSIX, LOCALAPPDATA on Windows);
// what was set before comes back after.
class CacheFolderForPrograms {
 public:
  explicit CacheFolderForPrograms(const std::string& folder);
  ~CacheFolderForPrograms();
  CacheFolderForPrograms(const CacheFolderForPrograms&) = delete;
  CacheFolderForPrograms& operator=(const CacheFolderForPrograms&) = delete;

 private:
  bool was_set_ = false;
  std::string before_;
};

// A fresh folder under the system's temporary folder, removed with its
// contents on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

}  // namespace qv::test
