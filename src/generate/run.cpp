#include "generate/run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "generate/emulator_listing.h"
#include "generate/game_file.h"
#include "generate/game_keys.h"
#include "generate/ini_path.h"
#include "generate/ini_sink.h"
#include "generate/mode_match.h"
#include "generate/option_list.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/out_of_memory.h"

namespace qv {
namespace {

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
  RunResult CheckFailed(RunResult::Check check, std::string text,
                        const char* caption, const std::string& path,
                        std::string reason) {
    result_.failed_check = check;
    // A name looked up as a program is shown as it was typed.
    result_.checked_path =
        HasFolderPart(path) || check == RunResult::Check::kIniFolder
            ? FullPath(path)
            : path;
    result_.check_reason = std::move(reason);
    result_.outcome = RunResult::Outcome::kCheckFailed;
    result_.message = std::move(text);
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
    if (!options_.ini.remove) Keys();
    result_.dashes_ignored =
        options_.ini.add_dashes && result_.keys == KeySet::kCurrent;
    std::string error;
    // Also when this run wrote nothing: an earlier run's files that were
    // renamed into place and never flushed (it failed or was stopped)
    // are put on disk now, before this run calls them done.
    bool flushed = true;
    if (!options_.dry_run) {
      host_.AwaitDisk(
          [&] { flushed = disk_.FlushFolder(result_.ini_folder, &error); });
    }
    if (!flushed) {
      return Failed(
          result_.ini_folder +
          ": the files written could not be flushed to disk: " + error);
    }
    host_.SetStatus(kStatusCompleted);
    result_.outcome = RunResult::Outcome::kCompleted;
    return result_;
  }

