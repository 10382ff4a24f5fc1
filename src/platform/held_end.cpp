#include "platform/held_end.h"

#include <condition_variable>
#include <mutex>

namespace qv {
namespace {

// The one gate of the process: the end of a program concerns every thread
// in it, and a stop arrives on a thread that can reach no object of ours
// but through the process (a console's handler takes no context).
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
  lock.unlock();
  HoldSystem();
}

HeldEnd::~HeldEnd() {
  ReleaseSystem();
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
  EndProcessNow(exit_status);
}

}  // namespace qv
