#include "generate/game_file.h"

#include <utility>
#include <vector>

#include "platform/disk.h"
#include "text/ascii.h"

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

// The key a line sets, as the emulator reads it: after leading blanks and
// an optional dash, the name up to the next blank, which a value follows.
// "" for a comment, a blank line or a name alone.
std::string_view KeyOf(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at < line.size() && line[at] == '-') ++at;
  const std::size_t start = at;
  while (at < line.size() && !IsBlank(line[at])) ++at;
  if (at == start || at == line.size() || line[start] == '#') return {};
  return line.substr(start, at - start);
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The resolution line as the tool writes it, with or without a dash.
bool IsResolutionLine(std::string_view line) {
  if (!line.empty() && line[0] == '-') line.remove_prefix(1);
  constexpr std::string_view kResolution = "resolution ";
  if (line.substr(0, kResolution.size()) != kResolution) return false;
  const std::string_view size = line.substr(kResolution.size());
  const std::size_t x = size.find('x');
  return x != std::string_view::npos && IsDigits(size.substr(0, x)) &&
         IsDigits(size.substr(x + 1));
}

// A key line as the tool writes it, in either key set and on either system,
// with or without a dash.
bool IsToolKeyLine(std::string_view line) {
  if (IsResolutionLine(line)) return true;
  if (!line.empty() && line[0] == '-') line.remove_prefix(1);
  static constexpr std::string_view kLines[] = {
      "hwstretch 0", "hwstretch 1",     "effect sharp",    "direct3d 1",
      "d3dfilter none", "d3deffect sharp", "switchres 1",  "unevenstretch 0",
      "unevenstretch 1", "filter 0",     "video opengl",    "video d3d"};
  for (const std::string_view known : kLines) {
    if (line == known) return true;
  }
  return false;
}

bool IsBlankLine(std::string_view line) {
  for (const char c : line) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

std::string OwnersLines(std::string_view old_file, std::string_view game_name,
                        std::string_view fresh) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (old_file.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    old_file.remove_prefix(kByteOrderMark.size());
  }
  // The keys this file sets now: those of the tool's lines.
  std::vector<std::string_view> written_keys;
  for (const std::string_view line : SplitLines(fresh)) {
    if (const std::string_view key = KeyOf(line); !key.empty()) {
      written_keys.push_back(key);
    }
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
        if (IsResolutionLine(lines[i++])) break;
      }
      continue;
    }
    const std::string_view line = lines[i++];
    const std::string_view key = KeyOf(line);
    bool set_by_tool = false;
    for (const std::string_view written : written_keys) {
      set_by_tool = set_by_tool || (!key.empty() &&
                                    EqualsIgnoringAsciiCase(key, written));
    }
    if (set_by_tool) continue;
    kept.append(line).append("\r\n");
    anything = anything || !IsBlankLine(line);
  }
  return anything ? kept : std::string();
}

bool PlanGameIni(Disk& disk, const std::string& path,
                 std::string_view game_name, std::string_view fresh,
                 const IniOptions& options, GameFileResult* result,
                 bool* write, std::string* bytes, std::string* error) {
  *result = GameFileResult{};
  *write = false;
  std::string merged;  // the tool's lines and the owner's, when there are any
  // Without overwrite, whatever goes by that name (a folder, a link that
  // leads nowhere, a FIFO) is left alone, and never opened.
  if (!options.overwrite) {
    if (disk.EntryExists(path)) {
      result->outcome = WriteOutcome::kLeftAlone;
      return true;
    }
  } else {
    // Replaced whole, a file larger than the new bytes cannot hold them.
    const std::size_t limit =
        options.replace_whole ? fresh.size() : kMaxGameIniBytes;
    std::string old;
    std::string why;
    switch (disk.ReadExistingFile(path, limit, &old, &why)) {
      case ExistingFile::kFile: {
        const std::string owners =
            options.replace_whole ? std::string()
                                  : OwnersLines(old, game_name, fresh);
        result->owners_lines = !owners.empty();
        if (old.size() == fresh.size() + owners.size() &&
            old.compare(0, fresh.size(), fresh) == 0 &&
            old.compare(fresh.size(), owners.size(), owners) == 0) {
          result->outcome = WriteOutcome::kUpToDate;
          return true;
        }
        if (!owners.empty()) merged.append(fresh).append(owners);
        break;
      }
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
      case ExistingFile::kNotAFile:
        break;
    }
  }
  *write = true;
  if (merged.empty()) {
    bytes->assign(fresh);
  } else {
    *bytes = std::move(merged);
  }
  return true;
}

bool UpdateGameIni(Disk& disk, const std::string& path,
                   std::string_view game_name, std::string_view fresh,
                   const IniOptions& options, bool dry_run,
                   GameFileResult* result, std::string* error) {
  bool write = false;
  std::string bytes;
  if (!PlanGameIni(disk, path, game_name, fresh, options, result, &write,
                   &bytes, error)) {
    return false;
  }
  if (dry_run || !write) return true;
  std::string why;
  if (!disk.WriteFileAtomically(path, bytes, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace qv
