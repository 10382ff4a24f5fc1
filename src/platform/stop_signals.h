#pragma once
// What asks a program to stop from outside. On POSIX: Ctrl-C (SIGINT), a
// termination request (SIGTERM), the terminal going away (SIGHUP) and
// Ctrl-\ (SIGQUIT), taken by a thread of their own, so none of them ends
// the program in the middle of its work and nothing runs in a signal
// handler.
// On Windows: Ctrl-C and Ctrl-Break, and the console closing (or the user
// logging off, or the system shutting down), which the system hands to a
// thread of its own. Either way the callbacks run on that thread, one at a
// time, and the program goes on until it sees the stop.

#include <functional>
#include <memory>

namespace qv {

// The exit status of a program that was stopped, as a shell reports Ctrl-C.
inline constexpr int kStoppedExitStatus = 130;

class StopSignals {
 public:
  // Takes the stops over from the system's default, which ends the program
  // at once: make this first thing in main, before any other thread exists.
  // On POSIX the signals are held back from the calling thread and from
  // every thread it starts later, and a signal that the program was started
  // with ignored (as under nohup) stays ignored. Stops that come before
  // Watch wait for it.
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
