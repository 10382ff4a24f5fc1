// Times quorvane-ini end to end against what it waits on.
//
// 1. Against the installed emulator (skipped when there is none), each
//    against the emulator's own listing through a pipe
//    (`mame -listxml | cat > /dev/null`), which a first run has to read
//    too: `quorvane-ini --mame --fresh-listing` over an ini folder whose
//    files are all up to date (a re-run with the same options), over one
//    whose files all change (the options switch between runs), and into an
//    empty ini folder. Then the re-runs that read the listing saved by an
//    earlier run: over files up to date, against the piped listing; and
//    over files that all change, against the floor that reads the same
//    files (from a folder of its own) and writes them into the same folder
//    with the same flush.
// 2. `quorvane-ini --listing` on the emulator's saved XML listing (or, with
//    no emulator, a made-up one of 20,000 machines) over an ini folder whose
//    files all change, against the floor: writing the same files with the
//    same bytes the same way, in one thread, with the one flush at the end
//    that the run makes too. Then the same run over files that are up to
//    date.
//
// Rounds alternate between the sides so that each pair meets the same
// machine; each figure is the median of the rounds, with its spread (the
// fastest and the slowest) and the machine's load average over the last
// minute before each of its runs, lowest and highest.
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
  // What other processes kept busy meanwhile, in processors: the
  // machine's busy time less the child's own (and its children's).
  double others = 0;
};

// The processor time the whole machine has spent busy so far, in seconds.
double MachineBusySeconds() {
  unsigned long long v[8] = {};
  if (FILE* f = std::fopen("/proc/stat", "r")) {
    if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0],
                    &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) != 8) {
      v[0] = 0;
    }
    std::fclose(f);
  }
  // user, nice, system, irq, softirq, steal; not idle nor iowait.
  const unsigned long long busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
  return static_cast<double>(busy) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs `argv` with its standard output to `out` ("" for /dev/null) and its
// standard error kept; returns the wall time and the child's peak memory.
Timed RunChild(const std::vector<std::string>& argv, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                   out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Timed timed;
  const double busy_before = MachineBusySeconds();
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) !=
      0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  rusage usage{};
  wait4(pid, &timed.status, 0, &usage);
  timed.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  timed.peak_kb = usage.ru_maxrss;
  const double own = static_cast<double>(usage.ru_utime.tv_sec) +
                     static_cast<double>(usage.ru_stime.tv_sec) +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  timed.others =
      std::max(0.0, MachineBusySeconds() - busy_before - own) / timed.seconds;
  posix_spawn_file_actions_destroy(&actions);
  return timed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The load average over the last minute.
double Load() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

// One side's runs: their times, the load before each, the highest peak.
struct Series {
  std::vector<double> seconds;
  std::vector<double> load;
  double others = 0;  // the most that other processes kept busy
  long peak_kb = 0;

  void Add(const Timed& t, double load_before) {
    seconds.push_back(t.seconds);
    load.push_back(load_before);
    others = std::max(others, t.others);
    peak_kb = std::max(peak_kb, t.peak_kb);
  }
};

// "7.05 s (median of 5, 6.98-7.30 s; load 0.10-0.90, others at most 0.02)"
void PrintTime(const char* what, const Series& s) {
  const auto [fast, slow] =
      std::minmax_element(s.seconds.begin(), s.seconds.end());
  const auto [low, high] = std::minmax_element(s.load.begin(), s.load.end());
  std::printf(
      "%-46s %6.2f s (median of %zu, %.2f-%.2f s; load %.2f-%.2f, "
      "others at most %.2f)\n",
      what, Median(s.seconds), s.seconds.size(), *fast, *slow, *low, *high,
      s.others);
}

// The ratio of each round's run to the same round's reference: the median
// and the spread.
void PrintRatio(const Series& run, const Series& reference, double target) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < run.seconds.size(); ++i) {
    ratios.push_back(run.seconds[i] / reference.seconds[i]);
  }
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%-46s %6.3f (%.3f-%.3f; target: at most %.2f)\n", "  ratio",
              Median(ratios), *low, *high, target);
}

