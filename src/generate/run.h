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
#include "generate/ini_tally.h"
#include "generate/run_options.h"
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
inline constexpr const char kStatusCompleted[] = "Completed...";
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

// The program a name without a folder stands for, as a shell finds it
// (ProgramCandidates, the first this user may start); "" for none.
std::string FindProgram(Disk& disk, std::string_view name,
                        const ProgramSearch& search);

// A run's summary: what became of its files (the tally the sinks keep), and
// what the run alone counts.
struct RunSummary : IniTally {
  std::int64_t games = 0;        // games delivered by the listing
  std::int64_t passed_over = 0;  // names that cannot be file names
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
    kStopped,  // the stop flag was seen inside a game block
    kFailed,   // message: the error's text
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
RunResult Run(const RunOptions& options, const Catalogue& catalogue, Disk& disk,
              ProcessRunner& runner, RunHost& host);

}  // namespace qv
