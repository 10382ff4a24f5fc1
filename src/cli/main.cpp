// quorvane-ini: the generation run from the command line.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <thread>

#include "catalogue/catalogue.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "generate/run.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Turns Ctrl-C into a stop request that the run sees at its next check. The
// signals are taken by a thread of their own, so nothing runs in a signal
// handler.
class InterruptWatch {
 public:
  InterruptWatch() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR1);  // wakes the thread at the end
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this] {
      for (;;) {
        int signal = 0;
        if (sigwait(&signals_, &signal) != 0) continue;
        if (signal == SIGUSR1) return;
        if (stop_.exchange(true)) _exit(kExitInterrupted);  // a second Ctrl-C
      }
    });
  }
  ~InterruptWatch() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }
  const std::atomic<bool>& stop() const { return stop_; }

 private:
  sigset_t signals_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  qv::CliOptions cli;
  if (const int code = qv::ParseCommandLine(argc, argv, cli); code >= 0) {
    return code;
  }
  std::unique_ptr<qv::Disk> disk = qv::MakeRealDisk();
  const std::string catalogue_path =
      cli.catalogue.empty()
          ? qv::JoinPath(qv::ProgramFolder(), qv::kCatalogueFileName)
          : cli.catalogue;
  qv::Catalogue catalogue;
  if (std::string error;
      !qv::LoadCatalogueFile(*disk, catalogue_path, catalogue, &error)) {
    std::cerr << "quorvane-ini: " << catalogue_path << ": " << error << '\n';
    return kExitFailed;
  }
  qv::RunOptions options;
  if (std::string error; !qv::ToRunOptions(cli, catalogue, options, &error)) {
    std::cerr << "quorvane-ini: " << error << '\n';
    return kExitUsage;
  }

  InterruptWatch interrupts;
  qv::CliHost host(interrupts.stop(), cli.dry_run, cli.quiet,
                   isatty(STDERR_FILENO) != 0);
  std::unique_ptr<qv::ProcessRunner> runner = qv::MakeRealProcessRunner();
  const auto start = std::chrono::steady_clock::now();
  const qv::RunResult result =
      qv::Run(options, catalogue, *disk, *runner, host);
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - start;
  host.EndProgress();

  using Outcome = qv::RunResult::Outcome;
  if (result.outcome == Outcome::kCheckFailed) {
    std::cerr << "quorvane-ini: " << result.message << " ("
              << result.checked_path << ")\n";
    return kExitFailed;
  }
  if (!result.warning.empty()) {
    std::cerr << "quorvane-ini: warning: " << result.warning << '\n';
  }
  const qv::RunSummary& s = result.summary;
  if (!cli.quiet || result.outcome != Outcome::kCompleted) {
    std::cerr << s.games << " games read, " << s.written << " files written, "
              << s.left_alone << " left alone, " << s.passed_over
              << " passed over in " << std::fixed << std::setprecision(1)
              << seconds.count() << " s";
    if (!cli.dry_run) std::cerr << "; INI files in " << result.ini_folder;
    std::cerr << '\n';
  }
  switch (result.outcome) {
    case Outcome::kCompleted:
      return 0;
    case Outcome::kStopped:
      std::cerr << "quorvane-ini: stopped\n";
      return kExitInterrupted;
    default:
      if (options.stretch.non_interlace_entry.empty() &&
          result.message == qv::kListIndexError) {
        // The only way to that error here: a game to stretch with the
        // non-interlace resolution, and none to be had.
        std::cerr << "quorvane-ini: " << catalogue_path
                  << ": no mode up to 288 lines, so no resolution for the "
                     "non-interlace stretch ("
                  << result.message << ")\n";
        return kExitFailed;
      }
      std::cerr << "quorvane-ini: " << result.message << '\n';
      return kExitFailed;
  }
}
