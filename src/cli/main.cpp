// quorvane-ini: the generation run from the command line.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "generate/game_file.h"
#include "generate/mode_report.h"
#include "generate/run.h"
#include "platform/console.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/stop_signals.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Standard error that could not be written (a closed pipe) fails what would
// otherwise succeed, though nothing can say so.
int UnlessStandardErrorLost(int code) {
  const bool lost = std::fflush(stderr) != 0 || std::ferror(stderr) != 0 ||
                    std::cerr.fail();
  return code == 0 && lost ? kExitFailed : code;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<qv::ProcessRunner> runner = qv::MakeRealProcessRunner();
  // Before any other thread: Ctrl-C, a termination request, the terminal
  // going away and Ctrl-\ become a stop that the run sees at its next check.
  // The emulator is ended with it; a second one ends the program at once.
  qv::StopSignals stop_signals;
  // "stopped" is said once, by the run's end or by the end at once.
  std::atomic<bool> said_stopped{false};
  const auto say_stopped = [&said_stopped] {
    if (!said_stopped.exchange(true)) std::fputs("quorvane-ini: stopped\n", stderr);
  };
  stop_signals.Watch([&runner] { runner->Stop(/*at_once=*/false); },
                     [&runner, &stop_signals, &say_stopped] {
                       runner->Stop(/*at_once=*/true);
                       say_stopped();
                       stop_signals.EndProgram();
                     });

  // A write to a closed pipe fails from here on, instead of ending the
  // program where it stands.
  qv::PrepareConsole();
  // The arguments as UTF-8 on every system.
  std::vector<std::string> arguments = qv::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  qv::CliOptions cli;
  if (const int code = qv::ParseCommandLine(
          static_cast<int>(arguments.size()), pointers.data(), cli);
      code >= 0) {
    // --help and --version answer on standard output.
    if (const std::string lost = qv::FlushStandardOutput();
        code == 0 && !lost.empty()) {
      std::cerr << "quorvane-ini: standard output: " << lost << '\n';
      return kExitFailed;
    }
    return UnlessStandardErrorLost(code);
  }
  std::unique_ptr<qv::Disk> disk = qv::MakeRealDisk();
  std::string catalogue_path = cli.catalogue;
  qv::Catalogue catalogue;
  if (catalogue_path.empty()) {
    // Beside the program, else where an installation puts it.
    if (std::string error; !qv::LoadCatalogueFromPlaces(
            *disk, qv::CataloguePlaces(qv::ProgramFolder()), catalogue,
            &catalogue_path, &error)) {
      std::cerr << "quorvane-ini: "
                << (catalogue_path.empty() ? "" : catalogue_path + ": ")
                << error << '\n';
      return kExitFailed;
    }
  } else if (std::string error;
             !qv::LoadCatalogueFile(*disk, catalogue_path, catalogue, &error)) {
    std::cerr << "quorvane-ini: " << catalogue_path << ": " << error << '\n';
    return kExitFailed;
  }
  qv::RunOptions options;
  if (std::string error; !qv::ToRunOptions(cli, catalogue, options, &error)) {
    std::cerr << "quorvane-ini: " << error << '\n';
    return kExitUsage;
  }

  qv::CliHost host(stop_signals, cli.dry_run, cli.quiet,
                   qv::StandardErrorIsTerminal());
  const auto start = std::chrono::steady_clock::now();
  const qv::RunResult result =
      qv::Run(options, catalogue, *disk, *runner, host);
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - start;
  host.EndProgress();
  // What was written to standard output so far, checked before standard
  // error (tied to it) flushes it and the cause is lost.
  std::string output_error = host.FinishOutput();

  using Outcome = qv::RunResult::Outcome;
  if (result.outcome == Outcome::kCheckFailed) {
    if (result.failed_check == qv::RunResult::Check::kIniFolder) {
      std::cerr << "quorvane-ini: " << result.checked_path
                << (cli.ini_dir.empty()
                        ? ": the emulator has no ini folder beside it"
                        : ": the ini folder given with --ini-dir does not exist")
                << '\n';
    } else {
      std::cerr << "quorvane-ini: " << result.message << " ("
                << result.checked_path << ")\n";
    }
    return kExitFailed;
  }
  if (!result.warning.empty()) {
    std::cerr << "quorvane-ini: warning: " << result.warning << '\n';
  }
  if (!result.keys_note.empty() && !cli.quiet &&
      result.outcome != Outcome::kStopped) {
    std::cerr << "quorvane-ini: note: " << result.keys_note << '\n';
  }
  // A file system that took only the slow flush is told of once.
  if (const std::string note = disk->FlushNote(); !note.empty() && !cli.quiet) {
    std::cerr << "quorvane-ini: note: " << note << '\n';
  }
  const qv::RunSummary& s = result.summary;
  for (const std::string& path : s.too_large) {
    std::cerr << "quorvane-ini: " << path
              << ": larger than a game INI file of this tool's ("
              << qv::kMaxGameIniBytes / 1024 << " KB); left alone\n";
  }
  if (!cli.quiet || result.outcome != Outcome::kCompleted) {
    std::cerr << s.games << " games read, " << s.written << " files written, "
              << s.left_alone << " left alone, " << s.passed_over
              << " passed over, " << s.up_to_date << " up to date, "
              << s.owners_lines << " with lines of their own kept";
    if (!s.too_large.empty()) {
      std::cerr << ", " << s.too_large.size() << " too large to update";
    }
    std::cerr << " in " << std::fixed << std::setprecision(1)
              << seconds.count() << " s";
    if (result.keys) std::cerr << "; " << qv::KeySetName(*result.keys) << " keys";
    if (!cli.dry_run) std::cerr << "; INI files in " << result.ini_folder;
    std::cerr << '\n';
  }
  if (result.outcome == Outcome::kCompleted) {
    if (cli.report == "csv") {
      std::cout << qv::FormatReportCsv(host.Report());
    } else if (!cli.report.empty()) {
      std::cout << qv::FormatReportText(host.Report());
    }
  }
  // Everything for standard output has been written: a part of it that was
  // lost fails the run, also a dry run that ended early for it; a stop by a
  // signal stays a stop.
  if (output_error.empty()) output_error = host.FinishOutput();
  if (!output_error.empty() &&
      (result.outcome != Outcome::kStopped || !stop_signals.Arrived())) {
    std::cerr << "quorvane-ini: standard output: " << output_error << '\n';
    return kExitFailed;
  }
  switch (result.outcome) {
    case Outcome::kCompleted:
      return UnlessStandardErrorLost(0);
    case Outcome::kStopped:
      say_stopped();
      return qv::kStoppedExitStatus;
    default:
      if (options.stretch.non_interlace_entry.empty() &&
          result.failure == qv::RunResult::Failure::kStretchEntry) {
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
