// Times a whole generation (parse, match, write, and the one flush of the
// ini folder at its end) of a large listing against a baseline that only
// writes the same files with the same bytes the same way and flushes them
// the same way, and reports the time of the flush and peak memory.
//
//   generate_bench [games]   (default 40000)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "generate/run.h"
#include "platform/disk.h"
#include "platform/forwarding_disk.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// Makes a synthetic listing, runs the generator over it once untimed to warm up, and keeps the
// resulting files in memory as the baseline's input. Each round then times the baseline and the
// generator in turn, both starting from an emptied ini folder. Both go through one shared disk
// wrapper that adds up flush time, so every timed side clears that counter before it starts and
// takes it afterwards. The memory readings surround the warm-up run and come before the files are
// loaded, because the process peak never goes down.
struct Screen {
  int width, height;
  bool vertical;
};

constexpr Screen kScreens[] = {
    {224, 288, true},  {256, 224, false}, {320, 240, false}, {384, 224, false},
    {240, 320, true},  {640, 480, false}, {512, 448, false}, {256, 264, false},
    {304, 224, false}, {400, 256, false}, {288, 224, true},  {800, 600, false},
};

// Every value follows from the index, so the same count gives the same bytes. Game 45, for
// example, becomes g100045 with year 1985 (70 + 45 % 30) and screen 45 % 12 = 9, a horizontal
// 400x256.
void WriteListing(const fs::path& path, int games) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < games; ++i) {
    const Screen& s = kScreens[i % std::size(kScreens)];
    const std::string name = "g" + std::to_string(100000 + i);
    out << "game (\n"
        << "\tname " << name << "\n"
        << "\tdescription \"Benchmark game " << i << " (set 1)\"\n"
        << "\tyear 19" << (70 + i % 30) << "\n"
        << "\tmanufacturer \"Bench\"\n"
        << "\trom ( name " << name << ".1a size 16384 crc 0badf00d sha1 "
        << "0123456789abcdef0123456789abcdef01234567 region maincpu offset 0 "
           ")\n"
        << "\trom ( name " << name << ".2a size 16384 crc 0ddba115 sha1 "
        << "76543210fedcba9876543210fedcba9876543210 region maincpu offset "
           "4000 )\n"
        << "\tchip ( type cpu name Z80 clock 3072000 )\n"
        << "\tchip ( type audio name AY8910 clock 1536000 )\n"
        << "\tvideo ( screen raster orientation "
        << (s.vertical ? "vertical" : "horizontal") << " x " << s.width << " y "
        << s.height << " aspectx 4 aspecty 3 freq 60.000000 )\n"
        << "\tsound ( channels 1 )\n"
        << "\tinput ( players 2 control joy8way buttons 2 coins 2 )\n"
        << ")\n\n";
  }
}

// The real disk, with the time its flushes take.
class TimedFlushDisk : public qv::ForwardingDisk {
 public:
  explicit TimedFlushDisk(std::unique_ptr<qv::Disk> disk)
      : ForwardingDisk(std::move(disk)) {}
  bool FlushFolder(const std::string& folder, std::string* error) override {
    const auto start = std::chrono::steady_clock::now();
    const bool flushed = ForwardingDisk::FlushFolder(folder, error);
    // Adds rather than assigns, so several flushes in one round are summed, and a failed flush
    // counts too.
    flush_time_ += std::chrono::steady_clock::now() - start;
    return flushed;
  }
  // The time spent flushing since the last call.
  std::chrono::steady_clock::duration TakeFlushTime() {
    const auto taken = flush_time_;
    flush_time_ = {};
    return taken;
  }

 private:
  std::chrono::steady_clock::duration flush_time_{};
};

// Keeps the host from affecting the measurement: Sleep returns at once, status and notices go
// nowhere, and StopRequested never ends a run early.
class QuietHost : public qv::RunHost {
 public:
  void SetStatus(const std::string&) override {}
  void Pump() override {}
  void Sleep(int) override {}
  bool StopRequested() override { return false; }
  void Notice256x264(const std::string&) override {}
};

