#include "generate/game_file.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "generate/game_keys.h"
#include "generate/ini_text.h"
#include "platform/disk.h"

namespace qv {
namespace {

// One line of the text: [begin, end), and whether a line end follows it.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool ended = false;
};

// The lines of `text`, ended by CR LF, LF or a lone CR, as the emulator
// ends them; a last line without an end counts too.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(Line{start, at, true});
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < text.size()) lines.push_back(Line{start, text.size(), false});
  return lines;
}

// The emulator's idea of a blank.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool IsBlankText(std::string_view text) {
  for (const char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

// Works out which of a line's pieces the owner keeps, and appends those to
// `kept` as the file holds them. True when one of them is not blank.
class OwnersLine {
 public:
  OwnersLine(const IniText& read, KeySet keys, GameKeys written)
      : read_(read), keys_(keys), written_(written) {}

  bool Keep(const Line& line, std::string_view file, std::string& kept);

 private:
  const IniText& read_;
  const KeySet keys_;
  const GameKeys written_;
  std::vector<char> dropped_;  // per piece of the line at hand
};

bool OwnersLine::Keep(const Line& line, std::string_view file,
                      std::string& kept) {
  // The emulator's pieces of the line: kEmulatorLineBytes at a time of its
  // text and its line end, which counts as one byte.
  const std::size_t length = line.end - line.begin;
  const std::size_t counted = length + (line.ended ? 1 : 0);
  const std::size_t pieces =
      (counted + kEmulatorLineBytes - 1) / kEmulatorLineBytes;
  dropped_.assign(pieces, 0);
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::size_t from = i * kEmulatorLineBytes;
    const std::size_t to = std::min(from + kEmulatorLineBytes, counted);
    const std::size_t text_end = std::min(to, length);
    // After a piece that fills its line, the emulator reads on beyond its
    // buffer: the name may run into whatever it finds there.
    const bool followed =
        to == counted ? line.ended : to - from == kEmulatorLineBytes;
    const std::string_view piece =
        std::string_view(read_.text).substr(line.begin + from, text_end - from);
    // A line the emulator reads as one of the keys the tool sets now would
    // undo it: the tool's line replaces it.
    dropped_[i] = ReadAsOneOf(KeyOfLine(piece, followed, keys_), written_);
  }
  // A cut inside a character cannot be kept on one side alone: the piece
  // beside a dropped one goes with it.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 1; i < pieces; ++i) {
      const std::size_t cut = line.begin + i * kEmulatorLineBytes;
      if (dropped_[i - 1] != dropped_[i] && cut < line.end &&
          read_.at[cut] == kInsideCharacter) {
        dropped_[i - 1] = dropped_[i] = 1;
        again = true;
      }
    }
  }
  // Each run of kept pieces, as the file holds it.
  bool any = false;
  bool anything = false;
  for (std::size_t i = 0; i < pieces;) {
    if (dropped_[i]) {
      ++i;
      continue;
    }
    const std::size_t run = i;
    while (i < pieces && !dropped_[i]) ++i;
    const std::size_t from = line.begin + run * kEmulatorLineBytes;
    const std::size_t to =
        std::min(line.begin + i * kEmulatorLineBytes, line.end);
    if (from >= to) {
      any = true;  // the line end alone
      continue;
    }
    kept.append(file.substr(read_.at[from], read_.at[to] - read_.at[from]));
    any = true;
    anything =
        anything ||
        !IsBlankText(std::string_view(read_.text).substr(from, to - from));
  }
  if (any && line.ended) kept.append(EncodeIniText("\r\n", read_.encoding));
  return anything;
}

// Which lines of `read`, the file of `game_name` split into `lines`, are
// the tool's own from an earlier run: its heading "## game_name ##", one
// empty line after it and the block of the tool's key lines under it, up to
// its last, the resolution line. A line after that is the owner's, whatever
// it looks like.
std::vector<char> ToolsLines(const IniText& read,
                             const std::vector<Line>& lines,
                             std::string_view game_name) {
  const std::string_view text = read.text;
  // The tool's heading as the file's encoding gives it back.
  const std::string heading =
      DecodeIniText(
          std::string(read.mark) +
          EncodeIniText("## " + std::string(game_name) + " ##", read.encoding))
          .text;
  const auto line_text = [&](std::size_t i) {
    return text.substr(lines[i].begin, lines[i].end - lines[i].begin);
  };
  std::vector<char> tools(lines.size(), 0);
  for (std::size_t i = 0; i < lines.size();) {
    if (line_text(i) != heading) {
      ++i;
      continue;
    }
    tools[i++] = 1;
    if (i < lines.size() && line_text(i).empty()) tools[i++] = 1;
    while (i < lines.size() && IsToolKeyLine(line_text(i))) {
      tools[i] = 1;
      if (IsToolResolutionLine(line_text(i++))) break;
    }
  }
  return tools;
}

}  // namespace

