#pragma once
// Starting the emulator. The program is started directly, never through a
// command interpreter, so nothing in its path or arguments is interpreted.
// Its standard error is kept, not passed through: the emulator's messages
// reach the user only where they explain an outcome.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/child_messages.h"
#include "platform/native_file.h"

namespace qv {

class CommitSteps;

// How a child process ended.
struct ProcessOutcome {
  enum class Kind {
    kExited,
    // Ended from outside: by a signal on POSIX; on Windows, which has no
    // signals, by the runner itself (a kill, a stop, a time limit).
    kSignalled,
    kCouldNotStart,
  };
  Kind kind = Kind::kExited;
  int code = 0;       // exit status, or the signal number on POSIX
  std::string error;  // why it could not be started
  // RunToFile could not create its output file; the program was not started.
  bool output_not_created = false;
  // The end of what the program wrote to its standard error (at most
  // kChildMessagesKept bytes).
  std::string messages;
  // RunToFile could not write the program's output into its file, and
  // ended the program: why ("No space left on device"). Never a success.
  std::string output_error;
  bool Succeeded() const {
    return kind == Kind::kExited && code == 0 && output_error.empty();
  }
  // "exit status 6", "could not be started: ...", and for the ends that
  // only one system has: "killed by signal 9 (Killed)" (POSIX), "exit
  // status 0xC000013A (ended by Ctrl-C)" and "a forced termination"
  // (Windows); with an output that could not be written, " (its output
  // could not be written: No space left on device)" after it.
  std::string Describe() const;
};

// A child whose standard output is read as it comes.
class RunningProcess {
 public:
  // Ends a child not yet waited for: it is asked to terminate and killed
  // when it has not ended after a short grace.
  virtual ~RunningProcess() = default;
  // The child's standard output. Stays valid until this object is destroyed.
  virtual ByteSource& Output() = 0;
  // Waits for the child to end (closing its output first, so a child that
  // is still writing ends) and reports how it ended.
  virtual ProcessOutcome Wait() = 0;
  // Ends the child at once, so that its output comes to an end. May be
  // called from any thread, until Wait is called. A runner that cannot do
  // that leaves the child to end by itself.
  virtual void Kill() {}
};

// What a child wrote to its standard output, collected within limits.
struct CapturedOutput {
  ProcessOutcome outcome;  // how it ended; killed when cut short
  std::string output;      // at most the size limit
  bool timed_out = false;  // still busy at the time limit, and killed
  bool too_long = false;   // wrote more than the size limit, and killed
  bool stopped = false;    // ended because its runner was stopped
};

// A child whose output is collected whole while the caller does other work.
class PendingOutput {
 public:
  // Kills and reaps a child that is still running.
  virtual ~PendingOutput() = default;
  // Waits for the child's output and its end, but never past the time limit
  // counted from its start: its output is read as it comes from then on,
  // whatever the caller does meanwhile. Call at most once.
  virtual CapturedOutput Collect() = 0;
};

// The output of a program that could not be started.
class NotStarted : public PendingOutput {
 public:
  NotStarted() {
    outcome_.kind = ProcessOutcome::Kind::kCouldNotStart;
    outcome_.error = "not available here";
  }
  explicit NotStarted(ProcessOutcome why) : outcome_(std::move(why)) {}
  CapturedOutput Collect() override {
    CapturedOutput captured;
    captured.outcome = outcome_;
    return captured;
  }

 private:
  ProcessOutcome outcome_;
};

// Every child a real runner starts ends with the program, also when the
// program is killed outright: on Linux the system kills a child when the
// thread that started it ends (so a caller starts children from a thread
// that outlives them, as the run's own does), and what the child starts in
// turn ends at its next write into the output that no one reads any more;
// on Windows each child is in a job of its own, with all it starts, that
// the system ends with the program. A child leads a process group of its
// own (POSIX) or a job (Windows): a stop, a kill and its own end end all
// that it started with it. On POSIX a child starts with
// no signal blocked, no handler of the program's, and SIGPIPE at its default
// (the command line ignores it); a signal the program was started with
// ignored (as under nohup) stays ignored.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs `program` with `args`, its standard input empty, and waits until it
  // ends. Its standard output goes to a new file in the folder of
  // `output_path`, which then takes the place of `output_path`: whatever was
  // there (a file, a link, a FIFO) is replaced, never followed or opened.
  // On POSIX the program writes into a pipe that the runner copies into
  // the file, so that neither it nor anything it starts outlives the
  // program by more than its next write.
  // A program that ended badly and wrote nothing leaves whatever is there as
  // it is: its refusal is no output.
  // `output`, when the runner can hand it over, receives the file the program
  // wrote, to be read from its start; else it stays empty.
  virtual ProcessOutcome RunToFile(const std::string& program,
                                   const std::vector<std::string>& args,
                                   const std::string& output_path,
                                   std::unique_ptr<ByteSource>* output) = 0;
  // Starts `program` with `args`, its standard output to be read through the
  // returned object. Returns null and fills `outcome` when it cannot start.
  virtual std::unique_ptr<RunningProcess> Start(
      const std::string& program, const std::vector<std::string>& args,
      ProcessOutcome* outcome) = 0;
  // Ends the children of this runner, from any thread: each is asked to
  // terminate and is killed when it has not ended after a short grace (at
  // once with `at_once`); reading a child's output and waiting for it stop
  // there, and no further child is started.
  virtual void Stop(bool at_once) = 0;
  // Starts `program` with `args`, its standard input empty and its error
  // output discarded, to collect at most `max_bytes` of its standard output
  // within `max_ms` milliseconds. The program's exit decides: what it
  // started and left running is ended with it, and does not hold the answer
  // up. A stop of the runner ends it at once, with all it started. Never
  // null: a program that cannot start reports that from Collect.
  // A runner that cannot do that reports the program as not started.
  virtual std::unique_ptr<PendingOutput> StartCapture(
      const std::string& /*program*/, const std::vector<std::string>& /*args*/,
      std::size_t /*max_bytes*/, int /*max_ms*/) {
    return std::make_unique<NotStarted>();
  }
};

std::unique_ptr<ProcessRunner> MakeRealProcessRunner();

// The system's runner (process_posix.cpp, process_win32.cpp): RunToFile
// writes the program's output to a temporary file of the disk's
// (CommitSteps::PrepareOutput), which takes its name as the disk's own
// files do (process.cpp).
class SystemRunner : public ProcessRunner {
 public:
  SystemRunner();
  ~SystemRunner() override;
  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path,
                           std::unique_ptr<ByteSource>* output) override;

 protected:
  // Runs `program` with its standard output going to the open `file` (a
  // descriptor on POSIX, a HANDLE on Windows), and waits until it ends. A
  // program that could not be started (kCouldNotStart) wrote nothing.
  virtual ProcessOutcome RunWritingTo(const std::string& program,
                                      const std::vector<std::string>& args,
                                      NativeFile file) = 0;

 private:
  const std::unique_ptr<CommitSteps> steps_;
};

}  // namespace qv
