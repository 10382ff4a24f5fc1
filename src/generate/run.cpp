#include "generate/run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "generate/game_file.h"
#include "generate/game_keys.h"
#include "generate/ini_sink.h"
#include "generate/listing_parser.h"
#include "generate/listing_source.h"
#include "generate/mode_match.h"
#include "generate/xml_listing.h"
#include "platform/disk.h"
#include "platform/line_reader.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/out_of_memory.h"

namespace qv {
namespace {

constexpr int kOpenAttempts = 6000;
constexpr int kOpenRetryMs = 200;
// Game INI files waiting for the writer thread: enough to ride out a slow
// file, few enough that memory does not grow with the listing.
constexpr std::size_t kWriterQueue = 32;
constexpr char kStatusCreatingXml[] = "Creating Mame - ListXML Data";

void PumpTimes(RunHost& host, int times) {
  for (int i = 0; i < times; ++i) host.Pump();
}

// " Its last message: "..."" for a message the emulator gave; "" for none.
std::string Said(const std::string& message) {
  if (message.empty()) return {};
  return " Its last message: \"" + message + "\"";
}

// How the per-game loop ended.
enum class LoopEnd {
  kListingEnd,  // the listing was read to its end
  kReadFailed,  // the listing could not be read on
  kRunEnded,    // stopped or failed: the run's result says which
};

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
      return Failed((reading_.empty() ? "" : reading_ + ": ") + kOutOfMemory);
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
  // An emulator that ended badly, or whose listing broke off, while a stop
  // was asked for ended of the stop: a stop, neither a failure nor a success.
  bool StoppedOnTheWay(bool ended_badly) {
    return ended_badly && host_.SettleStop();
  }
  // Completion promises that the files are on disk: the ini folder is
  // flushed first, and a flush that fails fails the run.
  RunResult Completed() {
    Keys();
    std::string error;
    // Also when this run wrote nothing: an earlier run's files that were
    // renamed into place and never flushed (it failed or was stopped)
    // are put on disk now, before this run calls them done.
    if (!options_.dry_run && !disk_.FlushFolder(result_.ini_folder, &error)) {
      return Failed(result_.ini_folder +
                    ": the files written could not be flushed to disk: " +
                    error);
    }
    host_.SetStatus(kStatusCompleted);
    result_.outcome = RunResult::Outcome::kCompleted;
    return result_;
  }

  std::unique_ptr<ByteSource> OpenListing(const std::string& path,
                                          bool retry, std::string* error);
  // Runs the per-game loop (ReadGames). The game INI files go through a
  // sink (a writer thread for the command line); every file handed over is
  // written, or has failed, when this returns.
  LoopEnd ProcessGames(GameSource& games, std::string* read_error);
  // Reads the games and hands over their files. The listing readers raise
  // ReadError from deep in a parse; this is the one place the run catches
  // it, and it comes back as kReadFailed with its text in `read_error`.
  LoopEnd ReadGames(GameSource& games, std::string* read_error);
  // Ends the run with a failed write, counting the games up to its own.
  void WriteFailed(std::string error);
  // Adds what the sink's files came to to the summary.
  void TakeTally();
  // The result of a loop over the listing being read, when the listing was
  // its only source.
  RunResult AfterListing(LoopEnd end, const std::string& read_error);
  RunResult FromListingFile(std::unique_ptr<ByteSource> source);
  RunResult FromXmlOutput(const ProcessOutcome* listinfo_outcome);
  RunResult FromListInfoOutput();
  // After the text listing is read: a failed emulator that gave no game is
  // asked for XML, or reported.
  RunResult AfterListInfo(const ProcessOutcome& outcome);
  // The emulator gave no listing. `listinfo`: how an earlier -listinfo
  // ended, when this was the fallback to -listxml.
  std::string EmulatorFailure(const char* option, const ProcessOutcome& outcome,
                              const ProcessOutcome* listinfo = nullptr) const;
  // Has the emulator list its options, to be read when the keys are needed.
  void AskForOptionList();
  // The keys to write, decided on the first call.
  KeySet Keys();
  // A stop ended the question for the option list.
  bool asking_stopped_ = false;

