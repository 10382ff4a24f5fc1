// Running the emulator on Windows: each child started (child_start_win32.h)
// in a job that ends with the program, its output read through pipes
// (child_pipes_win32.h), and ended when it is stopped.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/byte_source.h"
#include "platform/capture.h"
#include "platform/child_pipes_win32.h"
#include "platform/child_start_win32.h"
#include "platform/command_line.h"
#include "platform/file_source.h"
#include "platform/group_commit.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_end.h"
#include "platform/wide_text_win32.h"

namespace qv {

std::string ExitCodeText(int code) {
  const auto status = static_cast<std::uint32_t>(code);
  // Codes from 0xC0000000 up are the system's: a crash, or Ctrl-C.
  if (status >= 0xC0000000u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
    std::string text = hex;
    if (status == 0xC000013Au) text += " (ended by Ctrl-C)";
    return text;
  }
  return std::to_string(code);
}

std::string ForcedEndText(int /*code*/) {
  // Windows has no signals: the only such end is the runner's own.
  return "a forced termination";
}

namespace {

// How long a child asked to end (its output closed, or the runner stopped)
// has before it is terminated, and how long a terminated child is waited
// for before the runner stops waiting.
constexpr auto kGrace = std::chrono::seconds(2);

// The exit status a child terminated by the runner gets ("the process
// terminated unexpectedly").
constexpr UINT kTerminatedStatus = ERROR_PROCESS_ABORTED;

ProcessOutcome CouldNotStart(std::string why) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::kCouldNotStart;
  outcome.error = std::move(why);
  return outcome;
}

// A job whose processes, with all they start, the system ends when its
// last handle is closed, also when the program holding it is ended
// outright. A system that refuses the limit still has the job.
HANDLE MakeEndingJob() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                          sizeof limits);
  return job;
}

