#pragma once
// The signals that ask a program to stop: Ctrl-C (SIGINT), a termination
// request (SIGTERM), the terminal going away (SIGHUP) and Ctrl-\ (SIGQUIT).
// A thread of their own takes them, so none of them ends the program in the
// middle of its work and nothing runs in a signal handler.

#include <functional>
#include <memory>

namespace qv {

// The exit status of a program that was stopped, as a shell reports Ctrl-C.
inline constexpr int kStoppedExitStatus = 130;

class StopSignals {
 public:
  // Holds the stop signals back from the calling thread and from every
  // thread it starts later: make this first thing in main, before any other
  // thread exists. A signal that the program was started with ignored (as
  // under nohup) stays ignored. Signals that come before Watch wait for it.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Starts taking the signals: `on_stop` runs on the signal thread for the
  // first one, `on_again` for every later one.
  void Watch(std::function<void()> on_stop, std::function<void()> on_again);

  // Ends the signal thread, once the callbacks are done; later signals
  // wait unseen. The destructor does it too.
  void StopWatching();

  // True once a stop signal has been taken.
  bool Arrived() const;

  // Takes every stop signal already sent to the program, callbacks and all,
  // then answers as Arrived. A child killed by the same Ctrl-C as the
  // program can only be reaped once the program's own signal has been sent,
  // so after reaping such a child this tells for certain whether the stop
  // reached the program too.
  bool Settle();

  // Ends the program with kStoppedExitStatus, from any thread: as soon as
  // no thread is between creating a temporary file and renaming it into
  // place.
  void EndProgram();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qv
