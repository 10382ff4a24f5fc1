#include <windows.h>

#include "platform/held_end.h"

namespace qv {

void EndProcessNow(int exit_status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_status));
  for (;;) Sleep(INFINITE);
}

}  // namespace qv