MergedGameIni MergeGameIni(std::string_view old_file,
                           std::string_view game_name, std::string_view fresh,
                           KeySet keys, GameKeys written) {
  const IniText read = DecodeIniText(old_file);
  MergedGameIni merged;
  merged.bytes.append(read.mark).append(EncodeIniText(fresh, read.encoding));
  const std::vector<Line> lines = SplitLines(read.text);
  const std::vector<char> tools = ToolsLines(read, lines, game_name);
  std::string kept;
  bool anything = false;  // a kept line that is not blank
  OwnersLine owners(read, keys, written);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (tools[i]) continue;
    anything = owners.Keep(lines[i], old_file, kept) || anything;
  }
  if (!read.unread.empty()) {
    kept.append(read.unread);
    anything = true;
  }
  if (anything) {
    merged.bytes.append(kept);
    merged.owners_lines = true;
  }
  return merged;
}

StrippedGameIni StripGameIni(std::string_view old_file,
                             std::string_view game_name) {
  const IniText read = DecodeIniText(old_file);
  const std::string_view text = read.text;
  const std::vector<Line> lines = SplitLines(text);
  const std::vector<char> tools = ToolsLines(read, lines, game_name);
  StrippedGameIni stripped;
  stripped.bytes.append(read.mark);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (tools[i]) {
      stripped.tools_lines = true;
      continue;
    }
    // The line and its line end, as the file holds them: a line begins
    // after a line end, so at a character of its own.
    const std::size_t next =
        i + 1 < lines.size() ? lines[i + 1].begin : text.size();
    stripped.bytes.append(old_file.substr(
        read.at[lines[i].begin], read.at[next] - read.at[lines[i].begin]));
    const std::string_view line =
        text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    stripped.owners_lines = stripped.owners_lines || !IsBlankText(line);
  }
  stripped.bytes.append(read.unread);
  stripped.owners_lines = stripped.owners_lines || !read.unread.empty();
  return stripped;
}

bool LeftAloneWithoutOverwrite(Disk& disk, const std::string& path,
                               const IniOptions& options) {
  return !options.remove && !options.overwrite && disk.EntryExists(path);
}

namespace {

// A folder, or another entry that is not a file, in the game file's place:
// the disk would refuse it, and a dry run says so as the run would.
bool NotAFile(const std::string& path, ExistingFile found, std::string* error) {
  if (error) {
    *error =
        path + ": " + (found == ExistingFile::kFolder ? kIsAFolder : kNotAFile);
  }
  return false;
}

// PlanGameIni with IniOptions::remove.
bool PlanRemoval(Disk& disk, const std::string& path,
                 std::string_view game_name, GameFileResult* result,
                 GamePlan* plan, std::string* error) {
  std::string old;
  std::string why;
  FileStamp stamp;
  const ExistingFile found =
      disk.ReadExistingFile(path, kMaxGameIniBytes, &old, &why, &stamp);
  switch (found) {
    case ExistingFile::kFile:
      break;
    case ExistingFile::kNone:
      result->outcome = WriteOutcome::kNoFile;
      return true;
    case ExistingFile::kLink:
      // The tool never makes a link: what it leads to is not its own.
      result->outcome = WriteOutcome::kLink;
      return true;
    case ExistingFile::kReadOnly:
      result->outcome = WriteOutcome::kReadOnly;
      return true;
    case ExistingFile::kTooLarge:
      result->outcome = WriteOutcome::kTooLarge;
      return true;
    case ExistingFile::kFolder:
    case ExistingFile::kNotAFile:
      return NotAFile(path, found, error);
    case ExistingFile::kUnreadable:
      if (error) *error = path + ": " + why;
      return false;
  }
  StrippedGameIni stripped = StripGameIni(old, game_name);
  if (!stripped.tools_lines) {
    result->outcome = WriteOutcome::kNoToolsLines;
    return true;
  }
  // Whichever it comes to, it is done only to the file that was read.
  plan->replaces = stamp;
  if (stripped.owners_lines) {
    result->outcome = WriteOutcome::kTakenOut;
    plan->write = true;
    plan->bytes = std::move(stripped.bytes);
  } else {
    result->outcome = WriteOutcome::kRemoved;
    plan->remove = true;
  }
  return true;
}

}  // namespace

