#pragma once
// Where a run's games come from: a listing file, the listing saved from an
// earlier run against the same emulator build, or the emulator itself
// (-listinfo, to a file beside it or read as it comes, with -listxml when it
// gives no text listing), with its option list for the keys; and how each
// of those ended.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "generate/key_set.h"
#include "generate/listing_cache.h"
#include "generate/option_list.h"
#include "generate/run_options.h"

namespace qv {

class ByteSource;
class Disk;
class PendingOutput;
class ProcessRunner;
struct ProcessOutcome;
class RunningProcess;

// How the reading of one source's games ended.
enum class LoopEnd {
  kListingEnd,  // the listing was read to its end
  kReadFailed,  // the listing could not be read on
  kRunEnded,    // stopped or failed: the run's result says which
};

// How the listing ended, all sources together.
struct ListingEnd {
  enum class Kind {
    kCompleted,  // read to the end; `warning` when the emulator ended badly
    kStopped,
    kFailed,     // `message`
    kLoopEnded,  // the loop ended the run
  };
  Kind kind = Kind::kCompleted;
  std::string message;
  std::string warning;
};

// The status line while the emulator writes its text listing, while that
// listing (or a listing file) is read, while the emulator gives its XML
// listing, and while a saved listing is read.
inline constexpr const char kStatusCreatingListing[] =
    "Creating Mame - ListInfo DAT File";
inline constexpr const char kStatusOpeningListing[] =
    "Opening/Creating - MAME Listinfo DAT File";
inline constexpr const char kStatusCreatingXml[] =
    "Creating Mame - ListXML Data";
inline constexpr const char kStatusSavedListing[] =
    "Reading the saved Mame listing";
// The emulator's text listing, written beside it, and the file of that
// name that earlier versions wrote, removed before the listing is asked.
inline constexpr const char kListingFileName[] = "listinfo2.txt";
inline constexpr const char kOldListingFileName[] = "listinfo.txt";
// How long, and for how many bytes, the emulator's -version answer is
// awaited.
inline constexpr int kVersionMs = 5000;
inline constexpr std::size_t kVersionBytes = 64 << 10;

class XmlListingReader;

class EmulatorListing {
 public:
  // `emulator_folder`: the folder of options.executable_path, checked.
  // `option_list`: what the emulator gave when asked for it.
  EmulatorListing(const RunOptions& options, Disk& disk,
                  ProcessRunner& processes, RunHost& host,
                  std::string emulator_folder, const OptionList& option_list);
  ~EmulatorListing();

  // The games of the listing's next source, which the caller reads to
  // their end (or to the end of the run) and then reports with GamesEnded:
  // the first source on the first call, then the one that follows it (the
  // XML listing of an emulator that gave no text listing). Null when the
  // listing has ended; End tells how. A listing the emulator gave whole,
  // and ended well, is saved for the next run.
  GameSource* NextGames();
  // The emulator whose output the current games are, while they are read;
  // null when they are no emulator's output.
  RunningProcess* Feeding() const;
  // How reading the games NextGames gave ended, told once for each source
  // given; with kReadFailed, `read_error` says why.
  void GamesEnded(LoopEnd end, const std::string& read_error);
  // How the listing ended, once NextGames has given null.
  const ListingEnd& End() const { return end_; }

  // The keys to write, decided on the first call: forced, from the
  // emulator's option list, saved with its listing, or named by the build
  // an XML listing file names (classic when none tells; KeysNote says why,
  // and says which build named them).
  KeySet Keys();
  const std::string& KeysNote() const { return keys_note_; }
  // When the games came from a saved listing: when it was saved.
  std::optional<std::int64_t> SavedAt() const { return saved_at_; }
  // The listing being read, for error messages ("" before one is).
  const std::string& Reading() const { return reading_; }
  // How many temporary files of killed runs were removed from the saved
  // listings' folder.
  std::size_t LeftoversRemoved() const { return leftovers_removed_; }

 private:
  class Counter;
  // One source's games, and what they are read from.
  struct Part;
  enum class Step {
    kStart,
    kListingFile,
    kSaved,
    kListInfoFile,
    kListInfoOutput,
    kXmlOutput,
    kEnded,
  };

  // Each Start sets the part to read, or ends the listing.
  void Start();
  void StartListingFile();
  void StartSaved(LoadedListing saved);
  void StartListInfoFile();
  void StartListInfoOutput();
  // `listinfo`: how the emulator's text listing ended, when it was asked
  // for one first; null otherwise.
  void StartXmlOutput(const ProcessOutcome* listinfo);
  // Starts the emulator with `option`, its output read as it comes; null,
  // with the listing ended, when it did not start.
  std::unique_ptr<RunningProcess> StartEmulator(const char* option,
                                                ProcessOutcome* outcome);
  // Makes `part` the one read, its games counted and kept for saving.
  void Read(Step step, std::unique_ptr<Part> part);
  // After the text listing is read: a failed emulator that gave no game is
  // asked for XML, or reported.
  void AfterListInfo(const ProcessOutcome& outcome);
  // After the XML listing is read; `printed`: the emulator printed
  // anything at all.
  ListingEnd AfterXml(const ProcessOutcome& outcome, bool printed,
                      const std::string& read_error) const;
  ListingEnd AfterLoop(LoopEnd end, const std::string& read_error) const;
  // Ends the listing, saving what the emulator gave when it ended well.
  void Finish(ListingEnd end);
  std::unique_ptr<ByteSource> OpenListing(const std::string& path, bool retry,
                                          std::string* error);
  std::string EmulatorFailure(const char* option, const ProcessOutcome& outcome,
                              const ProcessOutcome* listinfo = nullptr) const;
  bool StoppedOnTheWay(bool ended_badly) const;
  // The run ends with an error: the emulator listed no game when `asked`
  // ("-listxml").
  ListingEnd NoGame(const char* asked) const;
  // The emulator's build as a saved listing names it; "" when it cannot be
  // told (nothing is then saved or used).
  std::string Identity();
  // A saved listing usable for this run, or none (with a note why, where
  // there was doubt).
  bool UseSaved(LoadedListing* saved);
  void Save();

  const RunOptions& options_;
  Disk& disk_;
  ProcessRunner& processes_;
  RunHost& host_;
  const std::string emulator_folder_;
  ListingCache cache_;
  std::string reading_;
  const OptionList& option_list_;
  std::optional<KeySet> keys_;
  // The keys saved with the listing that is read.
  std::optional<KeySet> saved_keys_;
  std::string keys_note_;
  // The XML listing file being read, which names its emulator's build.
  const XmlListingReader* xml_file_ = nullptr;
  std::int64_t games_ = 0;  // games read from every source so far
  // What is saved of the games as they are read; null when nothing is.
  std::unique_ptr<SavedGameRecords> records_;
  Step step_ = Step::kStart;
  std::unique_ptr<Part> part_;
  // How the emulator's text listing ended, when XML was asked after it.
  std::unique_ptr<ProcessOutcome> listinfo_outcome_;
  // Until the listing has ended, a failure: an end that was never reached
  // is never taken for a completed listing.
  ListingEnd end_{ListingEnd::Kind::kFailed,
                  "the listing was not read to its end", ""};
  SavedListingHead head_;
  std::optional<std::int64_t> saved_at_;
  std::size_t leftovers_removed_ = 0;
};

}  // namespace qv
