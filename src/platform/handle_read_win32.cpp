/*
 * Makes one ReadFile call and sorts its failures by error code into end of input or error.
 */
#include <windows.h>

#include "platform/handle_read.h"
#include "platform/win32_text.h"

namespace qv {

std::ptrdiff_t ReadFromHandle(void* handle, char* buffer, std::size_t size,
                              std::string* error) {
  // DWORD has 32 bits: a 5 GiB request asks for 1 GiB, never a truncated size.
  const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  DWORD n = 0;
  if (ReadFile(handle, buffer, want, &n, nullptr)) return n;
  const DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  if (error) *error = Win32ErrorText(code);
  return -1;
}

}  // namespace qv
