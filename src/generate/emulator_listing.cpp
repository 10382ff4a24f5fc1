#include "generate/emulator_listing.h"

#include <chrono>

#include "generate/game_keys.h"
#include "generate/listing_parser.h"
#include "generate/listing_source.h"
#include "generate/xml_listing.h"
#include "platform/disk.h"
#include "platform/line_reader.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "version.h"

namespace qv {
namespace {

constexpr int kOpenAttempts = 6000;
constexpr int kOpenRetryMs = 200;

void PumpTimes(RunHost& host, int times) {
  for (int i = 0; i < times; ++i) host.Pump();
}

// " Its last message: "..."" for a message the emulator gave; "" for none.
std::string Said(const std::string& message) {
  if (message.empty()) return {};
  return " Its last message: \"" + message + "\"";
}

ListingEnd Failed(std::string message) {
  ListingEnd end;
  end.kind = ListingEnd::Kind::kFailed;
  end.message = std::move(message);
  return end;
}

ListingEnd EndOf(ListingEnd::Kind kind) {
  ListingEnd end;
  end.kind = kind;
  return end;
}

}  // namespace

// Counts the games of a source, and keeps them for saving while that is
// still to be done.
class EmulatorListing::Counter : public GameSource {
 public:
  Counter(GameSource& games, std::int64_t& count,
          std::unique_ptr<SavedGameRecords>& records)
      : games_(games), count_(count), records_(records) {}
  NextResult Next(Game& game) override {
    const NextResult next = games_.Next(game);
    if (next != NextResult::kGame) return next;
    ++count_;
    if (records_) {
      records_->Add(game);
      // A listing too large to keep is read, not saved.
      if (records_->bytes().size() > kMaxSavedListingBytes) records_.reset();
    }
    return next;
  }
  std::int64_t Position() const override { return games_.Position(); }
  std::int64_t SizeHint() const override { return games_.SizeHint(); }

 private:
  GameSource& games_;
  std::int64_t& count_;
  std::unique_ptr<SavedGameRecords>& records_;
};

struct EmulatorListing::Part {
  // Declared so that each is destroyed before what it reads from: the
  // emulator is ended last.
  std::unique_ptr<RunningProcess> child;
  ProcessOutcome outcome;  // how the emulator that wrote a listing file ended
  std::unique_ptr<ByteSource> source;
  std::unique_ptr<LineReader> lines;
  LoadedListing saved;
  std::unique_ptr<GameSource> games;
  std::unique_ptr<Counter> counted;
};

EmulatorListing::EmulatorListing(const RunOptions& options, Disk& disk,
                                 ProcessRunner& processes, RunHost& host,
                                 std::string emulator_folder,
                                 const OptionList& option_list)
    : options_(options),
      disk_(disk),
      processes_(processes),
      host_(host),
      emulator_folder_(std::move(emulator_folder)),
      cache_(disk, options.listing_path.empty() ? options.listing_cache
                                                : std::string()),
      option_list_(option_list) {}

EmulatorListing::~EmulatorListing() = default;

KeySet EmulatorListing::Keys() {
  if (keys_) return *keys_;
  if (options_.keys) {
    keys_ = options_.keys;
  } else if (option_list_.keys()) {
    keys_ = option_list_.keys();
  } else if (saved_keys_) {
    // The emulator's list did not answer this time; its build's did.
    keys_ = saved_keys_;
  } else if (xml_file_ != nullptr) {
    const std::string& build = xml_file_->Build();
    keys_ = KeySetForBuild(build);
    if (keys_) {
      keys_note_ = "The listing names the emulator build " + build +
                   ", which reads the " + KeySetName(*keys_) +
                   " keys; those are written.";
    } else {
      keys_note_ =
          (build.empty() ? std::string("The listing names no emulator build")
                         : "The listing names the emulator build " + build +
                               ", which may read either key set") +
          "; the classic keys are written (hwstretch). An emulator that "
          "reads switchres needs the current keys: give --keys current, "
          "or --mame with the emulator itself.";
    }
  } else {
    keys_note_ =
        option_list_.why_no_keys().empty()
            ? "The listing does not tell which keys its emulator "
              "reads; the classic keys are written (hwstretch). An "
              "emulator that reads switchres needs the current "
              "keys: give --keys current, or --mame with the "
              "emulator itself."
            : option_list_.why_no_keys() + "; the classic keys are written.";
  }
  if (!keys_) keys_ = KeySet::kClassic;
  return *keys_;
}

std::unique_ptr<ByteSource> EmulatorListing::OpenListing(
    const std::string& path, bool retry, std::string* error) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    host_.SetStatus(kStatusOpeningListing);
    std::unique_ptr<ByteSource> source = disk_.OpenForReading(path, error);
    if (source || !retry) return source;
    host_.Sleep(kOpenRetryMs);
    host_.Pump();
  }
  return nullptr;
}

