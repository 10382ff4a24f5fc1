// The stops of a console program on Windows: Ctrl-C and Ctrl-Break, and the
// console closing (or the user logging off, or the system shutting down).
// The system calls the handler on a thread of its own; the callbacks run
// there, one at a time. The program itself goes on until it sees the stop.

#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/held_end.h"
#include "platform/stop_signals.h"

namespace qv {
namespace {

// How long Settle waits for a stop that may be on its way: the console
// hands Ctrl-C to the emulator and to this program on threads of their
// own, so the emulator may have died of it before our own has come, and
// on a busy machine a thread may take its time to start. Settle waits only
// when the emulator ended badly or gave nothing.
constexpr DWORD kSettleMs = 1000;

// How long the console closing leaves the run to end by itself before the
// program is ended (the system ends it a few seconds after asking).
constexpr DWORD kClosingGraceMs = 2000;

struct Watcher {
  std::function<void()> on_stop;
  std::function<void()> on_again;
  bool watching = false;
  int waiting = 0;  // taken while nobody watched
  std::atomic<int> arrived{0};
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  ~Watcher() {
    if (first != nullptr) CloseHandle(first);
  }

  // One stop, with the handler's lock held.
  void Take() {
    if (!watching) {
      ++waiting;
      return;
    }
    if (arrived.fetch_add(1) == 0) {
      if (first != nullptr) SetEvent(first);
      if (on_stop) on_stop();
    } else if (on_again) {
      on_again();
    }
  }
};

// The handler the system calls can reach the watcher only through the
// process: one console, one watcher.
struct Console {
  std::mutex mutex;
  Watcher* watcher = nullptr;
  // A stop has ended the watching: the program is on its way out as
  // stopped, and a Ctrl-C that comes late (a second press, handed over
  // after the first) must not end it with the system's own status.
  bool ending_stopped = false;
  bool registered = false;  // OnConsoleEvent is among the handlers
};

Console& TheConsole() {
  static Console console;
  return console;
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
  Console& console = TheConsole();
  {
    std::lock_guard<std::mutex> lock(console.mutex);
    if (console.watcher == nullptr) {
      // The system's default, but for a late Ctrl-C once stopped.
      return console.ending_stopped &&
             (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT);
    }
    console.watcher->Take();
  }
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    default:
      // The console is going away, and the program with it as soon as
      // this returns: the run gets a moment to stop by itself, then the
      // program ends, never between making a file and putting it in place.
      Sleep(kClosingGraceMs);
      EndProgramWhenNotHeld(kStoppedExitStatus);
  }
}

}  // namespace

struct StopSignals::State {
  Watcher watcher;
};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
  Console& console = TheConsole();
  std::lock_guard<std::mutex> lock(console.mutex);
  if (console.watcher == nullptr) {
    console.watcher = &state_->watcher;
    console.ending_stopped = false;
    if (!console.registered) {
      console.registered = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    }
  }
}

StopSignals::~StopSignals() {
  Console& console = TheConsole();
  std::lock_guard<std::mutex> lock(console.mutex);
  if (console.watcher == &state_->watcher) {
    console.watcher = nullptr;
    if (state_->watcher.arrived.load() > 0) {
      console.ending_stopped = true;  // the handler stays, to take them
    } else if (console.registered) {
      console.registered = SetConsoleCtrlHandler(OnConsoleEvent, FALSE) == 0;
    }
  }
}

void StopSignals::Watch(std::function<void()> on_stop,
                        std::function<void()> on_again) {
  std::lock_guard<std::mutex> lock(TheConsole().mutex);
  Watcher& w = state_->watcher;
  if (w.watching) return;
  w.on_stop = std::move(on_stop);
  w.on_again = std::move(on_again);
  w.watching = true;
  // Those that came before are taken now.
  for (; w.waiting > 0; --w.waiting) w.Take();
}

void StopSignals::StopWatching() {
  std::lock_guard<std::mutex> lock(TheConsole().mutex);
  state_->watcher.watching = false;
}

bool StopSignals::Arrived() const { return state_->watcher.arrived.load() > 0; }

bool StopSignals::Settle() {
  Watcher& w = state_->watcher;
  {
    std::lock_guard<std::mutex> lock(TheConsole().mutex);
    if (!w.watching) return Arrived();
  }
  if (!Arrived() && w.first != nullptr) WaitForSingleObject(w.first, kSettleMs);
  // A stop whose handler is still running its callbacks has been taken
  // once the lock is free.
  std::lock_guard<std::mutex> lock(TheConsole().mutex);
  return Arrived();
}

void StopSignals::EndProgram() { EndProgramWhenNotHeld(kStoppedExitStatus); }

}  // namespace qv