  const RunOptions& options_;
  const std::vector<CatalogueMode> modes_;  // the catalogue, read once
  Disk& disk_;
  ProcessRunner& processes_;
  RunHost& host_;
  RunResult result_;
  std::string reading_;  // the listing being read, for error messages
  std::unique_ptr<PendingOutput> option_list_;
  std::unique_ptr<IniSink> sink_;
  RunSummary before_;  // as counted before the current sink
  RunningProcess* feeding_ = nullptr;  // the child whose output is read
};

void Runner::AskForOptionList() {
  if (options_.keys || options_.executable_path.empty()) return;
  option_list_ = processes_.StartCapture(options_.executable_path,
                                         {"-showconfig"}, kOptionListBytes,
                                         kOptionListMs);
}

KeySet Runner::Keys() {
  if (result_.keys) return *result_.keys;
  if (options_.keys || !option_list_) {
    result_.keys = options_.keys.value_or(KeySet::kClassic);
    return *result_.keys;
  }
  const CapturedOutput list = option_list_->Collect();
  option_list_.reset();
  std::optional<KeySet> keys;
  std::string why;
  // A stop cut the question short: the run ends before it writes anything
  // with keys the emulator was never heard on.
  asking_stopped_ = list.stopped;
  if (list.stopped) {
    why = "was stopped before it gave its option list";
  } else if (list.timed_out) {
    why = "gave no option list within " + std::to_string(kOptionListMs / 1000) +
          " s";
  } else if (list.too_long) {
    why = "printed more than " + std::to_string(kOptionListBytes >> 20) +
          " MB for its option list";
  } else if (!list.outcome.Succeeded()) {
    why = "gave no option list: -showconfig " +
          (list.outcome.kind == ProcessOutcome::Kind::kCouldNotStart
               ? list.outcome.Describe()
               : "ended with " + list.outcome.Describe());
  } else if (!LooksLikeText(list.output)) {
    why = "printed something other than text for its option list";
  } else if (!(keys = KeySetForOptionList(list.output))) {
    why = "lists neither hwstretch nor switchres among its options";
  }
  if (!keys) {
    result_.keys_note = "The emulator " + options_.executable_path + " " +
                        why + "; the classic keys are written.";
  }
  result_.keys = keys.value_or(KeySet::kClassic);
  return *result_.keys;
}

std::unique_ptr<ByteSource> Runner::OpenListing(const std::string& path,
                                                bool retry,
                                                std::string* error) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    host_.SetStatus(kStatusOpeningListing);
    std::unique_ptr<ByteSource> source = disk_.OpenForReading(path, error);
    if (source || !retry) return source;
    host_.Sleep(kOpenRetryMs);
    host_.Pump();
  }
  return nullptr;
}

std::string Runner::EmulatorFailure(const char* option,
                                    const ProcessOutcome& outcome,
                                    const ProcessOutcome* listinfo) const {
  if (outcome.kind == ProcessOutcome::Kind::kCouldNotStart) {
    return "Can't start the emulator " + options_.executable_path + ": " +
           outcome.error;
  }
  std::string message = "The emulator " + options_.executable_path + " " +
                        option + " ended with " + outcome.Describe() +
                        " and gave no game listing";
  if (listinfo) message += " (-listinfo: " + listinfo->Describe() + ")";
  message += ".";
  // What it said last, on either call, tells the user why.
  std::string said = LastMessage(outcome.messages);
  if (said.empty() && listinfo) said = LastMessage(listinfo->messages);
  return message + Said(said);
}