std::string EmulatorListing::EmulatorFailure(
    const char* option, const ProcessOutcome& outcome,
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

ListingEnd EmulatorListing::NoGame(const char* asked) const {
  return Failed("The emulator " + options_.executable_path +
                " listed no game: it ended well, but its listing (" + asked +
                ") held none. Is it the MAME emulator? Name the emulator's "
                "own program.");
}

// An emulator that ended badly, or whose listing broke off, while a stop
// was asked for ended of the stop: a stop, neither a failure nor a success.
bool EmulatorListing::StoppedOnTheWay(bool ended_badly) const {
  return ended_badly && host_.SettleStop();
}

ListingEnd EmulatorListing::AfterLoop(LoopEnd end,
                                      const std::string& read_error) const {
  switch (end) {
    case LoopEnd::kListingEnd:
      return EndOf(ListingEnd::Kind::kCompleted);
    case LoopEnd::kReadFailed:
      return Failed(reading_ + ": " + read_error);
    case LoopEnd::kRunEnded:
      break;
  }
  return EndOf(ListingEnd::Kind::kLoopEnded);
}

GameSource* EmulatorListing::NextGames() {
  if (step_ == Step::kStart) Start();
  return part_ ? part_->counted.get() : nullptr;
}

RunningProcess* EmulatorListing::Feeding() const {
  return part_ ? part_->child.get() : nullptr;
}

void EmulatorListing::Start() {
  if (!options_.listing_path.empty()) return StartListingFile();
  LoadedListing saved;
  if (UseSaved(&saved)) {
    saved_keys_ = saved.head.keys;
    return StartSaved(std::move(saved));
  }
  if (options_.format == ListingFormat::kListXml) {
    StartXmlOutput(nullptr);
  } else if (options_.dry_run) {
    // A dry run leaves the emulator folder as it is: the listing is read as
    // it comes.
    StartListInfoOutput();
  } else {
    StartListInfoFile();
  }
}

void EmulatorListing::Read(Step step, std::unique_ptr<Part> part) {
  step_ = step;
  part->counted = std::make_unique<Counter>(*part->games, games_, records_);
  part_ = std::move(part);
}

void EmulatorListing::Finish(ListingEnd end) {
  step_ = Step::kEnded;
  part_.reset();
  xml_file_ = nullptr;
  if (end.kind == ListingEnd::Kind::kCompleted && end.warning.empty()) Save();
  end_ = std::move(end);
}

void EmulatorListing::GamesEnded(LoopEnd end, const std::string& read_error) {
  switch (step_) {
    case Step::kListingFile:
      // The keys are decided by the first game; a listing without one
      // still names its build.
      if (xml_file_ != nullptr) Keys();
      return Finish(AfterLoop(end, read_error));
    case Step::kSaved:
      return Finish(AfterLoop(end, read_error));
    case Step::kListInfoFile:
    case Step::kListInfoOutput: {
      if (end != LoopEnd::kListingEnd) {
        return Finish(AfterLoop(end, read_error));
      }
      // The listing is closed before the emulator is waited for (a child
      // still writing then ends) or asked again.
      std::unique_ptr<Part> part = std::move(part_);
      part->counted.reset();
      part->games.reset();
      part->lines.reset();
      const ProcessOutcome outcome =
          part->child ? part->child->Wait() : part->outcome;
      part.reset();
      return AfterListInfo(outcome);
    }
    case Step::kXmlOutput: {
      // Stopped or failed: the emulator is ended with the run.
      if (end == LoopEnd::kRunEnded) {
        return Finish(EndOf(ListingEnd::Kind::kLoopEnded));
      }
      std::unique_ptr<Part> part = std::move(part_);
      const bool printed = part->games->Position() > 0;
      part->counted.reset();
      part->games.reset();
      return Finish(AfterXml(part->child->Wait(), printed, read_error));
    }
    case Step::kStart:
    case Step::kEnded:
      break;
  }
}

std::string EmulatorListing::Identity() {
  const std::string& emulator = options_.executable_path;
  FileStamp stamp;
  std::string error;
  if (!disk_.StampOfFile(emulator, &stamp, &error)) return {};
  std::unique_ptr<PendingOutput> asked = processes_.StartCapture(
      emulator, {"-version"}, kVersionBytes, kVersionMs);
  const CapturedOutput version = asked->Collect();
  std::string why;
  if (version.stopped) return {};
  if (version.timed_out) {
    why = "gave no answer to -version within " +
          std::to_string(kVersionMs / 1000) + " s";
  } else if (version.too_long) {
    why = "printed more than " + std::to_string(kVersionBytes >> 10) +
          " KB for -version";
  } else if (version.outcome.kind == ProcessOutcome::Kind::kCouldNotStart) {
    return {};  // the listing's own start says why
  }
  if (!why.empty()) {
    host_.ListingNote("the emulator " + emulator + " " + why +
                      "; its listing is asked for and not saved");
    return {};
  }
  // An emulator that does not know -version answers the same way each
  // time: how it ended is part of its answer. The games are saved as this
  // build of the tool read them, so its version counts too.
  std::string identity =
      std::string(kVersion) + '\n' + std::to_string(stamp.size) + ' ' +
      std::to_string(stamp.modified_ns) + ' ' + std::to_string(stamp.volume) +
      ' ' + std::to_string(stamp.id) + '\n' + version.outcome.Describe() +
      '\n' + version.output;
  return identity;
}

bool EmulatorListing::UseSaved(LoadedListing* saved) {
  if (!cache_.enabled()) return false;
  const std::string& emulator = options_.executable_path;
  // A folder that is not the user's own is neither read nor written.
  if (std::string error; !cache_.Open(&error)) {
    host_.ListingNote(
        "the listing is neither read from a saved one nor "
        "saved for the next run: " +
        error);
    return false;
  }
  leftovers_removed_ += cache_.RemoveLeftovers();
  head_.emulator = emulator;
  head_.identity = Identity();
  if (head_.identity.empty()) return false;
  records_ = std::make_unique<SavedGameRecords>();
  if (options_.fresh_listing) return false;
  *saved = cache_.Load(emulator, head_.identity);
  switch (saved->found) {
    case LoadedListing::Found::kNone:
      return false;
    case LoadedListing::Found::kOtherBuild: {
      // The first line of an identity is the tool's own version.
      const std::string& before = saved->head.identity;
      if (before.substr(0, before.find('\n')) != kVersion) {
        host_.ListingNote("the saved listing of " + emulator +
                          " was read by another version of this tool; "
                          "asking the emulator again");
      } else {
        host_.ListingNote("the emulator " + emulator +
                          " has changed since its listing was saved; asking "
                          "it again");
      }
      return false;
    }
    case LoadedListing::Found::kUnusable:
      host_.ListingNote("the saved listing of " + emulator + " (" +
                        cache_.EntryPath(emulator) + ") is " + saved->why +
                        "; asking the emulator again");
      return false;
    case LoadedListing::Found::kUsable:
      break;
  }
  // Only a listing of the format this run would read: a format asked for
  // by name, else the text listing, or XML from an emulator that refused
  // the text one.
  const bool reads_xml =
      options_.format == ListingFormat::kListXml ||
      (options_.format == ListingFormat::kAuto && saved->head.listinfo_refused);
  if (saved->head.xml != reads_xml) return false;
  records_.reset();
  return true;
}

void EmulatorListing::Save() {
  // A listing without a single game (an emulator whose output was lost, a
  // full disk) is never taken for the build's answer.
  if (!records_ || games_ == 0) return;
  // The keys are saved only as the emulator's option list gave them.
  head_.keys = option_list_.keys();
  head_.saved_at = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::string error;
  if (!cache_.Save(head_, *records_, &error)) {
    host_.ListingNote("the listing was not saved for the next run: " + error);
  }
  records_.reset();
}

void EmulatorListing::StartSaved(LoadedListing saved) {
  host_.SetStatus(kStatusSavedListing);
  host_.Pump();
  reading_ = cache_.EntryPath(options_.executable_path);
  saved_at_ = saved.head.saved_at;
  auto part = std::make_unique<Part>();
  part->saved = std::move(saved);
  part->games = std::make_unique<SavedGames>(part->saved.records(), host_);
  Read(Step::kSaved, std::move(part));
}

void EmulatorListing::StartListingFile() {
  std::string error;
  reading_ = options_.listing_path;
  auto part = std::make_unique<Part>();
  part->source = OpenListing(options_.listing_path, /*retry=*/false, &error);
  if (!part->source)
    return Finish(Failed(options_.listing_path + ": " + error));
  bool xml = options_.format == ListingFormat::kListXml;
  if (options_.format == ListingFormat::kAuto &&
      !LooksLikeXml(part->source, &xml, &error)) {
    return Finish(Failed(reading_ + ": " + error));
  }
  if (xml) {
    auto reader = std::make_unique<XmlListingReader>(*part->source, host_);
    xml_file_ = reader.get();
    part->games = std::move(reader);
  } else {
    part->lines = std::make_unique<LineReader>(std::move(part->source));
    part->games = std::make_unique<ListingParser>(*part->lines, host_);
  }
  Read(Step::kListingFile, std::move(part));
}

std::unique_ptr<RunningProcess> EmulatorListing::StartEmulator(
    const char* option, ProcessOutcome* outcome) {
  reading_ = options_.executable_path + " " + option;
  std::unique_ptr<RunningProcess> child =
      processes_.Start(options_.executable_path, {option}, outcome);
  if (!child) {
    Finish(StoppedOnTheWay(true) ? EndOf(ListingEnd::Kind::kStopped)
                                 : Failed(EmulatorFailure(option, *outcome)));
  }
  return child;
}

void EmulatorListing::StartXmlOutput(const ProcessOutcome* listinfo) {
  if (listinfo) listinfo_outcome_ = std::make_unique<ProcessOutcome>(*listinfo);
  host_.SetStatus(kStatusCreatingXml);
  host_.Pump();
  head_.xml = true;
  auto part = std::make_unique<Part>();
  part->child = StartEmulator("-listxml", &part->outcome);
  if (!part->child) return;
  part->games =
      std::make_unique<XmlListingReader>(part->child->Output(), host_);
  Read(Step::kXmlOutput, std::move(part));
}

ListingEnd EmulatorListing::AfterXml(const ProcessOutcome& outcome,
                                     bool printed,
                                     const std::string& read_error) const {
  const ProcessOutcome* listinfo = listinfo_outcome_.get();
  if (StoppedOnTheWay(!outcome.Succeeded() || !read_error.empty())) {
    return EndOf(ListingEnd::Kind::kStopped);
  }
  ListingEnd end = EndOf(ListingEnd::Kind::kCompleted);
  if (games_ == 0 && outcome.Succeeded() && (read_error.empty() || !printed)) {
    // Nothing came while a stop was asked for: the stop ended it.
    if (StoppedOnTheWay(true)) return EndOf(ListingEnd::Kind::kStopped);
    return NoGame(listinfo ? "-listinfo, then -listxml" : "-listxml");
  }
  if (!outcome.Succeeded() || !read_error.empty()) {
    if (games_ == 0) {
      if (!outcome.Succeeded()) {
        return Failed(EmulatorFailure("-listxml", outcome, listinfo));
      }
      return Failed("Emulator listing: " + read_error);
    }
    end.warning = "The -listxml output of the emulator " +
                  options_.executable_path + " ended early (" +
                  (read_error.empty() ? outcome.Describe() : read_error) +
                  "); the games read before that were written.";
    if (!outcome.Succeeded()) {
      end.warning += Said(LastMessage(outcome.messages));
    }
  }
  return end;
}

void EmulatorListing::StartListInfoFile() {
  const std::string& executable = options_.executable_path;
  const std::string listing_path = JoinPath(emulator_folder_, kListingFileName);
  const std::string old_listing =
      JoinPath(emulator_folder_, kOldListingFileName);
  if (disk_.FileExists(old_listing)) disk_.RemoveFile(old_listing, nullptr);

  host_.Pump();
  host_.SetStatus(kStatusCreatingListing);
  PumpTimes(host_, 7);
  auto part = std::make_unique<Part>();
  part->outcome = processes_.RunToFile(executable, {"-listinfo"}, listing_path,
                                       &part->source);
  const ProcessOutcome& outcome = part->outcome;
  // An emulator folder that takes no file (a system folder, a read-only
  // drive) must not stop the run: the listing is then read as it comes.
  if (outcome.output_not_created) return StartListInfoOutput();
  // An emulator that never started wrote nothing; whatever lies at the
  // listing's name is not its listing.
  if (outcome.kind == ProcessOutcome::Kind::kCouldNotStart) {
    if (StoppedOnTheWay(true)) return Finish(EndOf(ListingEnd::Kind::kStopped));
    return Finish(Failed(EmulatorFailure("-listinfo", outcome)));
  }
  host_.Sleep(5);
  host_.Sleep(5);
  PumpTimes(host_, 3);
  host_.Sleep(5);
  PumpTimes(host_, 5);
  host_.Sleep(5000);
  PumpTimes(host_, 3);

  reading_ = listing_path;
  if (part->source) {
    // The very file the emulator wrote, whatever has come to its name since.
    host_.SetStatus(kStatusOpeningListing);
  } else {
    std::string error;
    part->source = OpenListing(listing_path, /*retry=*/true, &error);
    if (!part->source) return Finish(Failed(listing_path + ": " + error));
  }
  host_.Pump();
  host_.Sleep(500);
  PumpTimes(host_, 5);
  part->lines = std::make_unique<LineReader>(std::move(part->source));
  part->games = std::make_unique<ListingParser>(*part->lines, host_);
  Read(Step::kListInfoFile, std::move(part));
}

void EmulatorListing::StartListInfoOutput() {
  auto part = std::make_unique<Part>();
  part->child = StartEmulator("-listinfo", &part->outcome);
  if (!part->child) return;
  part->lines =
      std::make_unique<LineReader>(BorrowSource(part->child->Output()));
  part->games = std::make_unique<ListingParser>(*part->lines, host_);
  Read(Step::kListInfoOutput, std::move(part));
}

void EmulatorListing::AfterListInfo(const ProcessOutcome& outcome) {
  // An emulator that ended of a stop is not asked a second time, for XML.
  if (StoppedOnTheWay(!outcome.Succeeded())) {
    return Finish(EndOf(ListingEnd::Kind::kStopped));
  }
  ListingEnd end = EndOf(ListingEnd::Kind::kCompleted);
  if (games_ == 0 && outcome.Succeeded()) {
    // Nothing in the text listing: an emulator that gives only XML, or no
    // emulator at all; or a stop that came first.
    if (StoppedOnTheWay(true)) return Finish(EndOf(ListingEnd::Kind::kStopped));
    if (options_.format != ListingFormat::kAuto) {
      return Finish(NoGame("-listinfo"));
    }
    host_.ReadingXmlInstead(LastMessage(outcome.messages), outcome.Describe());
    head_.listinfo_refused = true;
    return StartXmlOutput(&outcome);
  }
  if (!outcome.Succeeded()) {
    if (games_ == 0) {
      if (options_.format == ListingFormat::kAuto) {
        host_.ReadingXmlInstead(LastMessage(outcome.messages),
                                outcome.Describe());
        head_.listinfo_refused = true;
        return StartXmlOutput(&outcome);
      }
      return Finish(Failed(EmulatorFailure("-listinfo", outcome)));
    }
    end.warning = "The emulator " + options_.executable_path + " ended with " +
                  outcome.Describe() + "; its listing may be incomplete." +
                  Said(LastMessage(outcome.messages));
  }
  Finish(std::move(end));
}

}  // namespace qv