bool PlanGameIni(Disk& disk, const std::string& path,
                 std::string_view game_name, std::string_view fresh,
                 GameKeys written, const IniOptions& options,
                 GameFileResult* result, GamePlan* plan, std::string* error) {
  *result = GameFileResult{};
  *plan = GamePlan{};
  if (options.remove) {
    return PlanRemoval(disk, path, game_name, result, plan, error);
  }
  if (LeftAloneWithoutOverwrite(disk, path, options)) {
    result->outcome = WriteOutcome::kLeftAlone;
    return true;
  }
  if (options.overwrite) {
    // Replaced whole, a file larger than the new bytes cannot hold them.
    const std::size_t limit =
        options.replace_whole ? fresh.size() : kMaxGameIniBytes;
    std::string old;
    std::string why;
    FileStamp stamp;
    const ExistingFile found =
        disk.ReadExistingFile(path, limit, &old, &why, &stamp);
    switch (found) {
      case ExistingFile::kFile: {
        MergedGameIni merged =
            options.replace_whole
                ? MergedGameIni{std::string(fresh), false}
                : MergeGameIni(old, game_name, fresh, options.keys, written);
        if (old == merged.bytes) {
          result->outcome = WriteOutcome::kUpToDate;
          result->owners_lines = merged.owners_lines;
          return true;
        }
        // A file the next run would find too large is not made.
        if (merged.bytes.size() > kMaxGameIniBytes) {
          result->outcome = WriteOutcome::kTooLarge;
          return true;
        }
        result->owners_lines = merged.owners_lines;
        plan->bytes = std::move(merged.bytes);
        // The owner's lines are kept as they were read: the file is
        // replaced only while it is still the one read.
        if (!options.replace_whole) plan->replaces = stamp;
        break;
      }
      case ExistingFile::kReadOnly:
        // The owner's way of saying "leave this one alone".
        result->outcome = WriteOutcome::kReadOnly;
        return true;
      case ExistingFile::kFolder:
      case ExistingFile::kNotAFile:
        return NotAFile(path, found, error);
      case ExistingFile::kTooLarge:
        if (!options.replace_whole) {
          result->outcome = WriteOutcome::kTooLarge;
          return true;
        }
        break;
      case ExistingFile::kUnreadable:
        // Its lines could not be kept: it is not replaced.
        if (!options.replace_whole) {
          if (error) *error = path + ": " + why;
          return false;
        }
        break;
      case ExistingFile::kNone:
      case ExistingFile::kLink:
        break;
    }
  }
  plan->write = true;
  // A new file, or one replaced whole: the tool's lines alone.
  if (plan->bytes.empty()) plan->bytes.assign(fresh);
  return true;
}

Replaced WritePlanned(Disk& disk, const std::string& path, const GamePlan& plan,
                      std::string* error) {
  std::string why;
  Replaced done = Replaced::kPlaced;
  if (plan.remove) {
    done = disk.RemoveUnchangedFile(path, *plan.replaces, &why);
  } else if (plan.replaces) {
    done = disk.ReplaceFileAtomically(path, plan.bytes, *plan.replaces, &why);
  } else if (!disk.WriteFileAtomically(path, plan.bytes, &why)) {
    done = Replaced::kFailed;
  }
  if (done == Replaced::kFailed && error) *error = path + ": " + why;
  return done;
}

bool UpdateGameIni(Disk& disk, const std::string& path,
                   std::string_view game_name, std::string_view fresh,
                   GameKeys written, const IniOptions& options, bool dry_run,
                   GameFileResult* result, std::string* error) {
  for (int read = 1;; ++read) {
    GamePlan plan;
    if (!PlanGameIni(disk, path, game_name, fresh, written, options, result,
                     &plan, error)) {
      return false;
    }
    if (dry_run || (!plan.write && !plan.remove)) return true;
    switch (WritePlanned(disk, path, plan, error)) {
      case Replaced::kPlaced:
        return true;
      case Replaced::kFailed:
        return false;
      case Replaced::kChanged:
        // Someone edits the file right now: read it again, and after a few
        // tries leave it to them.
        if (read >= kReadsOfAChangingFile) {
          *result = GameFileResult{};
          result->outcome = WriteOutcome::kChanged;
          return true;
        }
        break;
    }
  }
}

}  // namespace qv
