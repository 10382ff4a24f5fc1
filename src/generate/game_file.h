#pragma once
// The rule for one game INI file on disk: what an existing file becomes with
// overwrite (the tool's lines first, the owner's own lines after them), or
// once the tool's lines are taken out again, when it is left as it is, and
// the disk call that writes or removes it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generate/game_keys.h"
#include "generate/ini_format.h"
#include "platform/disk.h"

namespace qv {

// What became of one game's file.
enum class WriteOutcome {
  kWritten,    // written (or, in a dry run, to be written)
  kLeftAlone,  // overwrite off, and something goes by the file's name
  kUpToDate,   // the file already holds the bytes it would get
  kTooLarge,   // an existing file too large to be the tool's, or one that
               // would grow too large with the tool's lines: left alone
  kReadOnly,   // an existing read-only file: left alone
  kChanged,    // an existing file that kept changing while it was read and
               // merged: left to whoever changes it
  // With IniOptions::remove (in a dry run: what would be done):
  kRemoved,       // the file held the tool's lines and nothing of the
                  // owner's: removed
  kTakenOut,      // the tool's lines taken out, the owner's kept: rewritten
  kNoToolsLines,  // the file holds none of the tool's lines: left as it is
  kNoFile,        // nothing goes by the file's name
  kLink,          // a link goes by the file's name: left alone, not followed
};

// An existing game INI file larger than this is not one the tool rewrites:
// it is left alone.
inline constexpr std::size_t kMaxGameIniBytes = 256 * 1024;

// What `old_file`, the file of `game_name`, becomes with overwrite: `fresh`,
// the tool's lines, which set the keys `written` of the set `keys`, then
// the owner's lines, read as the emulator reads the file (ini_text.h,
// KeyOfLine):
// - Dropped are the tool's own lines from an earlier run (the heading
//   "## game_name ##", one empty line after it and the block of the tool's
//   key lines under it up to its resolution line, of either key set, with or
//   without a dash) and every line the emulator reads as one of the keys
//   `written` (by any of its names, compared with their case, also as a
//   name alone, which sets it to nothing). A line longer than the emulator
//   reads at once is read in its pieces: only a piece read as such a key is
//   dropped, and the pieces around it stay where the emulator cuts them
//   (with a piece that shares a character with it, should the cut fall
//   inside one).
// - Every other line is kept byte for byte, its line end made CR LF; a last
//   line without a line end stays without one (a name alone there is
//   refused by the emulator, and would be read with one). What follows the
//   first character the emulator cannot decode is kept as it is. Blank
//   lines alone count as nothing of the owner's.
// - A file with a byte order mark stays in its encoding: the mark first,
//   then the tool's lines in that encoding, then the owner's.
struct MergedGameIni {
  std::string bytes;
  bool owners_lines = false;  // lines of the owner's are kept
};
MergedGameIni MergeGameIni(std::string_view old_file,
                           std::string_view game_name, std::string_view fresh,
                           KeySet keys, GameKeys written);

// What `old_file`, the file of `game_name`, becomes once the tool's own
// lines from an earlier run are taken out: the blocks MergeGameIni drops
// as the tool's (the heading, the empty line and the tool's key lines of
// either key set, with or without a dash), each line with its line end.
// Every other byte stays as it is, in its place: the byte order mark, the
// owner's lines with their own line ends (also those that set a key the
// tool writes: they are the owner's), a last line without a line end, and
// what follows a character the emulator cannot decode.
struct StrippedGameIni {
  std::string bytes;
  bool tools_lines = false;  // the file held lines of the tool's
  // What is left holds something of the owner's: a line that is not blank,
  // or bytes the emulator cannot decode. Blank lines and a byte order mark
  // alone are nothing.
  bool owners_lines = false;
};
StrippedGameIni StripGameIni(std::string_view old_file,
                             std::string_view game_name);

// What became of one game's file.
struct GameFileResult {
  WriteOutcome outcome = WriteOutcome::kWritten;
  // The file holds lines of the owner's after the tool's: only for a file
  // written or up to date.
  bool owners_lines = false;
};

// What a game's file is to become.
struct GamePlan {
  bool write = false;   // the file is to be written
  std::string bytes;    // what it is to hold then
  bool remove = false;  // the file is to be removed (IniOptions::remove)
  // The old file as it was read for the owner's lines: it is replaced, or
  // removed, only while it is still that file.
  std::optional<FileStamp> replaces;
};

// Without overwrite, whatever goes by the name `path` (a file, a folder, a
// link that leads nowhere, a FIFO) is left alone, and never opened: true
// when that is so (never when the tool's lines are taken out). The rule is
// decided here alone: a sink asks it as each file is handed over
// (IniSink::Put, which adds the run's own files still on their way), and
// PlanGameIni asks it again right before the file would be read, for a name
// taken since.
bool LeftAloneWithoutOverwrite(Disk& disk, const std::string& path,
                               const IniOptions& options);

// UpdateGameIni up to the write: reads what it must and sets `result` as
// UpdateGameIni would, and `plan`. Writes nothing. On failure returns false
// and sets `error` to "path: cause".
bool PlanGameIni(Disk& disk, const std::string& path,
                 std::string_view game_name, std::string_view fresh,
                 GameKeys written, const IniOptions& options,
                 GameFileResult* result, GamePlan* plan, std::string* error);

// Writes a planned file (plan.write), or removes it (plan.remove) while it is
// still the file read. kFailed sets `error` to "path: cause".
Replaced WritePlanned(Disk& disk, const std::string& path, const GamePlan& plan,
                      std::string* error);

// How often a file whose owner's lines are kept is read before it is left
// to someone who keeps changing it while it is read.
inline constexpr int kReadsOfAChangingFile = 3;

// Brings `path`, the file of `game_name`, to `fresh`, the tool's lines,
// which set the keys `written` (KeysWritten), by the write rule:
// - without overwrite, whatever goes by that name is left alone, unopened
//   (LeftAloneWithoutOverwrite);
// - with overwrite, an existing regular file is read (never through a link,
//   never a FIFO), and becomes what MergeGameIni makes of it, or `fresh`
//   alone with `options.replace_whole`; a file that already holds
//   those bytes is left as it is (kUpToDate), one larger than
//   kMaxGameIniBytes too (kTooLarge), as is one that would grow past it
//   with the tool's lines, and one that cannot be read is a failure unless
//   it is replaced whole;
// - a read-only file is left alone (kReadOnly), replaced whole or not;
// - a link is replaced by a file of its own; a folder or a special file
//   fails, as the disk would refuse it (also in a dry run).
// With `options.remove`, the tool's lines are taken out instead
// (StripGameIni) and nothing is written for the tool:
// - an existing regular file with lines of the tool's becomes what is left
//   of it when that holds something of the owner's (kTakenOut), else it is
//   removed (kRemoved); one without any is left as it is (kNoToolsLines);
// - no file is kNoFile; a link is left alone, never followed (kLink); a
//   read-only file, one larger than kMaxGameIniBytes and one that keeps
//   changing are left alone as above; a folder, a special file and a file
//   that cannot be read fail as above.
// A file that changed between its reading and its
// replacement is read and merged again, up to kReadsOfAChangingFile reads,
// and then left alone (kChanged). With `dry_run` nothing is written: the
// result says what would be done. On failure returns false and sets
// `error` to "path: cause".
bool UpdateGameIni(Disk& disk, const std::string& path,
                   std::string_view game_name, std::string_view fresh,
                   GameKeys written, const IniOptions& options, bool dry_run,
                   GameFileResult* result, std::string* error);

}  // namespace qv
