// For the Windows tests: another program that holds a file for a moment,
// as a virus scanner, an indexer or a backup agent does. It opens FILE for
// reading, sharing nothing ("none") or reading and writing but not its
// deletion ("read-write"), writes "held" and a line feed to its standard
// output, and lets go of the file when its standard input ends or after
// MS milliseconds, whichever comes first.
//
//   hold_file.exe FILE none|read-write MS
//
// Exit status 0, or 1 when the file cannot be opened (the system's error
// code on standard error), 2 for wrong arguments.

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

DWORD WINAPI ReadToEnd(void* input) {
  char buffer[256];
  DWORD n = 0;
  while (ReadFile(static_cast<HANDLE>(input), buffer, sizeof buffer, &n,
                  nullptr) &&
         n > 0) {
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  DWORD share = 0;
  if (std::wcscmp(argv[2], L"read-write") == 0) {
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (std::wcscmp(argv[2], L"none") != 0) {
    return 2;
  }
  const DWORD hold_ms = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
  const HANDLE file =
      CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "%lu\n", GetLastError());
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  const HANDLE reader = CreateThread(
      nullptr, 0, ReadToEnd, GetStdHandle(STD_INPUT_HANDLE), 0, nullptr);
  if (reader != nullptr) WaitForSingleObject(reader, hold_ms);
  CloseHandle(file);
  return 0;
}
