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
#include "cli/end_of_run.h"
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

using qv::kExitFailed;
using qv::kExitUsage;

// Standard error that could not be written (a closed pipe) fails what would
// otherwise succeed, though nothing can say so.
int UnlessStandardErrorLost(int code, qv::ErrorLines& lines) {
  const bool lost = lines.Lost() || std::fflush(stderr) != 0 ||
                    std::ferror(stderr) != 0 || std::cerr.fail();
  return code == 0 && lost ? kExitFailed : code;
}

// Loads the catalogue `path` names, or, when it names none, the one beside
// the program, else where an installation puts it (`path` then says which).
// False with `error`, which names the file when there is one.
bool LoadCatalogue(qv::Disk& disk, qv::Catalogue& catalogue, std::string* path,
                   std::string* error) {
  const bool loaded =
      path->empty() ? qv::LoadCatalogueFromPlaces(
                          disk, qv::CataloguePlaces(qv::ProgramFolder()),
                          catalogue, path, error)
                    : qv::LoadCatalogueFile(disk, *path, catalogue, error);
  if (!loaded && !path->empty()) *error = *path + ": " + *error;
  return loaded;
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
  if (const int code = qv::ParseCommandLine(static_cast<int>(arguments.size()),
                                            pointers.data(), cli);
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
  if (std::string error;
      !LoadCatalogue(*disk, catalogue, &catalogue_path, &error)) {
    lines.Line("quorvane-ini: " + error);
    return kExitFailed;
  }
  qv::RunOptions options;
  if (std::string error; !qv::ToRunOptions(cli, catalogue, options, &error)) {
    lines.Line("quorvane-ini: " + error);
    return kExitUsage;
  }
  options.listing_cache = qv::ListingCacheFolder();
  options.surroundings = qv::SystemSurroundings();

  qv::CliHost host(stop_signals, lines, cli.dry_run, cli.remove, cli.quiet,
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
  qv::EndOfRunContext context;
  context.quiet = cli.quiet;
  context.dry_run = cli.dry_run;
  context.remove = cli.remove;
  context.ini_dir_given = !cli.ini_dir.empty();
  context.emulator_defaulted = cli.mame_defaulted;
  context.catalogue_path = catalogue_path;
  context.no_stretch_entry = options.stretch.non_interlace_entry.empty();
  context.flush_note = disk->FlushNote();
  context.seconds = seconds.count();
  // A dry run that lost its standard output ended there; a stop by a
  // signal stays a stop.
  context.output_lost =
      !output_error.empty() &&
      (result.outcome != Outcome::kStopped || !stop_signals.Arrived());
  const qv::EndOfRun end = qv::DescribeEndOfRun(result, context);
  for (const std::string& line : end.lines) lines.Line(line);
  if (result.outcome == Outcome::kCheckFailed) return end.exit_code;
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
      return UnlessStandardErrorLost(end.exit_code, lines);
    case Outcome::kStopped:
      say_stopped();
      return end.exit_code;
    default:
      return end.exit_code;
  }
}
