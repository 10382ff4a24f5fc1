#include <windows.h>

#include <vector>

#include "platform/paths.h"
#include "platform/temp_file.h"
#include "platform/wide_text_win32.h"

namespace qv {
namespace {

// True when the system knows no running process of that number: none at
// all, or one that has ended (whose number no other process can take while
// something still holds it). One that may not be asked (another user's, a
// protected one) still runs.
bool ProcessIsGone(std::uint64_t process) {
  if (process == 0 || process > 0xFFFFFFFFu ||
      process == GetCurrentProcessId()) {
    return false;
  }
  const HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                  static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

}  // namespace

NativeFile CreateTemporaryFile(const std::string& folder,
                               std::uint64_t& counter, std::string* path,
                               SystemError* error) {
  for (int attempt = 0;; ++attempt) {
    *path =
        JoinPath(folder, TemporaryFileName(GetCurrentProcessId(), counter++));
    std::wstring wide;
    if (!WidenPath(*path, &wide, &error->text)) {
      error->number = 0;
      return kNoFile;
    }
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      return reinterpret_cast<NativeFile>(handle);
    }
    const DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) ||
        attempt > 100) {
      error->number = static_cast<int>(code);
      error->text = Win32ErrorText(code);
      return kNoFile;
    }
  }
}

std::size_t RemoveLeftoverTemporaryFiles(const std::string& folder) {
  std::wstring pattern;
  if (!WidenPath(JoinPath(folder, "*"), &pattern, nullptr)) return 0;
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    if ((found.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    const std::string name = Narrow(found.cFileName);
    std::uint64_t process = 0;
    if (IsTemporaryFileName(name, &process) && ProcessIsGone(process)) {
      names.push_back(name);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::size_t removed = 0;
  for (const std::string& name : names) {
    std::wstring wide;
    if (!WidenPath(JoinPath(folder, name), &wide, nullptr)) continue;
    // Shared with no one: a file that any process still holds open, as the
    // one that made it does until it has moved it, is not opened at all.
    const HANDLE handle = CreateFileW(
        wide.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    if (CloseHandle(handle)) ++removed;
  }
  return removed;
}

}  // namespace qv
