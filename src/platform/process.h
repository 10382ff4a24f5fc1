#pragma once
// Starting the emulator. The program is started directly, never through a
// command interpreter, so nothing in its path or arguments is interpreted.

#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace qv {

// How a child process ended.
struct ProcessOutcome {
  enum class Kind { kExited, kSignalled, kCouldNotStart };
  Kind kind = Kind::kExited;
  int code = 0;       // exit status, or the signal number
  std::string error;  // why it could not be started
  // RunToFile could not create its output file; the program was not started.
  bool output_not_created = false;
  bool Succeeded() const { return kind == Kind::kExited && code == 0; }
  // "exit status 6", "killed by signal 9", "could not be started: ..."
  std::string Describe() const;
};

// A child whose standard output is read as it comes.
class RunningProcess {
 public:
  virtual ~RunningProcess() = default;
  // The child's standard output. Stays valid until this object is destroyed.
  virtual ByteSource& Output() = 0;
  // Waits for the child to end (closing its output first, so a child that
  // is still writing ends) and reports how it ended.
  virtual ProcessOutcome Wait() = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs `program` with `args`, its standard output written to the file
  // `output_path` (created or truncated), its standard input empty, and waits
  // until it ends.
  virtual ProcessOutcome RunToFile(const std::string& program,
                                   const std::vector<std::string>& args,
                                   const std::string& output_path) = 0;
  // Starts `program` with `args`, its standard output to be read through the
  // returned object. Returns null and fills `outcome` when it cannot start.
  virtual std::unique_ptr<RunningProcess> Start(
      const std::string& program, const std::vector<std::string>& args,
      ProcessOutcome* outcome) = 0;
};

std::unique_ptr<ProcessRunner> MakeRealProcessRunner();

}  // namespace qv