// The children of one runner, shared with the processes it hands out, and
// the runner's stop.
class Children {
 public:
  Children() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Children() {
    for (const auto& [process, job] : processes_) {
      CloseHandle(process);
      if (job != nullptr) CloseHandle(job);
    }
    if (stop_ != nullptr) CloseHandle(stop_);
  }
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  // Spawns a child in a job of its own, with all it starts, unless the
  // runner has been stopped: the system ends the job with the program, and
  // the runner ends it with the child (a stop, a kill, the child's own end).
  HANDLE Spawn(const std::string& program, const std::vector<std::string>& args,
               HANDLE output, HANDLE errors, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      *error = Win32ErrorText(ERROR_CANCELLED);
      return nullptr;
    }
    const HANDLE job = MakeEndingJob();
    const HANDLE process =
        SpawnChild(program, args, output, errors, error, job);
    if (process == nullptr) {
      if (job != nullptr) CloseHandle(job);
      return nullptr;
    }
    processes_.emplace(process, job);
    return process;
  }

  // Spawns a child in a job of its own (`*job`, which the caller closes
  // after ForgetJob), unless the runner has been stopped. The runner's stop
  // ends the job at once; the system ends it with the program.
  HANDLE SpawnInJob(const std::string& program,
                    const std::vector<std::string>& args, HANDLE output,
                    HANDLE errors, HANDLE* job, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    *job = nullptr;
    if (stopping_) {
      *error = Win32ErrorText(ERROR_CANCELLED);
      return nullptr;
    }
    *job = MakeEndingJob();
    const HANDLE process =
        SpawnChild(program, args, output, errors, error, *job);
    if (process == nullptr) {
      if (*job != nullptr) CloseHandle(*job);
      *job = nullptr;
      return nullptr;
    }
    if (*job != nullptr) jobs_.insert(*job);
    return process;
  }

  void ForgetJob(HANDLE job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.erase(job);
  }

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  }

  // A name for this runner's pipes.
  bool MakePipe(HANDLE* ours, HANDLE* childs, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return MakeChildPipe(this, pipes_, ours, childs, error);
  }

  void Stop(bool at_once) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A question on the side is of no use to a stopped run: it ends at once,
    // with all it started.
    for (const HANDLE job : jobs_) TerminateJobObject(job, kTerminatedStatus);
    stopping_ = true;
    SetEvent(stop_);
    killing_ = killing_ || at_once;
    if (killing_) {
      for (const auto& [process, job] : processes_) End(process, job);
    }
  }

  // Signalled once the runner is stopped.
  HANDLE StopEvent() const { return stop_; }

  // Ends one child at once, with all it started.
  void Kill(HANDLE process) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = processes_.find(process);
    if (found == processes_.end()) return;
    End(process, found->second);
    killed_.insert(process);
  }

  // Waits for `process` to end and lets go of it. Once the runner is
  // stopped, or at once with `end_it`, the child gets a grace to end by
  // itself (Ctrl-C reaches it through the console it shares with us), is
  // then terminated, and given up after another grace. Meanwhile what the
  // child writes to its standard error is kept in `errors` (a child blocked
  // on a full pipe would never end).
  ProcessOutcome Wait(HANDLE process, bool end_it, ErrorCapture& errors) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> asked;
    std::optional<Clock::time_point> terminated;
    for (;;) {
      DWORD timeout = INFINITE;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
          ProcessOutcome outcome;
          DWORD code = 0;
          if (!GetExitCodeProcess(process, &code)) {
            outcome = CouldNotStart(Win32ErrorText(GetLastError()));
          } else if ((terminated || killing_ || killed_.count(process) != 0) &&
                     code == kTerminatedStatus) {
            outcome.kind = ProcessOutcome::Kind::kSignalled;
            outcome.code = static_cast<int>(code);
          } else {
            outcome.code = static_cast<int>(code);
          }
          Release(process);
          errors.DrainAfterEnd();
          outcome.messages = errors.Text();
          return outcome;
        }
        const auto now = Clock::now();
        if ((end_it || stopping_) && !asked) asked = now;
        if (!terminated && (killing_ || (asked && now - *asked >= kGrace))) {
          const auto found = processes_.find(process);
          End(process, found != processes_.end() ? found->second : nullptr);
          terminated = now;
        }
        if (terminated && now - *terminated >= kGrace) {
          // Not even termination ends it: stop waiting.
          Release(process);
          ProcessOutcome outcome;
          outcome.kind = ProcessOutcome::Kind::kSignalled;
          outcome.code = static_cast<int>(kTerminatedStatus);
          outcome.messages = errors.Text();
          return outcome;
        }
        const auto since = terminated ? terminated : asked;
        if (since) {
          const auto left =
              std::chrono::duration_cast<std::chrono::milliseconds>(
                  kGrace - (now - *since));
          timeout = static_cast<DWORD>(std::max<long long>(left.count(), 1));
        }
      }
      HANDLE handles[3];
      DWORD count = 0;
      handles[count++] = process;
      const HANDLE more = errors.event();
      if (more != nullptr) handles[count++] = more;
      if (!asked) handles[count++] = stop_;
      const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, timeout);
      if (more != nullptr && woke == WAIT_OBJECT_0 + 1) errors.Drain();
    }
  }

 private:
  // Ends `process` and what it started (its job, where it has one; a
  // system that could not put the process in it still ends the process).
  // Called with the mutex held.
  static void End(HANDLE process, HANDLE job) {
    if (job != nullptr) TerminateJobObject(job, kTerminatedStatus);
    TerminateProcess(process, kTerminatedStatus);
  }

  // What the child left running goes with it. Called with the mutex held.
  void Release(HANDLE process) {
    const auto found = processes_.find(process);
    if (found != processes_.end() && found->second != nullptr) {
      TerminateJobObject(found->second, kTerminatedStatus);
      CloseHandle(found->second);
    }
    processes_.erase(process);
    killed_.erase(process);
    CloseHandle(process);
  }

  std::mutex mutex_;
  // Started, not yet waited for, each with its job (null where the system
  // gave it none): the system ends the job when the program ends, also
  // when the program is ended outright.
  std::map<HANDLE, HANDLE> processes_;
  std::set<HANDLE> killed_;  // of those, the ones Kill ended
  std::set<HANDLE> jobs_;    // the jobs of questions on the side
  bool stopping_ = false;
  bool killing_ = false;
  HANDLE stop_;
  std::uint64_t pipes_ = 0;
};