void Check(const Timed& t, const char* what) {
  if (!WIFEXITED(t.status) || WEXITSTATUS(t.status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", what, t.status);
    std::exit(1);
  }
}

// Ends the benchmark unless `folder` holds files: the runs timed must write
// where the benchmark looks.
void CheckFilled(const fs::path& folder) {
  if (fs::is_directory(folder) && !fs::is_empty(folder)) return;
  std::fprintf(stderr, "no file was written into %s\n", folder.c_str());
  std::exit(1);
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
  const int sizes[][3] = {{256, 224, 0},   {320, 240, 0}, {224, 288, 90},
                          {384, 224, 0},   {640, 480, 0}, {256, 264, 0},
                          {304, 224, 270}, {512, 448, 0}};
  for (int i = 0; i < 20000; ++i) {
    const auto& s = sizes[i % 8];
    out << "\t<machine name=\"m" << 100000 + i
        << "\" sourcefile=\"bench.cpp\">\n"
        << "\t\t<description>Machine " << i << "</description>\n"
        << "\t\t<year>1985</year>\n";
    for (int r = 0; r < 40; ++r) {
      out << "\t\t<rom name=\"m" << i << "." << r
          << "\" size=\"16384\" crc=\"0badf00d\" "
             "sha1=\"0123456789abcdef0123456789abcdef01234567\" "
             "region=\"maincpu\" offset=\"0\"/>\n";
    }
    out << "\t\t<chip type=\"cpu\" tag=\"maincpu\" name=\"Z80\" "
           "clock=\"3072000\"/>\n"
        << "\t\t<display tag=\"screen\" type=\"raster\" rotate=\"" << s[2]
        << "\" width=\"" << s[0] << "\" height=\"" << s[1]
        << "\" refresh=\"60.000000\" />\n"
        << "\t\t<driver status=\"good\" emulation=\"good\" "
           "savestate=\"supported\"/>\n"
        << "\t</machine>\n";
  }
  out << "</mame>\n";
}

}  // namespace

