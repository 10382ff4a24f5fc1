// Times quorvane-ini end to end against what it waits on.
//
// 1. A full run against the installed emulator (skipped when there is none):
//    `quorvane-ini --mame` on a folder holding a link to the emulator and an
//    empty ini folder, against the emulator's own `-listxml > /dev/null`.
// 2. `quorvane-ini --listing` on the emulator's saved XML listing (or, with
//    no emulator, a made-up one of 20,000 machines) into an ini folder that
//    already holds all the files, against a baseline that only writes the
//    same files with the same bytes the same way, in one thread, and
//    flushes the folder once as the run does.
//
// Rounds alternate between the two sides so that both meet the same machine;
// the median of five counts.
//
//   run_bench [rounds]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk.h"
#include "platform/paths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmulator = "/usr/games/mame";

struct Timed {
  double seconds = 0;
  long peak_kb = 0;  // the child's own peak memory
  int status = 0;
};

// Runs `argv` with its standard output to `out` ("" for /dev/null) and its
// standard error kept; returns the wall time and the child's peak memory.
Timed RunChild(const std::vector<std::string>& argv, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(
      &actions, STDOUT_FILENO, out.empty() ? "/dev/null" : out.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Timed timed;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  rusage usage{};
  wait4(pid, &timed.status, 0, &usage);
  timed.seconds = std::chrono::duration<double>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  timed.peak_kb = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return timed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Check(const Timed& t, const char* what) {
  if (!WIFEXITED(t.status) || WEXITSTATUS(t.status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", what, t.status);
    std::exit(1);
  }
}

void EmptyFolder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

// A listing of 20,000 machines shaped like the emulator's, for machines
// without the emulator.
void WriteMadeUpListing(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\"?>\n<mame build=\"bench\">\n";
  const int sizes[][3] = {{256, 224, 0}, {320, 240, 0}, {224, 288, 90},
                          {384, 224, 0}, {640, 480, 0}, {256, 264, 0},
                          {304, 224, 270}, {512, 448, 0}};
  for (int i = 0; i < 20000; ++i) {
    const auto& s = sizes[i % 8];
    out << "\t<machine name=\"m" << 100000 + i << "\" sourcefile=\"bench.cpp\">\n"
        << "\t\t<description>Machine " << i << "</description>\n"
        << "\t\t<year>1985</year>\n";
    for (int r = 0; r < 40; ++r) {
      out << "\t\t<rom name=\"m" << i << "." << r
          << "\" size=\"16384\" crc=\"0badf00d\" "
             "sha1=\"0123456789abcdef0123456789abcdef01234567\" "
             "region=\"maincpu\" offset=\"0\"/>\n";
    }
    out << "\t\t<chip type=\"cpu\" tag=\"maincpu\" name=\"Z80\" clock=\"3072000\"/>\n"
        << "\t\t<display tag=\"screen\" type=\"raster\" rotate=\"" << s[2]
        << "\" width=\"" << s[0] << "\" height=\"" << s[1]
        << "\" refresh=\"60.000000\" />\n"
        << "\t\t<driver status=\"good\" emulation=\"good\" savestate=\"supported\"/>\n"
        << "\t</machine>\n";
  }
  out << "</mame>\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string tool = qv::JoinPath(qv::ProgramFolder(), "quorvane-ini");
  const fs::path work =
      fs::temp_directory_path() / ("qv-run-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  const bool emulator = fs::exists(kEmulator);
  const fs::path listing = work / "listing.xml";

  if (emulator) {
    const fs::path emu = work / "emu";
    fs::create_directories(emu / "ini");
    fs::create_symlink(kEmulator, emu / "mame");
    const std::string mame = (emu / "mame").string();
    std::vector<double> listxml;
    std::vector<double> full;
    long peak = 0;
    for (int round = 0; round < rounds; ++round) {
      const Timed e = RunChild({kEmulator, "-listxml"}, "");
      Check(e, "the emulator's -listxml");
      listxml.push_back(e.seconds);
      EmptyFolder(emu / "ini");
      const Timed t = RunChild({tool, "--mame", mame, "-q"}, "");
      Check(t, "quorvane-ini --mame");
      full.push_back(t.seconds);
      peak = std::max(peak, t.peak_kb);
    }
    const double a = Median(listxml);
    const double b = Median(full);
    std::printf("emulator -listxml > /dev/null:   %.2f s (median of %d)\n", a,
                rounds);
    std::printf("quorvane-ini --mame (full run):  %.2f s (median of %d), "
                "peak memory of it or its emulator %.1f MB\n",
                b, rounds, peak / 1024.0);
    std::printf("ratio: %.3f\n", b / a);
    Check(RunChild({kEmulator, "-listxml"}, listing.string()),
          "saving the emulator's listing");
  } else {
    std::printf("no emulator at %s: the full run is not timed; a made-up "
                "listing stands in for its own\n",
                kEmulator);
    WriteMadeUpListing(listing);
  }

  // The ini folder already holds every file: a first run fills it, and its
  // files are what the baseline writes.
  const fs::path ini = work / "ini";
  EmptyFolder(ini);
  const std::vector<std::string> listing_run = {
      tool, "--listing", listing.string(), "--ini-dir", ini.string(), "-q"};
  Check(RunChild(listing_run, ""), "quorvane-ini --listing");
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(ini)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(entry.path().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::sort(files.begin(), files.end());
  std::unique_ptr<qv::Disk> disk = qv::MakeRealDisk();
  auto baseline = [&]() -> double {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [path, bytes] : files) {
      std::string error;
      if (!disk->WriteFileAtomically(path, bytes, &error)) {
        std::fprintf(stderr, "baseline: %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
      }
    }
    // The run flushes the folder once at its end; so does the baseline.
    std::string error;
    if (!disk->FlushFolder(ini.string(), &error)) {
      std::fprintf(stderr, "baseline: %s: %s\n", ini.c_str(), error.c_str());
      std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         start)
        .count();
  };
  std::vector<double> tool_times;
  std::vector<double> base_times;
  long peak = 0;
  for (int round = 0; round < rounds; ++round) {
    base_times.push_back(baseline());
    const Timed t = RunChild(listing_run, "");
    Check(t, "quorvane-ini --listing");
    tool_times.push_back(t.seconds);
    peak = std::max(peak, t.peak_kb);
  }
  const double a = Median(base_times);
  const double b = Median(tool_times);
  std::printf("listing: %.1f MB, %zu files\n",
              static_cast<double>(fs::file_size(listing)) / 1e6, files.size());
  std::printf("baseline (write the same files, one thread): %.2f s (median of %d)\n",
              a, rounds);
  std::printf("quorvane-ini --listing (files all there):    %.2f s (median of %d), "
              "peak memory %.1f MB\n",
              b, rounds, peak / 1024.0);
  std::printf("ratio: %.3f\n", b / a);
  fs::remove_all(work);
  return 0;
}
