// Times quorvane-ini.exe on Windows (or under wine) against the plain way of
// writing the same files.
//
// `quorvane-ini --listing` on a made-up listing of 20,000 games into an ini
// folder that already holds a file for every game, with bytes that differ
// from what the run writes (the rounds switch --dashes on and off, so that
// every run rewrites every file), against a baseline program (this one, with
// --baseline) that writes a file of the same shape for every game the plain
// way, in one thread: a temporary file, WriteFile, CloseHandle, MoveFileExW,
// and no flush at all. Both are timed as whole processes; rounds alternate;
// the median counts.
//
// Then the full flushes (those that empty the disk's cache) of one run's
// worth of files, counted through the disk's flush seam: the command line's
// writer with the Windows disk, into a fresh folder, and the flush of the
// folder at the end.
//
//   win_bench [rounds] [games]

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "generate/ini_sink.h"
#include "platform/disk.h"
#include "platform/disk_win32.h"
#include "platform/file_flushes_win32.h"
#include "platform/paths.h"
#include "platform/wide_text_win32.h"

namespace {

std::string GameName(int i) { return "m" + std::to_string(100000 + i); }

void WriteListing(const std::string& path, int games) {
  std::ofstream out(path, std::ios::binary);
  const int sizes[][3] = {{256, 224, 0}, {320, 240, 0}, {224, 288, 1},
                          {384, 224, 0}, {640, 480, 0}, {256, 264, 0},
                          {304, 224, 1}, {512, 448, 0}};
  for (int i = 0; i < games; ++i) {
    const auto& s = sizes[i % 8];
    out << "game (\n\tname " << GameName(i) << "\n\tdescription \"Game " << i
        << "\"\n\tyear 1985\n\tvideo ( screen raster orientation "
        << (s[2] ? "vertical" : "horizontal") << " x " << s[0] << " y " << s[1]
        << " freq 60 )\n)\n\n";
  }
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency.QuadPart;
}

// Runs `command` with its output thrown away; returns its wall time, or -1
// when it did not end well.
double TimeProcess(const std::string& program, const std::string& arguments) {
  std::wstring application;
  std::wstring line;
  qv::Widen(program, &application);
  qv::Widen("\"" + program + "\" " + arguments, &line);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = null;
  startup.hStdError = null;
  PROCESS_INFORMATION info{};
  const double start = Now();
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                      0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(null);
    return -1;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  const double seconds = Now() - start;
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  CloseHandle(null);
  return code == 0 ? seconds : -1;
}

// The plain way: every game's file through a temporary file, with no
// flush, in one thread. `variant` makes the bytes differ between rounds.
int Baseline(const std::string& folder, int games, int variant) {
  const std::string dash = variant % 2 ? "-" : "";
  for (int i = 0; i < games; ++i) {
    const std::string name = GameName(i);
    const std::string bytes = "## " + name + " ##\r\n\r\n" + dash +
                              "hwstretch 1\r\n" + dash + "effect sharp\r\n" +
                              dash + "switchres 1\r\n" + dash +
                              "resolution 640x480\r\n";
    std::wstring temp;
    std::wstring path;
    qv::Widen(qv::JoinPath(folder, ".base-" + name + ".tmp"), &temp);
    qv::Widen(qv::JoinPath(folder, name + ".ini"), &path);
    const HANDLE handle =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n = 0;
    if (handle == INVALID_HANDLE_VALUE ||
        !WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n,
                   nullptr) ||
        !CloseHandle(handle) ||
        !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      std::fprintf(stderr, "baseline: %s failed\n", name.c_str());
      return 1;
    }
  }
  return 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The system's flushes, with the full ones counted. With `stand_in`, a
// write-out flush the system lacks (wine has none) is taken as done.
class CountedFlushes : public qv::FileFlushes {
 public:
  CountedFlushes(bool stand_in, std::atomic<int>* fulls)
      : system_(qv::MakeSystemFlushes()), stand_in_(stand_in), fulls_(*fulls) {}
  qv::Flushed FlushWriteOut(void* handle, unsigned long* failure) override {
    const qv::Flushed done = system_->FlushWriteOut(handle, failure);
    return stand_in_ && done == qv::Flushed::kRefused ? qv::Flushed::kDone
                                                      : done;
  }
  bool FlushFull(void* handle, unsigned long* failure) override {
    ++fulls_;
    return system_->FlushFull(handle, failure);
  }