// A child's standard output. While it waits for the output, what the child
// writes to its standard error is taken as well, so that neither pipe can
// fill up and stop the child. The output ends where the runner is stopped.
//
// A child that is killed ends its output at once: the pipe's other end may
// outlive it in another process (under wine, the console host that the
// child started holds it), and its end would never come.
class PipeSource : public ByteSource {
 public:
  PipeSource(HANDLE pipe, const Children& children, ErrorCapture& errors)
      : pipe_(pipe),
        children_(children),
        errors_(errors),
        killed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~PipeSource() override { CloseHandle(killed_); }
  PipeSource(const PipeSource&) = delete;
  PipeSource& operator=(const PipeSource&) = delete;
  void Close() { pipe_.Close(); }
  // The child was killed: its output ends, also for a read under way.
  void EndNow() { SetEvent(killed_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    for (;;) {
      if (WaitForSingleObject(children_.StopEvent(), 0) == WAIT_OBJECT_0 ||
          Killed()) {
        pipe_.Close();
        return 0;
      }
      std::ptrdiff_t n = pipe_.Start(buffer, size, error);
      while (n == -2) {
        // The stop, and the kill, end the output; the pipe's event brings
        // the bytes; the standard error's is drained meanwhile.
        HANDLE handles[4] = {children_.StopEvent(), killed_, pipe_.event(),
                             nullptr};
        DWORD count = 3;
        const HANDLE more = errors_.event();
        if (more != nullptr) handles[count++] = more;
        const DWORD woke =
            WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_OBJECT_0 + 1) {
          pipe_.Close();
          return 0;
        }
        if (woke == WAIT_OBJECT_0 + 2) {
          n = pipe_.Finish(error);
        } else if (woke == WAIT_OBJECT_0 + 3) {
          errors_.Drain();
        } else {
          if (error) *error = Win32ErrorText(GetLastError());
          pipe_.Close();
          return -1;
        }
      }
      // A write of no bytes is not the end.
      if (n != 0 || !pipe_.open()) return n;
    }
  }

 private:
  bool Killed() const {
    return WaitForSingleObject(killed_, 0) == WAIT_OBJECT_0;
  }

  PipeEnd pipe_;
  const Children& children_;
  ErrorCapture& errors_;
  HANDLE killed_;
};

class Win32RunningProcess : public RunningProcess {
 public:
  Win32RunningProcess(std::shared_ptr<Children> children, HANDLE process,
                      HANDLE output, HANDLE errors)
      : children_(std::move(children)),
        process_(process),
        errors_(errors),
        output_(output, *children_, errors_) {}
  ~Win32RunningProcess() override {
    if (process_ == nullptr) return;
    // Stopped before the end: the closed pipe may end the child by itself;
    // else it is terminated after the grace.
    output_.Close();
    children_->Wait(process_, /*end_it=*/true, errors_);
  }
  ByteSource& Output() override { return output_; }
  void Kill() override {
    if (process_ == nullptr) return;
    children_->Kill(process_);
    output_.EndNow();
  }
  ProcessOutcome Wait() override {
    output_.Close();
    const ProcessOutcome outcome =
        children_->Wait(process_, /*end_it=*/false, errors_);
    process_ = nullptr;
    return outcome;
  }

 private:
  std::shared_ptr<Children> children_;
  HANDLE process_;
  ErrorCapture errors_;
  PipeSource output_;
};

// A child asked something on the side. It runs in a job of its own, so
// that whatever it starts ends with it; the runner's stop ends the job at
// once.
class Win32CaptureChild : public CaptureChild {
 public:
  Win32CaptureChild(std::shared_ptr<Children> children, HANDLE process,
                    HANDLE job, HANDLE pipe)
      : children_(std::move(children)),
        process_(process),
        job_(job),
        pipe_(pipe) {}
  ~Win32CaptureChild() override {
    pipe_.Close();
    if (process_ != nullptr) End();
    if (job_ != nullptr) {
      children_->ForgetJob(job_);
      CloseHandle(job_);
    }
  }

  Got Read(char* buffer, std::size_t size, int wait_ms,
           std::size_t* n) override {
    std::ptrdiff_t got;
    if (pipe_.pending()) {
      if (WaitForSingleObject(pipe_.event(), static_cast<DWORD>(wait_ms)) !=
          WAIT_OBJECT_0) {
        return Got::kNothingYet;
      }
      got = pipe_.Finish(nullptr);
    } else {
      got = pipe_.Start(buffer_, sizeof buffer_, nullptr);
      if (got == -2) return Read(buffer, size, wait_ms, n);
    }
    if (got < 0 || (got == 0 && !pipe_.open())) return Got::kEnd;
    // The read went to a buffer of our own, which outlives a pending read.
    const std::size_t count = std::min(static_cast<std::size_t>(got), size);
    std::copy(buffer_, buffer_ + count, buffer);
    *n = count;
    return count > 0 ? Got::kData : Got::kNothingYet;
  }

  bool Ended(ProcessOutcome* outcome) override {
    if (process_ == nullptr) return true;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    outcome->code = static_cast<int>(code);
    // Whatever it left running goes with it.
    if (job_ != nullptr) TerminateJobObject(job_, kTerminatedStatus);
    CloseHandle(process_);
    process_ = nullptr;
    return true;
  }