  // Reads the games of one source of the listing (ReadGames). The game INI
  // files go through a sink (a writer thread for the command line); every file
  // handed over is written, or has failed, when this returns. `feeding`: the
  // emulator whose output the games are, ended at once when a write fails.
  LoopEnd ProcessGames(GameSource& games, RunningProcess* feeding,
                       std::string* read_error);
  // Reads the games and hands over their files. The listing readers raise
  // ReadError from deep in a parse; this is the one place the run catches
  // it, and it comes back as kReadFailed with its text in `read_error`.
  LoopEnd ReadGames(GameSource& games, std::string* read_error);
  // Chooses the game's mode and makes its file's lines into `job`, noting
  // both in `report`. False when the run ended there (the result says why).
  bool DecideGame(const Game& game, GameReport& report, IniJob& job);
  // Ends the run with a failed write, counting the games up to its own;
  // the sink's tally is taken first.
  void WriteFailed(std::string error);
  // Adds what the sink's files came to to the summary.
  void TakeTally();
  // Finds the emulator named by `typed` (looked up as a shell does when it
  // has no folder). False with `reason` when there is none to run.
  bool FindEmulator(const std::string& typed, std::string* found,
                    std::string* reason);
  // Decides where the files go, from the emulator's option list, and makes
  // a fresh folder of the user's own; false when a check failed (the
  // result says which).
  bool DecideIniFolder(const std::string& emulator_folder);
  // Counts `game_name`'s file when a folder the emulator reads first holds
  // one.
  void NoteShadowed(const std::string& game_name);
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
  // The options with the emulator as found.
  RunOptions found_;
  OptionList option_list_;
  // The folders the emulator reads before the ini folder.
  std::vector<std::string> read_first_;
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
  // over only once the files before it are in place.) The summary holds
  // the sink's tally already.
  RunSummary& summary = result_.summary;
  summary.games = before_.games + (summary.passed_over - before_.passed_over) +
                  (summary.files - before_.files) + 1;
  Failed(std::move(error));
}

void Runner::TakeTally() {
  IniTally& files = result_.summary;
  files = before_;
  files.Add(sink_->Tally());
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
    // A name the emulator reads for a whole class of games would set every
    // game of that class.
    const bool safe = IsSafeGameName(game.name);
    if (!safe || IsClassIniName(game.name)) {
      // What the user is told about a game comes after the files of the
      // games before it, or not at all when one of those failed.
      if (!sink_->Settle(&error)) return LoopEnd::kRunEnded;
      ++counted.passed_over;
      host_.GamePassedOver(game.name, /*class_name=*/safe);
      continue;
    }
    GameReport report;
    IniJob job;
    job.path = GameIniPath(ini_folder, game.name);
    job.game_name = game.name;
    job.options = options_.ini;
    if (!options_.ini.remove && !DecideGame(game, report, job)) {
      return LoopEnd::kRunEnded;
    }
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

bool Runner::DecideGame(const Game& game, GameReport& report, IniJob& job) {
  std::string error;
  const ModeMatch match =
      MatchMode(game.width, game.height, game.vertical,
                options_.monitor_vertical, options_.stretch.cap_256, modes_);
  StretchChoice choice;
  if (!ChooseStretch(match, options_.stretch, &choice, &error)) {
    Failed(error, RunResult::Failure::kStretchEntry);
    return false;
  }
  if (choice.notice_256x264) {
    if (!sink_->Settle(&error)) return false;
    host_.Notice256x264(game.name);
  }
  report.width = choice.width;
  report.height = choice.height;
  report.stretch = choice.stretch;
  report.no_mode_fits = match.no_mode_fits;
  report.keys = Keys();
  if (!read_first_.empty()) NoteShadowed(game.name);
  job.options.keys = report.keys;
  job.contents = FormatGameIni(game.name, choice.stretch, choice.width,
                               choice.height, job.options);
  job.keys = KeysWritten(job.options.keys, choice.stretch, job.options.d3d);
  return true;
}

bool Runner::FindEmulator(const std::string& typed, std::string* found,
                          std::string* reason) {
  const ProgramSearch& search = options_.surroundings.program_search;
  if (typed.empty()) {
    *reason = "no emulator named";
    return false;
  }
  if (!HasFolderPart(typed)) {
    // A name alone, as a shell finds it.
    *found = FindProgram(disk_, typed, search);
    if (!found->empty()) return true;
    std::string where;
    for (const std::string& folder : search.folders) {
      where += (where.empty() ? "" : ", ") + FullPath(folder);
    }
    *reason = where.empty() ? "not found" : "not found in " + where;
    return false;
  }
  *found = typed;
  if (disk_.CanRun(typed)) return true;
  if (disk_.FolderExists(typed)) {
    *reason = "is a folder, not the emulator's program";
  } else if (disk_.FileExists(typed)) {
    *reason = "is a file that cannot be run (it may not be executed)";
  } else if (disk_.EntryExists(typed)) {
    *reason = "is neither a file nor a folder";
  } else {
    *reason = "does not exist";
  }
  return false;
}

bool Runner::DecideIniFolder(const std::string& emulator_folder) {
  const Surroundings& around = options_.surroundings;
  const VariableLookup variable =
      around.variable ? around.variable
                      : [](const std::string&) -> std::optional<std::string> {
    return std::nullopt;
  };
  std::vector<IniPathEntry> entries;
  const std::optional<std::string> inipath = option_list_.Value("inipath");
  if (inipath) entries = IniPathEntries(*inipath, emulator_folder, variable);
  for (const IniPathEntry& entry : entries) {
    result_.read_folders.push_back(entry.folder);
  }
  int entry = -1;
  bool make = false;
  if (!options_.ini_folder.empty()) {
    result_.ini_folder = options_.ini_folder;
    entry = EntryOf(entries, result_.ini_folder, disk_);
  } else if (inipath) {
    const IniFolderChoice choice =
        ChooseIniFolder(entries, emulator_folder, around.home, disk_);
    result_.ini_folder = choice.folder;
    entry = choice.entry;
    make = choice.make;
  } else if (emulator_folder.empty()) {
    // A dry run of a listing file alone: no folder is looked at.
    result_.ini_folder = JoinPath(emulator_folder, "ini");
    return true;
  } else {
    // An emulator that does not tell keeps its files beside it.
    result_.ini_folder = JoinPath(emulator_folder, "ini");
  }
  if (inipath) {
    result_.folder_read = entry >= 0 ? RunResult::FolderRead::kRead
                                     : RunResult::FolderRead::kNotRead;
    for (int i = 0; i < entry; ++i) {
      if (disk_.FolderExists(entries[i].folder)) {
        read_first_.push_back(entries[i].folder);
      }
    }
  }
  if (std::string problem = disk_.PathProblem(result_.ini_folder);
      !problem.empty()) {
    Failed(result_.ini_folder + ": " + problem);
    return false;
  }
  // Taking the tool's lines out makes no folder: a missing one holds none.
  if (make && !options_.ini.remove) {
    // The emulator's own folder in the user's home, not made yet: a fresh
    // installation. A dry run only says it would be made.
    result_.folder_made = true;
    std::string error;
    if (!options_.dry_run && !disk_.MakeOwnFolder(result_.ini_folder, &error)) {
      CheckFailed(RunResult::Check::kIniFolder, MissingIniFolderText(),
                  kMissingIniFolderCaption, result_.ini_folder,
                  "could not be made: " + error);
      return false;
    }
    return true;
  }
  if (!disk_.FolderExists(result_.ini_folder)) {
    CheckFailed(RunResult::Check::kIniFolder, MissingIniFolderText(),
                kMissingIniFolderCaption, result_.ini_folder,
                disk_.EntryExists(result_.ini_folder) ? "is not a folder"
                                                      : "does not exist");
    return false;
  }
  return true;
}

void Runner::NoteShadowed(const std::string& game_name) {
  for (const std::string& folder : read_first_) {
    std::string path = GameIniPath(folder, game_name);
    if (!disk_.EntryExists(path)) continue;
    RunSummary& summary = result_.summary;
    ++summary.shadowed;
    if (summary.shadowed_named.size() < kShadowedNamed) {
      summary.shadowed_named.push_back(std::move(path));
    }
    return;
  }
}

RunResult Runner::GoUnguarded() {
  host_.Pump();
  host_.Pump();
  found_ = options_;
  const bool from_emulator = options_.listing_path.empty();
  const std::string& typed = options_.executable_path;
  std::string emulator_folder;
  if (from_emulator || !typed.empty()) {
    // A path the system cannot be handed is named as such, never as a file
    // that is not there.
    if (std::string problem = disk_.PathProblem(typed); !problem.empty()) {
      return Failed(typed + ": " + problem);
    }
    std::string reason;
    if (!FindEmulator(typed, &found_.executable_path, &reason)) {
      return CheckFailed(RunResult::Check::kExecutable, kMissingExecutable,
                         kMissingExecutableCaption, typed, std::move(reason));
    }
    result_.emulator = found_.executable_path;
    emulator_folder = FolderOf(found_.executable_path);
    // Its option list tells where it reads game INI files, and which keys.
    option_list_ = AskOptionList(processes_, found_.executable_path);
    if (option_list_.stopped()) return Stopped();
  }
  if (!DecideIniFolder(emulator_folder)) return result_;
  host_.IniFolderKnown(result_.ini_folder);
  // What killed runs left in the folders this run writes goes first.
  std::size_t leftovers = 0;
  if (!options_.dry_run) {
    leftovers += disk_.RemoveLeftovers(result_.ini_folder);
    if (from_emulator) leftovers += disk_.RemoveLeftovers(emulator_folder);
  }
  listing_ = std::make_unique<EmulatorListing>(found_, disk_, processes_, host_,
                                               emulator_folder, option_list_);
  // The listing gives its games one source at a time: a file, the saved
  // listing, or the emulator's text listing, then its XML listing when the
  // text one held none.
  while (GameSource* games = listing_->NextGames()) {
    std::string read_error;
    const LoopEnd end = ProcessGames(*games, listing_->Feeding(), &read_error);
    listing_->GamesEnded(end, read_error);
  }
  const ListingEnd& end = listing_->End();
  result_.saved_listing_at = listing_->SavedAt();
  result_.summary.leftovers_removed =
      static_cast<std::int64_t>(leftovers + listing_->LeftoversRemoved());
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

std::string MissingIniFolderText() {
  return "Error: " + JoinPath("mame", "ini") + " folder does not exist.";
}

std::string FindProgram(Disk& disk, std::string_view name,
                        const ProgramSearch& search) {
  for (const std::string& candidate : ProgramCandidates(name, search)) {
    if (disk.CanRun(candidate)) return candidate;
  }
  return {};
}

Surroundings SystemSurroundings() {
  Surroundings around;
  around.variable = SystemVariable;
  around.program_search = SystemProgramSearch(SystemVariable);
  around.home = HomeFolder(SystemVariable);
  return around;
}

RunResult Run(const RunOptions& options, const Catalogue& catalogue, Disk& disk,
              ProcessRunner& runner, RunHost& host) {
  Runner run(options, catalogue, disk, runner, host);
  return run.Go();
}

}  // namespace qv