 private:
  std::unique_ptr<qv::FileFlushes> system_;
  const bool stand_in_;
  std::atomic<int>& fulls_;
};

// Writes `games` files as a run does and returns the full flushes it took,
// or -1 on a failure.
int CountFullFlushes(const std::string& folder, int games, bool stand_in) {
  std::atomic<int> fulls{0};
  std::unique_ptr<qv::Disk> disk =
      qv::MakeWin32Disk(std::make_unique<CountedFlushes>(stand_in, &fulls));
  std::unique_ptr<qv::IniSink> sink = qv::MakeWriterThreadSink(*disk);
  std::string error;
  for (int i = 0; i < games; ++i) {
    qv::IniJob job;
    job.game_name = GameName(i);
    job.path = qv::JoinPath(folder, job.game_name + ".ini");
    job.contents = "## " + job.game_name + " ##\r\n\r\nswitchres 1\r\n";
    job.options.overwrite = true;
    if (!sink->Put(std::move(job), &error)) break;
  }
  if (!sink->Finish(&error) || !disk->FlushFolder(folder, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return -1;
  }
  if (!disk->FlushNote().empty()) {
    std::printf("note: %s\n", disk->FlushNote().c_str());
  }
  return fulls.load();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--baseline") {
    return Baseline(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int games = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
  const std::string self = qv::RunningExecutablePath();
  const std::string tool =
      qv::JoinPath(qv::ProgramFolder(), "quorvane-ini.exe");
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string root = qv::JoinPath(
      temp, "qv-win-bench-" + std::to_string(GetCurrentProcessId()));
  const std::string listing = qv::JoinPath(root, "listing.txt");
  const std::string tool_ini = qv::JoinPath(root, "ini");
  const std::string base_ini = qv::JoinPath(root, "base");
  const std::string count_ini = qv::JoinPath(root, "count");
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA(tool_ini.c_str(), nullptr);
  CreateDirectoryA(base_ini.c_str(), nullptr);
  CreateDirectoryA(count_ini.c_str(), nullptr);
  WriteListing(listing, games);
  const auto tool_arguments = [&](int round) {
    return "--listing \"" + listing + "\" --ini-dir \"" + tool_ini +
           "\" --replace-whole --quiet" + (round % 2 ? " --dashes" : "");
  };
  const auto base_arguments = [&](int round) {
    return "--baseline \"" + base_ini + "\" " + std::to_string(games) + " " +
           std::to_string(round % 2);
  };
  // Both folders hold every file before the first timed round; each round
  // then changes every file.
  if (TimeProcess(tool, tool_arguments(0)) < 0 ||
      TimeProcess(self, base_arguments(0)) < 0) {
    std::fprintf(stderr, "the first runs failed\n");
    return 1;
  }
  std::vector<double> tool_times;
  std::vector<double> base_times;
  for (int round = 1; round <= rounds; ++round) {
    // Alternating which goes first, so that both meet the same machine.
    for (int side = 0; side < 2; ++side) {
      const bool tool_side = (side + round) % 2 == 0;
      const double seconds = tool_side
                                 ? TimeProcess(tool, tool_arguments(round))
                                 : TimeProcess(self, base_arguments(round));
      if (seconds < 0) {
        std::fprintf(stderr, "round %d: the %s failed\n", round,
                     tool_side ? "tool" : "baseline");
        return 1;
      }
      (tool_side ? tool_times : base_times).push_back(seconds);
    }
  }
  const double base = Median(base_times);
  const double tool_median = Median(tool_times);
  std::printf("games: %d\n", games);
  std::printf(
      "baseline (temporary file, WriteFile, CloseHandle, MoveFileExW, "
      "no flush, one thread): %.2f s (median of %d)\n",
      base, rounds);
  std::printf(
      "quorvane-ini --listing (every file rewritten, durable): "
      "%.2f s (median of %d)\n",
      tool_median, rounds);
  std::printf("ratio: %.3f (target: at most 1.0)\n", tool_median / base);
  // Once with the system's own flushes, once with the write-out flush taken
  // as there (where the system lacks it, as wine does, the disk falls back
  // to a full flush of every file).
  for (const bool stand_in : {false, true}) {
    const std::string folder = qv::JoinPath(count_ini, stand_in ? "b" : "a");
    CreateDirectoryA(folder.c_str(), nullptr);
    const int fulls = CountFullFlushes(folder, games, stand_in);
    std::printf(
        "full flushes for %d files%s: %d (target: at most %d)\n", games,
        stand_in ? ", with a write-out flush" : ", with this system's flushes",
        fulls, games / 100 + 2);
  }
  std::string command = "rmdir /s /q \"" + root + "\"";
  std::system(command.c_str());
  return 0;
}
