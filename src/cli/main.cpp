// quorvane-ini: the generation run from the command line.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/error_lines.h"
#include "generate/game_file.h"
#include "generate/mode_report.h"
#include "generate/run.h"
#include "generate/saved_listing.h"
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
int UnlessStandardErrorLost(int code, qv::ErrorLines& lines) {
  const bool lost = lines.Lost() || std::fflush(stderr) != 0 ||
                    std::ferror(stderr) != 0 || std::cerr.fail();
  return code == 0 && lost ? kExitFailed : code;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<qv::ProcessRunner> runner = qv::MakeRealProcessRunner();
  // Before any other thread: Ctrl-C, a termination request, the terminal
  // going away and Ctrl-\ become a stop that the run sees at its next check.
  // The emulator is ended with it; a second one ends the program at once.
  qv::StopSignals stop_signals;
  // Standard error, whole lines from any thread.
  qv::ErrorLines lines;
  // "stopped" is said once, by the run's end or by the end at once, on a
  // line of its own.
  std::atomic<bool> said_stopped{false};
  const auto say_stopped = [&said_stopped, &lines] {
    if (!said_stopped.exchange(true)) lines.Line("quorvane-ini: stopped");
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
      lines.Line("quorvane-ini: standard output: " + lost);
      return kExitFailed;
    }
    return UnlessStandardErrorLost(code, lines);
  }
  std::unique_ptr<qv::Disk> disk = qv::MakeRealDisk();
  std::string catalogue_path = cli.catalogue;
  qv::Catalogue catalogue;
  if (catalogue_path.empty()) {
    // Beside the program, else where an installation puts it.
    if (std::string error; !qv::LoadCatalogueFromPlaces(
            *disk, qv::CataloguePlaces(qv::ProgramFolder()), catalogue,
            &catalogue_path, &error)) {
      lines.Line("quorvane-ini: " +
                 (catalogue_path.empty() ? "" : catalogue_path + ": ") + error);
      return kExitFailed;
    }
  } else if (std::string error;
             !qv::LoadCatalogueFile(*disk, catalogue_path, catalogue, &error)) {
    lines.Line("quorvane-ini: " + catalogue_path + ": " + error);
    return kExitFailed;
  }
  qv::RunOptions options;
  if (std::string error; !qv::ToRunOptions(cli, catalogue, options, &error)) {
    lines.Line("quorvane-ini: " + error);
    return kExitUsage;
  }
  options.listing_cache = qv::ListingCacheFolder();

  qv::CliHost host(stop_signals, lines, cli.dry_run, cli.quiet,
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
      lines.Line("quorvane-ini: " + result.checked_path +
                 (cli.ini_dir.empty()
                      ? ": the emulator has no ini folder beside it"
                      : ": the ini folder given with --ini-dir does not exist"));
    } else {
      lines.Line("quorvane-ini: " + result.message + " (" +
                 result.checked_path + ")");
    }
    return kExitFailed;
  }
  if (!result.warning.empty()) {
    lines.Line("quorvane-ini: warning: " + result.warning);
  }
  if (!result.keys_note.empty() && !cli.quiet &&
      result.outcome != Outcome::kStopped) {
    lines.Line("quorvane-ini: note: " + result.keys_note);
  }
  // A file system that took only the slow flush is told of once.
  if (const std::string note = disk->FlushNote(); !note.empty() && !cli.quiet) {
    lines.Line("quorvane-ini: note: " + note);
  }
  const qv::RunSummary& s = result.summary;
  if (s.leftovers_removed > 0 && !cli.quiet) {
    lines.Line("quorvane-ini: note: removed " +
               std::to_string(s.leftovers_removed) +
               (s.leftovers_removed == 1
                    ? " temporary file that a killed run had left behind"
                    : " temporary files that killed runs had left behind"));
  }
  for (const std::string& path : s.too_large) {
    lines.Line("quorvane-ini: " + path +
               ": larger than a game INI file of this tool's (" +
               std::to_string(qv::kMaxGameIniBytes / 1024) + " KB); left alone");
  }
  for (const std::string& path : s.read_only) {
    lines.Line("quorvane-ini: " + path + ": read-only; left alone");
  }
  for (const std::string& path : s.changed) {
    lines.Line("quorvane-ini: " + path +
               ": changed by another program each time it was read; left "
               "alone");
  }
  if (!cli.quiet || result.outcome != Outcome::kCompleted) {
    std::ostringstream summary;
    summary << s.games << " games read, " << s.written << " files written, "
            << s.left_alone << " left alone, " << s.passed_over
            << " passed over, " << s.up_to_date << " up to date, "
            << s.owners_lines << " with lines of their own kept";
    if (!s.too_large.empty()) {
      summary << ", " << s.too_large.size() << " too large to update";
    }
    if (!s.read_only.empty()) {
      summary << ", " << s.read_only.size() << " read-only";
    }
    if (!s.changed.empty()) {
      summary << ", " << s.changed.size() << " changing";
    }
    summary << " in " << std::fixed << std::setprecision(1) << seconds.count()
            << " s";
    if (result.keys) summary << "; " << qv::KeySetName(*result.keys) << " keys";
    if (result.saved_listing_at) {
      summary << "; saved listing of " << options.executable_path << ", "
              << qv::FormatSavedAt(*result.saved_listing_at);
    }
    if (!cli.dry_run) summary << "; INI files in " << result.ini_folder;
    lines.Line(summary.str());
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
    lines.Line("quorvane-ini: standard output: " + output_error);
    return kExitFailed;
  }
  switch (result.outcome) {
    case Outcome::kCompleted:
      return UnlessStandardErrorLost(0, lines);
    case Outcome::kStopped:
      say_stopped();
      return qv::kStoppedExitStatus;
    default:
      if (options.stretch.non_interlace_entry.empty() &&
          result.failure == qv::RunResult::Failure::kStretchEntry) {
        // The only way to that error here: a game to stretch with the
        // non-interlace resolution, and none to be had.
        lines.Line("quorvane-ini: " + catalogue_path +
                   ": no mode up to 288 lines, so no resolution for the "
                   "non-interlace stretch (" +
                   result.message + ")");
        return kExitFailed;
      }
      lines.Line("quorvane-ini: " + result.message);
      return kExitFailed;
  }
}
