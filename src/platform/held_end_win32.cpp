#include <windows.h>

#include "platform/held_end.h"

namespace qv {

// A stop reaches a Windows program on a thread of its own: the gate holds it.
void HeldEnd::HoldSystem() {}
void HeldEnd::ReleaseSystem() {}

void EndProcessNow(int exit_status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_status));
  for (;;) Sleep(INFINITE);
}

}  // namespace qv
