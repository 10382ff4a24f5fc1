/*
 * Converts text between UTF-8 and UTF-16 with a measuring call and a filling call, and turns
 * Windows error codes into messages. WidenPath runs the path through Widen to reject bad bytes,
 * asks WindowsCallPath for the spelling to use, and widens again only where that spelling differs.
 * No state is kept between calls.
 */
#include "platform/wide_text_win32.h"

#include <windows.h>

#include "platform/disk.h"
#include "platform/long_path.h"

namespace qv {

bool Widen(std::string_view utf8, std::wstring* wide) {
  wide->clear();
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  // MB_ERR_INVALID_CHARS makes malformed bytes fail with 0 instead of becoming U+FFFD. With an
  // explicit length, no terminator is counted.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    size, nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size,
                      wide->data(), n);
  // A NUL byte would cut the name short at the system call.
  if (wide->find(L'\0') != std::wstring::npos) {
    wide->clear();
    return false;
  }
  return true;
}

namespace {

std::string CurrentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (n == 0) return {};
    // A count below the buffer size is the length without its terminator. Otherwise it is the size
    // needed, terminator included, so the loop grows the buffer and asks again.
    if (n < folder.size()) {
      folder.resize(n);
      return Narrow(folder);
    }
    folder.resize(n);
  }
}

}  // namespace

bool WidenPath(std::string_view path, std::wstring* wide, std::string* error) {
  std::wstring checked;
  if (!Widen(path, &checked)) {
    if (error) *error = kInvalidPathText;
    wide->clear();
    return false;
  }
  std::string call_path;
  const PathFault fault = WindowsCallPath(path, CurrentFolder(), &call_path);
  if (fault != PathFault::kNone) {
    if (error) *error = PathFaultText(fault);
    wide->clear();
    return false;
  }
  if (call_path == path) {
    *wide = std::move(checked);
    return true;
  }
  return Widen(call_path, wide);
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string Win32ErrorText(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kFileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return kFileAccessDenied;
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // Copied before LocalFree, because FORMAT_MESSAGE_ALLOCATE_BUFFER made the system allocate the
  // text.
  std::wstring message = n > 0 && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  // System messages usually end in a full stop and a line break: "disk full.\r\n" would become
  // "disk full".
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' ||
          message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) return "Windows error " + std::to_string(code);
  return Narrow(message);
}

}  // namespace qv
