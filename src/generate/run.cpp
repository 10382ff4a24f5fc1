#include "generate/run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "generate/emulator_listing.h"
#include "generate/game_file.h"
#include "generate/game_keys.h"
#include "generate/ini_sink.h"
#include "generate/mode_match.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/out_of_memory.h"

namespace qv {
namespace {

// Game INI files waiting for the writer thread: enough to ride out a slow
// file, few enough that memory does not grow with the listing.
constexpr std::size_t kWriterQueue = 32;

class Runner {
 public:
  Runner(const RunOptions& options, const Catalogue& catalogue, Disk& disk,
         ProcessRunner& processes, RunHost& host)
      : options_(options),
        modes_(ModesOf(catalogue)),
        disk_(disk),
        processes_(processes),
        host_(host) {}

  // Never raises: an error that escapes the run (out of memory) becomes its
  // result.
  RunResult Go() {
    try {
      return GoUnguarded();
    } catch (const std::bad_alloc&) {
      // Memory that ran out outside the listing readers' own loop, such as
      // while the listing's format is told.
      const std::string reading = listing_ ? listing_->Reading() : "";
      return Failed((reading.empty() ? "" : reading + ": ") + kOutOfMemory);
    } catch (const std::exception& e) {
      return Failed(e.what());
    }
  }

 private:
  RunResult GoUnguarded();
  RunResult CheckFailed(RunResult::Check check, const char* text,
                        const char* caption, const std::string& path) {
    result_.failed_check = check;
    result_.checked_path = path;
    result_.outcome = RunResult::Outcome::kCheckFailed;
    result_.message = text;
    result_.caption = caption;
    return result_;
  }
  RunResult Failed(std::string message,
                   RunResult::Failure failure = RunResult::Failure::kOther) {
    result_.outcome = RunResult::Outcome::kFailed;
    result_.failure = failure;
    result_.message = std::move(message);
    return result_;
  }
  RunResult Stopped() {
    result_.outcome = RunResult::Outcome::kStopped;
    return result_;
  }
  // Completion promises that the files are on disk: the ini folder is
  // flushed first, and a flush that fails fails the run.
  RunResult Completed() {
    Keys();
    std::string error;
    // Also when this run wrote nothing: an earlier run's files that were
    // renamed into place and never flushed (it failed or was stopped)
    // are put on disk now, before this run calls them done.
    bool flushed = true;
    if (!options_.dry_run) {
      host_.AwaitDisk([&] {
        flushed = disk_.FlushFolder(result_.ini_folder, &error);
      });
    }
    if (!flushed) {
      return Failed(result_.ini_folder +
                    ": the files written could not be flushed to disk: " +
                    error);
    }
    host_.SetStatus(kStatusCompleted);
    result_.outcome = RunResult::Outcome::kCompleted;
    return result_;
  }

  // Runs the per-game loop (ReadGames). The game INI files go through a
  // sink (a writer thread for the command line); every file handed over is
  // written, or has failed, when this returns. `feeding`: the emulator
  // whose output the games are, ended at once when a write fails.
  LoopEnd ProcessGames(GameSource& games, RunningProcess* feeding,
                       std::string* read_error);
  // Reads the games and hands over their files. The listing readers raise
  // ReadError from deep in a parse; this is the one place the run catches
  // it, and it comes back as kReadFailed with its text in `read_error`.
  LoopEnd ReadGames(GameSource& games, std::string* read_error);
  // Ends the run with a failed write, counting the games up to its own.
  void WriteFailed(std::string error);
  // Adds what the sink's files came to to the summary.
  void TakeTally();
  // The keys to write, decided on the first call, with the note of why the
  // classic ones were taken.
  KeySet Keys() {
    if (!result_.keys) {
      result_.keys = listing_->Keys();
      result_.keys_note = listing_->KeysNote();
    }
    return *result_.keys;
  }

