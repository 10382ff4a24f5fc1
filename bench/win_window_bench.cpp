// Times how long the Windows window leaves its messages waiting during a
// run of a large listing from the tests' stand-in emulator, over an ini
// folder whose files all change (on Windows, or under wine).
//
// It starts quorvane-tool.exe (beside it) with the stand-in as its
// argument, presses Go, and from then on sends the window an empty message
// (WM_NULL) again and again, timing each answer: how long the window's
// thread left it waiting is how long a click on About would have waited.
// It gives the longest wait over the run and in its last seconds, from the
// last game to the box that ends the run, whose text it reads before it
// answers it and closes the window.
//
//   win_window_bench [GAMES]   (default 3000)

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/wide_text_win32.h"

namespace {

// The form's Go button: the control numbered 100 and its row, 6.
constexpr int kGoId = 106;
// The last seconds of a run: the flush that ends it and what leads to it.
constexpr double kEndSeconds = 3.0;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

std::wstring Folder(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/"));
}

void WriteListing(const std::wstring& path, int games) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  // No 256 x 264 game: its box would hold the run up.
  const int sizes[][3] = {{256, 224, 0}, {320, 240, 0}, {224, 288, 1},
                          {384, 224, 0}, {640, 480, 0}, {304, 224, 1},
                          {512, 448, 0}};
  for (int i = 0; i < games; ++i) {
    const auto& s = sizes[i % 7];
    out << "game (\n\tname g" << 100000 + i << "\n\tdescription \"Game " << i
        << "\"\n\tvideo ( screen raster orientation "
        << (s[2] ? "vertical" : "horizontal") << " x " << s[0] << " y " << s[1]
        << " freq 60 )\n)\n\n";
  }
}

// The text of the box captioned "Quorvane Tool", "" while there is none.
std::wstring BoxText() {
  const HWND box = FindWindowW(L"#32770", L"Quorvane Tool");
  const HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
  if (text == nullptr) return {};
  wchar_t buffer[4096] = {};
  GetWindowTextW(text, buffer, 4096);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 3000;
  if (games <= 0) {
    std::fputs("usage: win_window_bench [GAMES]\n", stderr);
    return 2;
  }
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring bin = Folder(self);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring work = std::wstring(temp) + L"win_window_bench-" +
                            std::to_wstring(GetCurrentProcessId());
  const std::wstring emulator = work + L"\\mame.exe";
  CreateDirectoryW(work.c_str(), nullptr);
  CreateDirectoryW((work + L"\\ini").c_str(), nullptr);
  WriteListing(work + L"\\listing.txt", games);
  if (!CopyFileW((bin + L"\\fake_emulator.exe").c_str(), emulator.c_str(),
                 FALSE)) {
    std::fputs("win_window_bench: no fake_emulator.exe beside it\n", stderr);
    return 1;
  }
  {
    std::ofstream script(std::filesystem::path(emulator + L".script"),
                         std::ios::binary);
    script << "-listinfo out " << qv::Narrow(work + L"\\listing.txt") << "\n";
  }
  for (int i = 0; i < games; ++i) {
    std::ofstream old(
        std::filesystem::path(work + L"\\ini\\g" + std::to_wstring(100000 + i) +
                              L".ini"),
        std::ios::binary);
    old << "old\r\n";
  }

  std::wstring command =
      L"\"" + bin + L"\\quorvane-tool.exe\" \"" + emulator + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, work.c_str(), &startup, &process)) {
    std::fputs("win_window_bench: quorvane-tool.exe did not start\n", stderr);
    return 1;
  }
  WaitForInputIdle(process.hProcess, 60000);
  // The program's window: its title names the build's version.
  HWND window = nullptr;
  for (int i = 0; i < 600 && window == nullptr; ++i) {
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, nullptr, nullptr))) {
      wchar_t title[128] = {};
      GetWindowTextW(found, title, 128);
      DWORD owner = 0;
      GetWindowThreadProcessId(found, &owner);
      if (owner == process.dwProcessId &&
          std::wstring(title).rfind(L"Quorvane Tool - Version", 0) == 0) {
        window = found;
        break;
      }
    }
    if (window == nullptr) Sleep(100);
  }
  if (window == nullptr) {
    std::fputs("win_window_bench: the window did not appear\n", stderr);
    TerminateProcess(process.hProcess, 1);
    return 1;
  }

  // Go, as a click on it.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(kGoId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, kGoId)));
  const double start = Now();
  struct Wait {
    double at;
    double seconds;
  };
  std::vector<Wait> waits;
  std::wstring box;
  while ((box = BoxText()).empty()) {
    const double asked = Now();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
    waits.push_back({asked - start, Now() - asked});
    Sleep(1);
  }
  const double boxed = Now() - start;

  double longest = 0;
  double longest_at = 0;
  double end_longest = 0;
  for (const Wait& wait : waits) {
    if (wait.seconds > longest) longest = wait.seconds, longest_at = wait.at;
    if (wait.at >= boxed - kEndSeconds) {
      end_longest = std::max(end_longest, wait.seconds);
    }
  }
  std::printf("games: %d, every file changes\n", games);
  std::printf(
      "run %.2f s; %zu answers; longest wait for the window: %.3f s "
      "(at %.2f s), %.3f s in the last %.0f s before the box\n",
      boxed, waits.size(), longest, longest_at, end_longest, kEndSeconds);
  std::printf("box: %s\n",
              qv::Narrow(box.substr(0, box.find(L'\n', 13))).c_str());
  std::printf("waits over 50 ms in the last %.0f s:", kEndSeconds);
  for (const Wait& wait : waits) {
    if (wait.at >= boxed - kEndSeconds && wait.seconds > 0.05) {
      std::printf(" %.3f s at %.2f s;", wait.seconds, wait.at);
    }
  }
  std::printf(" the box came at %.2f s\n", boxed);

  // The box answered, the window closed.
  const HWND box_window = FindWindowW(L"#32770", L"Quorvane Tool");
  PostMessageW(box_window, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 100 && FindWindowW(L"#32770", L"Quorvane Tool"); ++i) {
    Sleep(50);
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The stand-in's folder goes; its saved listing stays in the program's
  // cache folder, as any run's does.
  for (int i = 0; i < games; ++i) {
    DeleteFileW(
        (work + L"\\ini\\g" + std::to_wstring(100000 + i) + L".ini").c_str());
  }
  for (const wchar_t* name : {L"\\mame.exe", L"\\mame.exe.script",
                              L"\\listing.txt", L"\\listinfo2.txt"}) {
    DeleteFileW((work + name).c_str());
  }
  RemoveDirectoryW((work + L"\\ini").c_str());
  RemoveDirectoryW(work.c_str());
  return box.rfind(L"Completed!!", 0) == 0 ? 0 : 1;
}
