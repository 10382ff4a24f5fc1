#include "generate/ini_tally.h"

#include <iterator>
#include <utility>

namespace qv {
namespace {

// Moves the paths of `later` after those of `paths`.
void Append(std::vector<std::string>& paths, std::vector<std::string>& later) {
  paths.insert(paths.end(), std::make_move_iterator(later.begin()),
               std::make_move_iterator(later.end()));
}

}  // namespace

void IniTally::Count(const std::string& path, const GameFileResult& result) {
  ++files;
  if (result.owners_lines) {
    ++owners_lines;
    if (result.outcome == WriteOutcome::kUpToDate) {
      ++owners_lines_up_to_date;
    }
    if (owners_lines_named.size() < kOwnersLinesNamed) {
      owners_lines_named.push_back(path);
    }
  }
  switch (result.outcome) {
    case WriteOutcome::kWritten:
      ++written;
      break;
    case WriteOutcome::kLeftAlone:
      ++left_alone;
      break;
    case WriteOutcome::kUpToDate:
      ++up_to_date;
      break;
    case WriteOutcome::kTooLarge:
      too_large.push_back(path);
      break;
    case WriteOutcome::kReadOnly:
      read_only.push_back(path);
      break;
    case WriteOutcome::kChanged:
      changed.push_back(path);
      break;
    case WriteOutcome::kRemoved:
      ++removed;
      break;
    case WriteOutcome::kTakenOut:
      ++taken_out;
      break;
    case WriteOutcome::kNoToolsLines:
      ++no_tools_lines;
      break;
    case WriteOutcome::kNoFile:
      break;
    case WriteOutcome::kLink:
      links.push_back(path);
      break;
  }
}

void IniTally::Add(IniTally&& later) {
  files += later.files;
  written += later.written;
  left_alone += later.left_alone;
  up_to_date += later.up_to_date;
  owners_lines += later.owners_lines;
  owners_lines_up_to_date += later.owners_lines_up_to_date;
  for (std::string& path : later.owners_lines_named) {
    if (owners_lines_named.size() >= kOwnersLinesNamed) break;
    owners_lines_named.push_back(std::move(path));
  }
  Append(too_large, later.too_large);
  Append(read_only, later.read_only);
  Append(changed, later.changed);
  removed += later.removed;
  taken_out += later.taken_out;
  no_tools_lines += later.no_tools_lines;
  Append(links, later.links);
}

}  // namespace qv