  const RunOptions& options_;
  const std::vector<CatalogueMode> modes_;  // the catalogue, read once
  Disk& disk_;
  ProcessRunner& processes_;
  RunHost& host_;
  RunResult result_;
  std::unique_ptr<EmulatorListing> listing_;
  std::unique_ptr<IniSink> sink_;
  RunSummary before_;  // as counted before the current sink
};

LoopEnd Runner::ProcessGames(GameSource& games, RunningProcess* feeding,
                             std::string* read_error) {
  if (options_.dry_run) {
    sink_ = MakeDryRunSink(disk_);
  } else if (options_.writer_thread) {
    // A reader that waits on the emulator's output would not see a failed
    // write until the emulator writes again: the emulator is ended at once.
    sink_ = MakeWriterThreadSink(disk_, kWriterQueue, [feeding] {
      if (feeding) feeding->Kill();
    });
  } else {
    sink_ = MakeImmediateSink(disk_);
  }
  before_ = result_.summary;
  const LoopEnd end = ReadGames(games, read_error);
  // Every file handed to the writer is written, or has failed, before the
  // loop's end is acted on; a failed write comes first, as its game came
  // first in the listing.
  std::string error;
  const bool written = sink_->Finish(&error);
  TakeTally();
  if (!written) {
    WriteFailed(std::move(error));
    return LoopEnd::kRunEnded;
  }
  return end;
}

void Runner::WriteFailed(std::string error) {
  // The run ends at the game whose file failed, as if nothing after it had
  // been read: the games read are those passed over and those the sink was
  // done with before it, and the failed one. (A game is counted as passed
  // over only once the files before it are in place.)
  TakeTally();
  RunSummary& summary = result_.summary;
  summary.games = before_.games + (summary.passed_over - before_.passed_over) +
                  sink_->Tally().games + 1;
  Failed(std::move(error));
}

void Runner::TakeTally() {
  IniTally tally = sink_->Tally();
  RunSummary& summary = result_.summary;
  summary.written = before_.written + tally.written;
  summary.left_alone = before_.left_alone + tally.left_alone;
  summary.up_to_date = before_.up_to_date + tally.up_to_date;
  summary.owners_lines = before_.owners_lines + tally.owners_lines;
  summary.owners_lines_up_to_date =
      before_.owners_lines_up_to_date + tally.owners_lines_up_to_date;
  summary.owners_lines_named = before_.owners_lines_named;
  AddOwnersLinesNamed(summary.owners_lines_named,
                      std::move(tally.owners_lines_named));
  summary.too_large = before_.too_large;
  for (std::string& path : tally.too_large) {
    summary.too_large.push_back(std::move(path));
  }
  summary.read_only = before_.read_only;
  for (std::string& path : tally.read_only) {
    summary.read_only.push_back(std::move(path));
  }
  summary.changed = before_.changed;
  for (std::string& path : tally.changed) {
    summary.changed.push_back(std::move(path));
  }
}

LoopEnd Runner::ReadGames(GameSource& games, std::string* read_error) {
  const std::string& ini_folder = result_.ini_folder;
  RunSummary& counted = result_.summary;
  Game game;
  std::string error;
  for (;;) {
    NextResult next;
    try {
      next = games.Next(game);
    } catch (const ReadError& e) {
      *read_error = e.what();
      return LoopEnd::kReadFailed;
    } catch (const std::bad_alloc&) {
      // A line, or a single XML token, too long for the memory at hand.
      *read_error = kOutOfMemory;
      return LoopEnd::kReadFailed;
    }
    if (next == NextResult::kEnd) return LoopEnd::kListingEnd;
    if (next == NextResult::kStopped) {
      Stopped();
      return LoopEnd::kRunEnded;
    }
    ++counted.games;
    if (!IsSafeGameName(game.name)) {
      // What the user is told about a game comes after the files of the
      // games before it, or not at all when one of those failed.
      if (!sink_->Settle(&error)) return LoopEnd::kRunEnded;
      ++counted.passed_over;
      host_.GamePassedOver(game.name);
      continue;
    }
    const ModeMatch match =
        MatchMode(game.width, game.height, game.vertical,
                  options_.monitor_vertical, options_.stretch.cap_256,
                  modes_);
    StretchChoice choice;
    if (!ChooseStretch(match, options_.stretch, &choice, &error)) {
      Failed(error, RunResult::Failure::kStretchEntry);
      return LoopEnd::kRunEnded;
    }
    if (choice.notice_256x264) {
      if (!sink_->Settle(&error)) return LoopEnd::kRunEnded;
      host_.Notice256x264(game.name);
    }

    GameReport report;
    report.width = choice.width;
    report.height = choice.height;
    report.stretch = choice.stretch;
    report.no_mode_fits = match.no_mode_fits;
    report.keys = Keys();
    if (listing_->KeysStopped()) {
      Stopped();
      return LoopEnd::kRunEnded;
    }
    IniOptions ini = options_.ini;
    ini.keys = report.keys;
    IniJob job;
    job.path = GameIniPath(ini_folder, game.name);
    job.game_name = game.name;
    job.contents = FormatGameIni(game.name, choice.stretch, choice.width,
                                 choice.height, ini);
    job.keys = KeysWritten(ini.keys, choice.stretch, ini.d3d);
    job.options = ini;
    // A dry run works out at once what the file on disk would come to, by
    // the run's own checks, and writes nothing.
    std::optional<GameFileResult> decided;
    // A refused job: ProcessGames reports the failure.
    if (!sink_->Put(std::move(job), &decided, &error)) {
      return LoopEnd::kRunEnded;
    }
    if (decided) {
      report.outcome = decided->outcome;
      report.owners_lines = decided->owners_lines;
    }
    report.listing_position = games.Position();
    report.listing_size = games.SizeHint();
    report.game = std::move(game);
    host_.GameDone(report);
  }
}

RunResult Runner::GoUnguarded() {
  host_.Pump();
  host_.Pump();
  const bool from_emulator = options_.listing_path.empty();
  const std::string& executable = options_.executable_path;
  std::string emulator_folder;
  if (from_emulator || !executable.empty()) {
    // A path the system cannot be handed is named as such, never as a file
    // that is not there.
    if (std::string problem = disk_.PathProblem(executable); !problem.empty()) {
      return Failed(executable + ": " + problem);
    }
    if (!disk_.FileExists(executable)) {
      return CheckFailed(RunResult::Check::kExecutable, kMissingExecutable,
                         kMissingExecutableCaption, executable);
    }
    emulator_folder = FolderOf(executable);
  }
  result_.ini_folder = options_.ini_folder.empty()
                           ? JoinPath(emulator_folder, "ini")
                           : options_.ini_folder;
  if (std::string problem = disk_.PathProblem(result_.ini_folder);
      !problem.empty()) {
    return Failed(result_.ini_folder + ": " + problem);
  }
  if (!options_.dry_run && !disk_.FolderExists(result_.ini_folder)) {
    return CheckFailed(RunResult::Check::kIniFolder, kMissingIniFolder,
                       kMissingIniFolderCaption, result_.ini_folder);
  }
  listing_ = std::make_unique<EmulatorListing>(options_, disk_, processes_,
                                               host_, emulator_folder);
  const ListingEnd end = listing_->Read(
      [this](GameSource& games, RunningProcess* feeding,
             std::string* read_error) {
        return ProcessGames(games, feeding, read_error);
      });
  result_.saved_listing_at = listing_->SavedAt();
  switch (end.kind) {
    case ListingEnd::Kind::kCompleted:
      result_.warning = end.warning;
      return Completed();
    case ListingEnd::Kind::kStopped:
      return Stopped();
    case ListingEnd::Kind::kFailed:
      return Failed(end.message);
    case ListingEnd::Kind::kLoopEnded:
      break;
  }
  return result_;
}

}  // namespace

RunResult Run(const RunOptions& options, const Catalogue& catalogue,
              Disk& disk, ProcessRunner& runner, RunHost& host) {
  Runner run(options, catalogue, disk, runner, host);
  return run.Go();
}

}  // namespace qv