// The floor: writes every file of `reference` into `ini` under the same
// name, with the same bytes, the way the tool writes (one thread, a
// temporary file renamed over the old one), then flushes `ini` once as the
// run does; prints the seconds that took, with the reading of `reference`
// when `reading` is set.
int Floor(const fs::path& reference, const fs::path& ini, bool reading) {
  const auto read_start = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(reference)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back((ini / entry.path().filename()).string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::sort(files.begin(), files.end());
  std::unique_ptr<qv::Disk> disk = qv::MakeRealDisk();
  const auto start = reading ? read_start : std::chrono::steady_clock::now();
  for (const auto& [path, bytes] : files) {
    std::string error;
    if (!disk->WriteFileAtomically(path, bytes, &error)) {
      std::fprintf(stderr, "floor: %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
  }
  std::string error;
  if (!disk->FlushFolder(ini.string(), &error)) {
    std::fprintf(stderr, "floor: %s: %s\n", ini.c_str(), error.c_str());
    return 1;
  }
  std::printf("%.6f\n", std::chrono::duration<double>(
                            std::chrono::steady_clock::now() - start)
                            .count());
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && (std::string(argv[1]) == "--floor" ||
                    std::string(argv[1]) == "--floor-reading")) {
    return Floor(argv[2], argv[3], std::string(argv[1]) == "--floor-reading");
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string tool = qv::JoinPath(qv::ProgramFolder(), "quorvane-ini");
  const fs::path work =
      fs::temp_directory_path() / ("qv-run-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  // The listings the runs save go into a folder of the benchmark's own.
  setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
  const bool emulator = fs::exists(kEmulator);
  const fs::path listing = work / "listing.xml";
  std::printf("%ld processors, load average %.2f at the start\n",
              sysconf(_SC_NPROCESSORS_ONLN), Load());

  // The options of every run that has its files change: --dashes on and off
  // in turn, each replacing the whole file, so that every byte differs.
  auto changing = [](std::vector<std::string> run, int turn) {
    run.push_back("--replace-whole");
    if (turn % 2 == 0) run.push_back("--dashes");
    return run;
  };

  if (emulator) {
    // One emulator folder for each side, each with a link to the emulator;
    // each run takes it for its home, so that the files go where the
    // emulator reads them there (its inipath: ~/.mame first).
    auto emulator_folder = [&](const char* name) {
      const fs::path folder = work / name;
      fs::create_directories(folder / ".mame");
      fs::create_symlink(kEmulator, folder / "mame");
      return folder;
    };
    const fs::path same = emulator_folder("same");
    const fs::path other = emulator_folder("other");
    const fs::path empty = emulator_folder("empty");
    auto saved = [&](const fs::path& folder) {
      return std::vector<std::string>{
          "/usr/bin/env", "HOME=" + folder.string(),  tool,
          "--mame",       (folder / "mame").string(), "-q"};
    };
    auto run = [&](const fs::path& folder) {
      std::vector<std::string> args = saved(folder);
      args.push_back("--fresh-listing");
      return args;
    };
    Check(RunChild(run(same), ""), "filling the ini folder");
    Check(RunChild(changing(run(other), 1), ""), "filling the ini folder");
    CheckFilled(same / ".mame");
    CheckFilled(other / ".mame");
    // The files of the other options, for the floor of the re-runs that
    // change every file.
    const fs::path other_files = work / "other-files";
    fs::create_directories(other_files);
    std::vector<std::string> fill_other = changing(run(other), 0);
    fill_other.push_back("--ini-dir");
    fill_other.push_back(other_files.string());
    Check(RunChild(fill_other, ""), "filling the floor's files");
    const std::vector<std::string> piped = {
        "/bin/sh", "-c", "\"$0\" -listxml | cat > /dev/null", kEmulator};
    Series pipe, up_to_date, all_change, into_empty;
    Series saved_up_to_date, saved_floor, saved_all_change;
    const fs::path floor_seconds = work / "saved-floor.txt";
    for (int round = 0; round < rounds; ++round) {
      double load = Load();
      const Timed p = RunChild(piped, "");
      Check(p, "the emulator's -listxml");
      pipe.Add(p, load);
      load = Load();
      const Timed u = RunChild(run(same), "");
      Check(u, "quorvane-ini --mame");
      up_to_date.Add(u, load);
      load = Load();
      // The folder holds the files of turn 1 at the start of each round.
      const Timed c = RunChild(changing(run(other), 0), "");
      Check(c, "quorvane-ini --mame");
      all_change.Add(c, load);
      EmptyFolder(empty / ".mame");
      load = Load();
      const Timed e = RunChild(run(empty), "");
      Check(e, "quorvane-ini --mame");
      into_empty.Add(e, load);
      load = Load();
      const Timed s = RunChild(saved(same), "");
      Check(s, "quorvane-ini --mame, saved listing");
      saved_up_to_date.Add(s, load);
      // The floor puts the other options' files into place; the run then
      // changes every one of them back.
      load = Load();
      Timed f = RunChild(
          {qv::JoinPath(qv::ProgramFolder(), "run_bench"), "--floor-reading",
           other_files.string(), (other / ".mame").string()},
          floor_seconds.string());
      Check(f, "the floor");
      std::ifstream(floor_seconds) >> f.seconds;
      saved_floor.Add(f, load);
      load = Load();
      const Timed a = RunChild(changing(saved(other), 1), "");
      Check(a, "quorvane-ini --mame, saved listing");
      saved_all_change.Add(a, load);
    }
    PrintTime("emulator -listxml | cat > /dev/null:", pipe);
    PrintTime("quorvane-ini --mame, files up to date:", up_to_date);
    PrintRatio(up_to_date, pipe, 1.05);
    PrintTime("quorvane-ini --mame, every file changes:", all_change);
    PrintRatio(all_change, pipe, 1.15);
    PrintTime("quorvane-ini --mame, empty ini folder:", into_empty);
    std::printf("%-46s %6.3f\n", "  ratio",
                Median(into_empty.seconds) / Median(pipe.seconds));
    std::printf(
        "peak memory of the tool or its emulator: %.1f MB\n",
        std::max({up_to_date.peak_kb, all_change.peak_kb, into_empty.peak_kb}) /
            1024.0);
    PrintTime("saved listing, files up to date:", saved_up_to_date);
    PrintRatio(saved_up_to_date, pipe, 0.10);
    PrintTime("floor (reading the same files, writing them):", saved_floor);
    PrintTime("saved listing, every file changes:", saved_all_change);
    PrintRatio(saved_all_change, saved_floor, 1.0);
    std::printf(
        "peak memory of the tool or its -version: %.1f MB\n",
        std::max(saved_up_to_date.peak_kb, saved_all_change.peak_kb) / 1024.0);
    Check(RunChild({kEmulator, "-listxml"}, listing.string()),
          "saving the emulator's listing");
  } else {
    std::printf(
        "no emulator at %s: the runs against it are not timed; a "
        "made-up listing stands in for its own\n",
        kEmulator);
    WriteMadeUpListing(listing);
  }

  // The floor writes the files of one set of options (kept in a folder of
  // their own); the tool, run with the other, changes every one of them
  // back. The floor runs as a process of its own, as the tool does, so that
  // neither's peak memory counts the other's files.
  const fs::path ini = work / "ini";
  const fs::path reference = work / "reference";
  EmptyFolder(ini);
  EmptyFolder(reference);
  const std::vector<std::string> listing_run = {
      tool, "--listing", listing.string(), "--ini-dir", ini.string(), "-q"};
  Check(RunChild(changing(listing_run, 1), ""), "quorvane-ini --listing");
  Check(RunChild(changing({tool, "--listing", listing.string(), "--ini-dir",
                           reference.string(), "-q"},
                          1),
                 ""),
        "quorvane-ini --listing");
  const std::size_t files = static_cast<std::size_t>(std::distance(
      fs::directory_iterator(reference), fs::directory_iterator{}));
  const fs::path floor_time = work / "floor.txt";
  auto floor = [&]() -> Timed {
    Timed timed = RunChild({qv::JoinPath(qv::ProgramFolder(), "run_bench"),
                            "--floor", reference.string(), ini.string()},
                           floor_time.string());
    Check(timed, "the floor");
    std::ifstream in(floor_time);
    in >> timed.seconds;
    return timed;
  };
  Series base, all_change, up_to_date;
  for (int round = 0; round < rounds; ++round) {
    double load = Load();
    base.Add(floor(), load);
    load = Load();
    const Timed c = RunChild(changing(listing_run, 0), "");
    Check(c, "quorvane-ini --listing");
    all_change.Add(c, load);
    load = Load();
    const Timed u = RunChild(changing(listing_run, 0), "");
    Check(u, "quorvane-ini --listing");
    up_to_date.Add(u, load);
  }
  std::printf("listing: %.1f MB, %zu files\n",
              static_cast<double>(fs::file_size(listing)) / 1e6, files);
  PrintTime("floor (the same files, one thread, flush):", base);
  PrintTime("quorvane-ini --listing, every file changes:", all_change);
  PrintRatio(all_change, base, 1.0);
  PrintTime("quorvane-ini --listing, files up to date:", up_to_date);
  std::printf("peak memory of the tool: %.1f MB\n",
              std::max(all_change.peak_kb, up_to_date.peak_kb) / 1024.0);
  fs::remove_all(work);
  return 0;
}
