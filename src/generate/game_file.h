#pragma once
// The rule for one game INI file on disk: what an existing file becomes with
// overwrite (the tool's lines first, the owner's own lines after them), when
// it is left as it is, and the disk call that writes it.

#include <cstddef>
#include <string>
#include <string_view>

#include "generate/ini_writer.h"

namespace qv {

class Disk;

// An existing game INI file larger than this is not one the tool rewrites:
// it is left alone.
inline constexpr std::size_t kMaxGameIniBytes = 256 * 1024;

// The lines of `old_file` that are the owner's, each ended with CR LF, in
// their order, or "" when there are none (blank lines alone count as none).
// `fresh` is what the tool writes for `game_name` now (FormatGameIni).
// Dropped are the tool's own lines from an earlier run (the heading
// "## game_name ##", one empty line after it and the block of the tool's
// key lines under it up to its resolution line, of either key set, with or
// without a dash) and every
// line that sets a key `fresh` sets (key names compared as the emulator
// does: after blanks, without case, with an optional leading dash). Lines
// end at CR LF, LF or a lone CR; a UTF-8 byte order mark at the start of
// the file is dropped, every other byte is kept.
std::string OwnersLines(std::string_view old_file, std::string_view game_name,
                        std::string_view fresh);

// What became of one game's file.
struct GameFileResult {
  WriteOutcome outcome = WriteOutcome::kWritten;
  // The file holds lines of the owner's after the tool's.
  bool owners_lines = false;
};

// Brings `path`, the file of `game_name`, to `fresh` by the write rule:
// - without overwrite, whatever goes by that name is left alone, unopened;
// - with overwrite, an existing regular file is read (never through a link,
//   never a FIFO), and becomes `fresh` followed by its owner's lines, or
//   `fresh` alone with `options.replace_whole`; a file that already holds
//   those bytes is left as it is (kUpToDate), one larger than
//   kMaxGameIniBytes too (kTooLarge), and one that cannot be read is a
//   failure unless it is replaced whole;
// - a link is replaced by a file of its own; a folder or a special file is
//   refused by the disk.
// With `dry_run` nothing is written: the result says what would be done.
// On failure returns false and sets `error` to "path: cause".
// UpdateGameIni up to the write: reads what it must and sets `result` as
// UpdateGameIni would, and `write` when the file is to be written, with
// `bytes` then what it is to hold. Writes nothing.
bool PlanGameIni(Disk& disk, const std::string& path,
                 std::string_view game_name, std::string_view fresh,
                 const IniOptions& options, GameFileResult* result,
                 bool* write, std::string* bytes, std::string* error);

bool UpdateGameIni(Disk& disk, const std::string& path,
                   std::string_view game_name, std::string_view fresh,
                   const IniOptions& options, bool dry_run,
                   GameFileResult* result, std::string* error);

}  // namespace qv