  ProcessOutcome End() override {
    if (process_ == nullptr) return {};
    // A system that could not put it in its job still ends it.
    if (job_ != nullptr) TerminateJobObject(job_, kTerminatedStatus);
    TerminateProcess(process_, kTerminatedStatus);
    WaitForSingleObject(
        process_,
        static_cast<DWORD>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kGrace)
                .count()));
    ProcessOutcome outcome;
    outcome.kind = ProcessOutcome::Kind::kSignalled;
    outcome.code = static_cast<int>(kTerminatedStatus);
    CloseHandle(process_);
    process_ = nullptr;
    return outcome;
  }

 private:
  std::shared_ptr<Children> children_;
  HANDLE process_;
  HANDLE job_;
  PipeEnd pipe_;
  char buffer_[16384];
};

class Win32ProcessRunner : public SystemRunner {
 public:
  std::unique_ptr<RunningProcess> Start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        ProcessOutcome* outcome) override {
    std::string why;
    HANDLE output_ours = nullptr;
    HANDLE output_childs = nullptr;
    HANDLE errors_ours = nullptr;
    HANDLE errors_childs = nullptr;
    if (!children_->MakePipe(&output_ours, &output_childs, &why)) {
      *outcome = CouldNotStart(why);
      return nullptr;
    }
    OwnedHandle output_reader(output_ours);
    OwnedHandle output_writer(output_childs);
    if (!children_->MakePipe(&errors_ours, &errors_childs, &why)) {
      *outcome = CouldNotStart(why);
      return nullptr;
    }
    OwnedHandle errors_reader(errors_ours);
    OwnedHandle errors_writer(errors_childs);
    const HANDLE process = children_->Spawn(program, args, output_writer.get(),
                                            errors_writer.get(), &why);
    // The child's copies are the only writers left.
    output_writer.Reset();
    errors_writer.Reset();
    if (process == nullptr) {
      *outcome = CouldNotStart(why);
      return nullptr;
    }
    return std::make_unique<Win32RunningProcess>(
        children_, process, output_reader.Release(), errors_reader.Release());
  }

  void Stop(bool at_once) override { children_->Stop(at_once); }

  std::unique_ptr<PendingOutput> StartCapture(
      const std::string& program, const std::vector<std::string>& args,
      std::size_t max_bytes, int max_ms) override {
    std::string why;
    HANDLE ours = nullptr;
    HANDLE childs = nullptr;
    if (!children_->MakePipe(&ours, &childs, &why)) {
      return std::make_unique<NotStarted>(CouldNotStart(why));
    }
    OwnedHandle reader(ours);
    OwnedHandle writer(childs);
    // Its messages are not wanted here.
    OwnedHandle discard(OpenNul(GENERIC_WRITE));
    HANDLE job = nullptr;
    const HANDLE process = children_->SpawnInJob(program, args, writer.get(),
                                                 discard.get(), &job, &why);
    writer.Reset();
    if (process == nullptr) {
      return std::make_unique<NotStarted>(CouldNotStart(why));
    }
    std::shared_ptr<Children> children = children_;
    return CollectInBackground(std::make_unique<Win32CaptureChild>(
                                   children_, process, job, reader.Release()),
                               max_bytes, max_ms,
                               [children] { return children->Stopping(); });
  }

 protected:
  ProcessOutcome RunWritingTo(const std::string& program,
                              const std::vector<std::string>& args,
                              NativeFile file) override {
    // The child writes through a copy of the handle of its own; ours
    // reads the file back from its start.
    std::string why;
    HANDLE child_file = nullptr;
    HANDLE errors_ours = nullptr;
    HANDLE errors_childs = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(file),
                         GetCurrentProcess(), &child_file, GENERIC_WRITE, TRUE,
                         0)) {
      return CouldNotStart(Win32ErrorText(GetLastError()));
    }
    OwnedHandle child_output(child_file);
    if (!children_->MakePipe(&errors_ours, &errors_childs, &why)) {
      return CouldNotStart(why);
    }
    OwnedHandle child_errors(errors_childs);
    const HANDLE process = children_->Spawn(program, args, child_output.get(),
                                            child_errors.get(), &why);
    child_output.Reset();
    child_errors.Reset();
    ErrorCapture capture(errors_ours);
    if (process == nullptr) {
      return CouldNotStart(why);
    }
    return children_->Wait(process, /*end_it=*/false, capture);
  }

 private:
  std::shared_ptr<Children> children_ = std::make_shared<Children>();
};

}  // namespace

std::unique_ptr<ProcessRunner> MakeRealProcessRunner() {
  return std::make_unique<Win32ProcessRunner>();
}

}  // namespace qv