// The high-water mark of the whole process, which Linux gives in kilobytes. It cannot be reset, so
// a reading covers everything allocated up to then.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Leaves an empty folder whether or not the path existed. The timed sides call it before starting
// their clock, so deleting the previous round's files is not measured.
void FreshFolder(const fs::path& path) {
  fs::remove_all(path);
  fs::create_directories(path);
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 40000;
  constexpr int kRounds = 5;
  // The process id in the name keeps benchmarks running at the same time out of each other's
  // files.
  const fs::path work =
      fs::temp_directory_path() / ("qv-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  const fs::path listing = work / "listinfo2.txt";
  WriteListing(listing, games);

  auto disk = std::make_unique<TimedFlushDisk>(qv::MakeRealDisk());
  std::unique_ptr<qv::ProcessRunner> runner = qv::MakeRealProcessRunner();
  qv::Catalogue catalogue;
  // An optional second argument names the catalogue file; otherwise the one in the program's
  // folder is loaded.
  const std::string catalogue_path =
      argc > 2 ? argv[2]
               : qv::JoinPath(qv::ProgramFolder(), qv::kCatalogueFileName);
  if (std::string e;
      !qv::LoadCatalogueFile(*disk, catalogue_path, catalogue, &e)) {
    std::fprintf(stderr, "%s: %s\n", catalogue_path.c_str(), e.c_str());
    return 1;
  }
  qv::RunOptions options;
  options.listing_path = listing.string();
  options.ini_folder = (work / "ini").string();
  options.stretch.non_interlace_entry =
      catalogue.non_interlace.at(catalogue.non_interlace_default);
  options.stretch.interlace_entry = qv::kAutoEntry;
  options.ini.d3d = true;
  options.writer_thread = true;  // as the command line writes
  QuietHost host;

  // A round's time, and the part of it that the flush took.
  struct Timing {
    // Larger than any real round, so the first round always replaces it when the best is picked.
    double total = 1e9;
    double flush = 0;
  };
  qv::RunSummary summary;
  auto generate = [&]() -> Timing {
    FreshFolder(work / "ini");
    disk->TakeFlushTime();
    const auto start = std::chrono::steady_clock::now();
    const qv::RunResult r = qv::Run(options, catalogue, *disk, *runner, host);
    // Braced initializers are evaluated left to right, so the clock is read before the flush time
    // is taken. The total includes the flush; subtracting the second value gives the time without
    // it.
    const Timing took{Seconds(std::chrono::steady_clock::now() - start),
                      Seconds(disk->TakeFlushTime())};
    if (r.outcome != qv::RunResult::Outcome::kCompleted) {
      std::fprintf(stderr, "run failed: %s\n", r.message.c_str());
      std::exit(1);
    }
    summary = r.summary;
    return took;
  };
  const long before = PeakKilobytes();
  generate();  // warms the caches; its files feed the baseline
  const long peak = PeakKilobytes();

  // The baseline writes the very files the generation wrote.
  std::vector<std::pair<std::string, std::string>> files;
  // Must run before the first baseline round, which empties this folder. Holding the bytes in
  // memory also keeps reading them out of the baseline's time.
  for (const auto& entry : fs::directory_iterator(work / "ini")) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(entry.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Directory iteration has no specified order; sorting makes every baseline round write in name
  // order.
  std::sort(files.begin(), files.end());
  auto write_baseline = [&]() -> Timing {
    const fs::path folder = work / "ini";
    FreshFolder(folder);
    const std::string base = folder.string();
    disk->TakeFlushTime();
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    for (const auto& [name, bytes] : files) {
      if (!disk->WriteFileAtomically(qv::JoinPath(base, name), bytes, &error)) {
        std::fprintf(stderr, "baseline write failed: %s\n", error.c_str());
        std::exit(1);
      }
    }
    if (!disk->FlushFolder(base, &error)) {
      std::fprintf(stderr, "baseline flush failed: %s\n", error.c_str());
      std::exit(1);
    }
    return {Seconds(std::chrono::steady_clock::now() - start),
            Seconds(disk->TakeFlushTime())};
  };

  // Rounds alternate so both see the same state of the disk; the best of
  // each counts, with and without its flush.
  Timing generation, baseline;
  // These minima are kept apart from the best totals and may come from different rounds. With
  // rounds of 2.0 s (flush 0.5) and 2.1 s (flush 0.9), the best total is 2.0, the best unflushed
  // time 1.2 and the best flush 0.5, so the printed figures need not add up.
  double generation_unflushed = 1e9, baseline_unflushed = 1e9;
  double generation_flush = 1e9, baseline_flush = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const Timing b = write_baseline();
    const Timing g = generate();
    if (b.total < baseline.total) baseline = b;
    if (g.total < generation.total) generation = g;
    baseline_unflushed = std::min(baseline_unflushed, b.total - b.flush);
    generation_unflushed = std::min(generation_unflushed, g.total - g.flush);
    baseline_flush = std::min(baseline_flush, b.flush);
    generation_flush = std::min(generation_flush, g.flush);
  }
  fs::remove_all(work);

  std::printf("games: %lld read, %lld files written\n",
              static_cast<long long>(summary.games),
              static_cast<long long>(summary.written));
  std::printf("generation (parse, match, write, flush): %.3f s\n",
              generation.total);
  std::printf("baseline (write the same files, flush):  %.3f s\n",
              baseline.total);
  // A ratio of 1.2 means that generating took 20% longer than just writing and flushing the same
  // files.
  std::printf("ratio: %.3f\n", generation.total / baseline.total);
  std::printf(
      "without the flush: generation %.3f s, baseline %.3f s, "
      "ratio %.3f\n",
      generation_unflushed, baseline_unflushed,
      generation_unflushed / baseline_unflushed);
  std::printf(
      "the flush of the ini folder: %.3f s in the generation, "
      "%.3f s in the baseline (best of %d)\n",
      generation_flush, baseline_flush, kRounds);
  std::printf("peak memory: %.1f MB before the first run, %.1f MB after it\n",
              before / 1024.0, peak / 1024.0);
  return 0;
}
