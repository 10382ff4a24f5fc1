#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "platform/held_end.h"

namespace qv {
namespace {

// The one gate of the process: the end of a program concerns every thread
// in it, and a console's stop arrives on a thread the system starts, which
// can reach no object of ours but through the process.
struct EndGate {
  std::mutex mutex;
  std::condition_variable changed;
  int holds = 0;
  bool ending = false;
};

EndGate& Gate() {
  static EndGate gate;
  return gate;
}

}  // namespace

HeldEnd::HeldEnd() {
  EndGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  // Once the end has begun, no new temporary file is made.
  gate.changed.wait(lock, [&] { return !gate.ending; });
  ++gate.holds;
}

HeldEnd::~HeldEnd() {
  EndGate& gate = Gate();
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    --gate.holds;
  }
  gate.changed.notify_all();
}

void EndProgramWhenNotHeld(int exit_status) {
  EndGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  gate.ending = true;
  gate.changed.wait(lock, [&] { return gate.holds == 0; });
  // At once, as a program ended by a signal: no other thread runs on
  // through the run time's clean-up.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_status));
  for (;;) Sleep(INFINITE);
}

}  // namespace qv
