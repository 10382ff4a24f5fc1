#include "generate/game_file.h"

#include <utility>
#include <vector>

#include "generate/game_keys.h"
#include "platform/disk.h"

namespace qv {
namespace {

// Splits `text` into lines ended by CR LF, LF or a lone CR; a last line
// without an end counts too.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(text.substr(start, at - start));
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The emulator's idea of a blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool IsBlankLine(std::string_view line) {
  for (const char c : line) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

std::string OwnersLines(std::string_view old_file, std::string_view game_name,
                        GameKeys written) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (old_file.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    old_file.remove_prefix(kByteOrderMark.size());
  }
  const std::string heading = "## " + std::string(game_name) + " ##";
  const std::vector<std::string_view> lines = SplitLines(old_file);
  std::string kept;
  bool anything = false;  // a kept line that is not blank
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i] == heading) {
      // The tool's block: its key lines up to its last, the resolution line.
      // A line after that is the owner's, whatever it looks like.
      ++i;
      if (i < lines.size() && lines[i].empty()) ++i;
      while (i < lines.size() && IsToolKeyLine(lines[i])) {
        if (IsToolResolutionLine(lines[i++])) break;
      }
      continue;
    }
    const std::string_view line = lines[i++];
    // A line the emulator reads as one of the keys the tool sets now would
    // undo it: the tool's line replaces it.
    if (ReadAsOneOf(KeyOfLine(line), written)) continue;
    kept.append(line).append("\r\n");
    anything = anything || !IsBlankLine(line);
  }
  return anything ? kept : std::string();
}

bool LeftAloneWithoutOverwrite(Disk& disk, const std::string& path,
                               const IniOptions& options) {
  return !options.overwrite && disk.EntryExists(path);
}

bool PlanGameIni(Disk& disk, const std::string& path,
                 std::string_view game_name, std::string_view fresh,
                 GameKeys written, const IniOptions& options,
                 GameFileResult* result, GamePlan* plan, std::string* error) {
  *result = GameFileResult{};
  *plan = GamePlan{};
  std::string merged;  // the tool's lines and the owner's, when there are any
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
        const std::string owners =
            options.replace_whole
                ? std::string()
                : OwnersLines(old, game_name, written);
        result->owners_lines = !owners.empty();
        if (old.size() == fresh.size() + owners.size() &&
            old.compare(0, fresh.size(), fresh) == 0 &&
            old.compare(fresh.size(), owners.size(), owners) == 0) {
          result->outcome = WriteOutcome::kUpToDate;
          return true;
        }
        // A file the next run would find too large is not made.
        if (fresh.size() + owners.size() > kMaxGameIniBytes) {
          result->outcome = WriteOutcome::kTooLarge;
          return true;
        }
        if (!owners.empty()) merged.append(fresh).append(owners);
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
        // The disk would refuse it: a dry run says so as the run would.
        if (error) {
          *error = path + ": " + (found == ExistingFile::kFolder ? kIsAFolder
                                                                 : kNotAFile);
        }
        return false;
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
  if (merged.empty()) {
    plan->bytes.assign(fresh);
  } else {
    plan->bytes = std::move(merged);
  }
  return true;
}

Replaced WritePlanned(Disk& disk, const std::string& path,
                      const GamePlan& plan, std::string* error) {
  std::string why;
  Replaced done = Replaced::kPlaced;
  if (plan.replaces) {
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
    if (dry_run || !plan.write) return true;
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
