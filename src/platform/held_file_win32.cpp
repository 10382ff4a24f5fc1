#include <windows.h>

#include "platform/held_file_win32.h"

namespace qv {

bool HeldForAMoment(unsigned long code, const std::wstring& path) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
    return true;
  }
  if (code != ERROR_ACCESS_DENIED) return false;
  // A file whose removal is under way has no attributes to give.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
             0;
}

}  // namespace qv