LoopEnd Runner::ProcessGames(GameSource& games, std::string* read_error) {
  if (options_.dry_run) {
    sink_ = MakeDryRunSink(disk_);
  } else if (options_.writer_thread) {
    // A reader that waits on the emulator's output would not see a failed
    // write until the emulator writes again: the emulator is ended at once.
    RunningProcess* feeding = feeding_;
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
    if (asking_stopped_) {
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

RunResult Runner::AfterListing(LoopEnd end, const std::string& read_error) {
  switch (end) {
    case LoopEnd::kListingEnd:
      return Completed();
    case LoopEnd::kReadFailed:
      return Failed(reading_ + ": " + read_error);
    case LoopEnd::kRunEnded:
      break;
  }
  return result_;
}

RunResult Runner::FromListingFile(std::unique_ptr<ByteSource> source) {
  std::string error;
  bool xml = options_.format == ListingFormat::kListXml;
  if (options_.format == ListingFormat::kAuto &&
      !LooksLikeXml(source, &xml, &error)) {
    return Failed(reading_ + ": " + error);
  }
  if (xml) {
    XmlListingReader reader(*source, host_);
    return AfterListing(ProcessGames(reader, &error), error);
  }
  LineReader reader(std::move(source));
  ListingParser parser(reader, host_);
  return AfterListing(ProcessGames(parser, &error), error);
}

RunResult Runner::FromXmlOutput(const ProcessOutcome* listinfo_outcome) {
  host_.SetStatus(kStatusCreatingXml);
  host_.Pump();
  ProcessOutcome outcome;
  reading_ = options_.executable_path + " -listxml";
  std::unique_ptr<RunningProcess> child =
      processes_.Start(options_.executable_path, {"-listxml"}, &outcome);
  if (!child) {
    if (StoppedOnTheWay(true)) return Stopped();
    return Failed(EmulatorFailure("-listxml", outcome));
  }
  std::string read_error;
  {
    XmlListingReader reader(child->Output(), host_);
    feeding_ = child.get();
    const LoopEnd end = ProcessGames(reader, &read_error);
    feeding_ = nullptr;
    // Stopped or failed: the child is ended with the run.
    if (end == LoopEnd::kRunEnded) return result_;
  }
  outcome = child->Wait();
  if (StoppedOnTheWay(!outcome.Succeeded() || !read_error.empty())) {
    return Stopped();
  }
  if (!outcome.Succeeded() || !read_error.empty()) {
    if (result_.summary.games == 0) {
      if (!outcome.Succeeded()) {
        return Failed(EmulatorFailure("-listxml", outcome, listinfo_outcome));
      }
      return Failed("Emulator listing: " + read_error);
    }
    result_.warning = "The -listxml output of the emulator " +
                      options_.executable_path + " ended early (" +
                      (read_error.empty() ? outcome.Describe() : read_error) +
                      "); the games read before that were written.";
    if (!outcome.Succeeded()) {
      result_.warning += Said(LastMessage(outcome.messages));
    }
  }
  return Completed();
}

RunResult Runner::GoUnguarded() {
  PumpTimes(host_, 2);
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
  AskForOptionList();

  if (!from_emulator) {
    std::string error;
    reading_ = options_.listing_path;
    std::unique_ptr<ByteSource> source =
        OpenListing(options_.listing_path, /*retry=*/false, &error);
    if (!source) return Failed(options_.listing_path + ": " + error);
    return FromListingFile(std::move(source));
  }

  if (options_.format == ListingFormat::kListXml) return FromXmlOutput(nullptr);
  // A dry run leaves the emulator folder as it is: the listing is read as it
  // comes.
  if (options_.dry_run) return FromListInfoOutput();

  const std::string listing_path = JoinPath(emulator_folder, kListingFileName);
  const std::string old_listing = JoinPath(emulator_folder, kOldListingFileName);
  if (disk_.FileExists(old_listing)) disk_.RemoveFile(old_listing, nullptr);

  host_.Pump();
  host_.SetStatus(kStatusCreatingListing);
  PumpTimes(host_, 7);
  std::unique_ptr<ByteSource> source;
  const ProcessOutcome outcome =
      processes_.RunToFile(executable, {"-listinfo"}, listing_path, &source);
  // An emulator folder that takes no file (a system folder, a read-only
  // drive) must not stop the run: the listing is then read as it comes.
  if (outcome.output_not_created) return FromListInfoOutput();
  // An emulator that never started wrote nothing; whatever lies at the
  // listing's name is not its listing.
  if (outcome.kind == ProcessOutcome::Kind::kCouldNotStart) {
    if (StoppedOnTheWay(true)) return Stopped();
    return Failed(EmulatorFailure("-listinfo", outcome));
  }
  host_.Sleep(5);
  host_.Sleep(5);
  PumpTimes(host_, 3);
  host_.Sleep(5);
  PumpTimes(host_, 5);
  host_.Sleep(5000);
  PumpTimes(host_, 3);

  reading_ = listing_path;
  std::string error;
  if (source) {
    // The very file the emulator wrote, whatever has come to its name since.
    host_.SetStatus(kStatusOpeningListing);
  } else {
    source = OpenListing(listing_path, /*retry=*/true, &error);
    if (!source) return Failed(listing_path + ": " + error);
  }
  host_.Pump();
  host_.Sleep(500);
  PumpTimes(host_, 5);
  {
    LineReader reader(std::move(source));
    ListingParser parser(reader, host_);
    const LoopEnd end = ProcessGames(parser, &error);
    if (end != LoopEnd::kListingEnd) return AfterListing(end, error);
  }
  return AfterListInfo(outcome);
}

RunResult Runner::FromListInfoOutput() {
  ProcessOutcome outcome;
  reading_ = options_.executable_path + " -listinfo";
  std::unique_ptr<RunningProcess> child =
      processes_.Start(options_.executable_path, {"-listinfo"}, &outcome);
  if (!child) {
    if (StoppedOnTheWay(true)) return Stopped();
    return Failed(EmulatorFailure("-listinfo", outcome));
  }
  {
    LineReader reader(BorrowSource(child->Output()));
    ListingParser parser(reader, host_);
    std::string error;
    feeding_ = child.get();
    const LoopEnd end = ProcessGames(parser, &error);
    feeding_ = nullptr;
    if (end != LoopEnd::kListingEnd) return AfterListing(end, error);
  }
  return AfterListInfo(child->Wait());
}

RunResult Runner::AfterListInfo(const ProcessOutcome& outcome) {
  // An emulator that ended of a stop is not asked a second time, for XML.
  if (StoppedOnTheWay(!outcome.Succeeded())) return Stopped();
  if (!outcome.Succeeded()) {
    if (result_.summary.games == 0) {
      if (options_.format == ListingFormat::kAuto) {
        host_.ReadingXmlInstead(LastMessage(outcome.messages),
                                outcome.Describe());
        return FromXmlOutput(&outcome);
      }
      return Failed(EmulatorFailure("-listinfo", outcome));
    }
    result_.warning = "The emulator " + options_.executable_path +
                      " ended with " + outcome.Describe() +
                      "; its listing may be incomplete." +
                      Said(LastMessage(outcome.messages));
  }
  return Completed();
}

}  // namespace

RunResult Run(const RunOptions& options, const Catalogue& catalogue,
              Disk& disk, ProcessRunner& runner, RunHost& host) {
  Runner run(options, catalogue, disk, runner, host);
  return run.Go();
}

}  // namespace qv
