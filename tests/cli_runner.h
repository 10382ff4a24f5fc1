#pragma once
// Runs the built quorvane-ini in a child process for end-to-end tests.

#include <cstddef>
#include <string>
#include <vector>

namespace qv::testing {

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
struct CliPlace {
  std::string folder;
  std::string stdout_path;
  std::size_t memory_limit = 0;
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

// Writes `text` to `path` and makes it executable: a fixture emulator.
void WriteScript(const std::string& path, const std::string& text);

// Reads a whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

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

}  // namespace qv::testing
