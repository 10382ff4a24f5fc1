#include <windows.h>

#include "platform/paths.h"
#include "platform/temp_file.h"
#include "platform/wide_text_win32.h"

namespace qv {

void* CreateTemporaryHandle(const std::string& folder, std::uint64_t& counter,
                            std::string* path, std::string* error) {
  for (int attempt = 0;; ++attempt) {
    *path = JoinPath(folder, ".qv-" + std::to_string(GetCurrentProcessId()) +
                                 "-" + std::to_string(counter++) + ".tmp");
    std::wstring wide;
    if (!WidenPath(*path, &wide, error)) return nullptr;
    const HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) ||
        attempt > 100) {
      *error = Win32ErrorText(code);
      return nullptr;
    }
  }
}

}  // namespace qv
