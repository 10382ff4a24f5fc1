#pragma once
// The generation run behind Go: checks, the emulator's listing, and one game
// INI file per game. Shared by the window and the command line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "generate/game.h"
#include "generate/ini_writer.h"
#include "generate/stretch.h"
#include "platform/paths.h"

namespace qv {

class Disk;
class ProcessRunner;

inline constexpr const char kMissingExecutable[] =
    "Error: Can't find Mame executable.";
inline constexpr const char kMissingExecutableCaption[] = "File not found";
// The box's own words, "Error: mame\\ini folder does not exist.", with the
// system's separator (no backslash on Linux); the folder and the cause
// follow on a line of their own (RunResult::checked_path, check_reason).
std::string MissingIniFolderText();
inline constexpr const char kMissingIniFolderCaption[] = "Folder not found";
inline constexpr const char kStatusCreatingListing[] =
    "Creating Mame - ListInfo DAT File";
inline constexpr const char kStatusOpeningListing[] =
    "Opening/Creating - MAME Listinfo DAT File";
inline constexpr const char kStatusCompleted[] = "Completed...";
inline constexpr const char kListingFileName[] = "listinfo2.txt";
inline constexpr const char kOldListingFileName[] = "listinfo.txt";
// What is said where dashes go before keys that the emulator ignores so
// (the current keys): the warning of the command line's summary and of the
// windows' boxes.
inline constexpr const char kDashesIgnored[] =
    "every key line of the files starts with a dash (\"Add dashes for DOS "
    "Mame\"), and this emulator, which reads today's keys, ignores such "
    "lines: the files set nothing for it. The dashes are for the DOS build "
    "of the emulator.";

// How many of the files in a folder the emulator reads first are named.
inline constexpr std::size_t kShadowedNamed = 5;

// What a run takes from the system around it. The hosts hand it the
// system's own (SystemSurroundings); tests their own.
struct Surroundings {
  // Where an emulator named without a folder is looked up. By default it
  // is a file in the current folder.
  ProgramSearch program_search{{"."}, {}};
  // The environment, for the emulator's folders written with variables;
  // none: no variable is set.
  VariableLookup variable;
  // The user's home folder; "" for none: no missing ini folder is made.
  std::string home;
};
Surroundings SystemSurroundings();

// The program a name without a folder stands for, as a shell finds it
// (ProgramCandidates, the first this user may start); "" for none.
std::string FindProgram(Disk& disk, std::string_view name,
                        const ProgramSearch& search);

enum class ListingFormat { kAuto, kListInfo, kListXml };

struct RunOptions {
  // The emulator executable, exactly as typed. May be empty when
  // `listing_path` is given.
  std::string executable_path;
  // Read this listing instead of starting the emulator.
  std::string listing_path;
  // Where the game INI files go; "" means where the emulator reads them
  // (the first folder of its inipath that the user can write, made when it
  // is the user's own and missing), else the `ini` folder beside it.
  std::string ini_folder;
  Surroundings surroundings;
  ListingFormat format = ListingFormat::kAuto;
  // The keys to write; nothing means: ask the emulator for its option list
  // (classic when there is no emulator or it cannot answer).
  std::optional<KeySet> keys;
  bool dry_run = false;          // match and report, write no INI file
  // Where the emulator's listings are saved for later runs against the same
  // build; "" saves and uses none.
  std::string listing_cache;
  // Ask the emulator for its listing even when a saved one would do (and
  // save it anew).
  bool fresh_listing = false;
  // Write the game INI files on a thread of their own, so that reading the
  // listing never waits on the disk (the command line). The window writes
  // each file at once, between its pumps.
  bool writer_thread = false;
  bool monitor_vertical = false;
  StretchOptions stretch;
  // With `ini.remove`, the tool's lines are taken out of each game's file
  // again instead: no mode is chosen and no key set decided, and a missing
  // ini folder is never made.
  IniOptions ini;
};

// What happened to one game, for hosts that report per game.
struct GameReport {
  Game game;
  std::int32_t width = 0;   // the resolution written
  std::int32_t height = 0;
  bool stretch = false;
  // No catalogue mode fits the game: it was given the fallback 1024 x 768
  // (and then kept it, or was stretched).
  bool no_mode_fits = false;
  KeySet keys = KeySet::kClassic;  // the set the file is written with
  // kLeftAlone when skipped; kUpToDate, kTooLarge or kReadOnly for an
  // existing file left as it is (also in a dry run, as the file on disk
  // would come out); with IniOptions::remove, what the dry run would do.
  WriteOutcome outcome = WriteOutcome::kWritten;
  // In a dry run with overwrite: the file keeps lines of the owner's.
  bool owners_lines = false;
  // How far the listing has been read, and its size when known (else -1).
  std::int64_t listing_position = 0;
  std::int64_t listing_size = -1;
};

class RunHost : public ReadHost {
 public:
  // The chosen mode was 256 by 264: show the game's name and wait.
  virtual void Notice256x264(const std::string& game_name) = 0;
  virtual void GameDone(const GameReport&) {}
  // A game whose name cannot be a file name (`class_name`: one the emulator
  // reads for a whole class of games) was passed over.
  virtual void GamePassedOver(const std::string& /*name*/,
                              bool /*class_name*/) {}
  // The folder the files go to is known.
  virtual void IniFolderKnown(const std::string& /*folder*/) {}
  // As StopRequested, once a stop already on its way to the program has
  // arrived. Asked where the emulator has ended badly: a Ctrl-C reaches it
  // too, and it may die of it before the program has taken its own.
  virtual bool SettleStop() { return StopRequested(); }
  // The emulator gave no text listing; its XML listing is read instead.
  // `emulator_said`: its last message ("" when it gave none); `ended`: how
  // it ended ("exit status 6").
  virtual void ReadingXmlInstead(const std::string& /*emulator_said*/,
                                 const std::string& /*ended*/) {}
  // Why the saved listing was not used, or not saved, where the user may
  // wonder ("the emulator ... has changed since its listing was saved; ...").
  virtual void ListingNote(const std::string& /*note*/) {}
  // Runs `work`, a wait on the disk that can take seconds (the flush before
  // completion), and returns once it is done. A window runs it on a thread
  // of its own and handles its messages meanwhile.
  virtual void AwaitDisk(const std::function<void()>& work) { work(); }
};

struct RunSummary {
  std::int64_t games = 0;        // games delivered by the listing
  std::int64_t written = 0;
  std::int64_t left_alone = 0;   // existing files kept (overwrite off)
  std::int64_t passed_over = 0;  // names that cannot be file names
  // With overwrite (also in a dry run): files that already held their
  // bytes, and files that keep lines of the owner's after the tool's.
  std::int64_t up_to_date = 0;
  std::int64_t owners_lines = 0;
  // Of those, the files that were up to date.
  std::int64_t owners_lines_up_to_date = 0;
  // The first kOwnersLinesNamed files that kept lines of the owner's.
  std::vector<std::string> owners_lines_named;
  // Existing files too large to be the tool's, left alone.
  std::vector<std::string> too_large;
  // Existing read-only files, left alone.
  std::vector<std::string> read_only;
  // Existing files that kept changing while they were read, left alone.
  std::vector<std::string> changed;
  // With IniOptions::remove (also in a dry run): files removed, files
  // rewritten with the owner's lines alone, files without any of the
  // tool's lines, and the links left alone.
  std::int64_t removed = 0;
  std::int64_t taken_out = 0;
  std::int64_t no_tools_lines = 0;
  std::vector<std::string> links;
  // Games whose file the emulator finds first in a folder it reads before
  // the one written (and reads that one instead), and the first
  // kShadowedNamed of those files.
  std::int64_t shadowed = 0;
  std::vector<std::string> shadowed_named;
  // Temporary files that runs killed before they could remove them had
  // left in the folders this run writes, removed by it.
  std::int64_t leftovers_removed = 0;
};

struct RunResult {
  enum class Outcome {
    kCheckFailed,  // message and caption: the box the user sees
    kCompleted,
    kStopped,      // the stop flag was seen inside a game block
    kFailed,       // message: the error's text
  };
  Outcome outcome = Outcome::kCompleted;
  // What failed, with kFailed, for a host that words one failure its own
  // way; the message stays the error's text either way.
  enum class Failure {
    kNone,
    kStretchEntry,  // a selected stretch resolution is not a "WxH" entry
    kOther,
  };
  Failure failure = Failure::kNone;
  // Which check failed, with kCheckFailed.
  enum class Check { kNone, kExecutable, kIniFolder };
  Check failed_check = Check::kNone;
  // Why, with kCheckFailed: what is at the path ("is a folder, not a
  // program").
  std::string check_reason;
  std::string message;
  std::string caption;
  // Set on completion when the emulator ended badly after delivering games.
  std::string warning;
  std::string ini_folder;  // where the files went
  // The emulator as it was found (a name without a folder looked up).
  std::string emulator;
  // The folders the emulator reads game INI files from, in its order, as
  // its option list gives them (expanded); empty when it did not say.
  std::vector<std::string> read_folders;
  // Whether the emulator reads game INI files from `ini_folder`.
  enum class FolderRead { kUnknown, kRead, kNotRead };
  FolderRead folder_read = FolderRead::kUnknown;
  // The ini folder was made by the run (in a dry run: would be).
  bool folder_made = false;
  // Dashes were put before the keys of a set that the emulator reads only
  // without them (the current keys): the files set nothing for it.
  bool dashes_ignored = false;
  // The keys written, once decided (at the first game, or on completion).
  std::optional<KeySet> keys;
  // Why the classic keys were taken for an emulator that was asked.
  std::string keys_note;
  std::string checked_path;  // the file or folder a failed check looked for
  // When the games came from the listing saved by an earlier run: when it
  // was saved (seconds since 1970, UTC).
  std::optional<std::int64_t> saved_listing_at;
  RunSummary summary;
};

// Runs a whole generation. Never raises: every error comes back in the
// result, so the host can always unlock itself.
RunResult Run(const RunOptions& options, const Catalogue& catalogue,
              Disk& disk, ProcessRunner& runner, RunHost& host);

}  // namespace qv
