// For the Windows window's test: tells the window titled TITLE that it has
// moved to a screen of DPI dots per inch, as Windows does when a window
// crosses to a screen of another scale (WM_DPICHANGED, with the place the
// system suggests: where the window is now). The suggested rectangle is
// written into the window's own process, since a message's pointer is not
// carried from one process to another.
//
//   send_dpi_change.exe TITLE DPI

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const HWND window = FindWindowW(nullptr, argv[1]);
  const int dpi = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  if (window == nullptr || dpi <= 0) return 1;
  RECT suggested{};
  GetWindowRect(window, &suggested);
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  const HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, id);
  if (process == nullptr) return 1;
  void* there = VirtualAllocEx(process, nullptr, sizeof suggested,
                               MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  SIZE_T written = 0;
  if (there == nullptr || !WriteProcessMemory(process, there, &suggested,
                                              sizeof suggested, &written)) {
    CloseHandle(process);
    return 1;
  }
  SendMessageW(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(there));
  VirtualFreeEx(process, there, 0, MEM_RELEASE);
  CloseHandle(process);
  return 0;
}
