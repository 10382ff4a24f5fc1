#pragma once
// What became of the game INI files handed over: one count for each
// outcome, and the files the user is told of by name. The sinks count with
// it, and a run's summary is one (run.h), which the command line and the
// windows read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generate/game_file.h"

namespace qv {

// How many of the files that kept lines of the owner's a tally names.
inline constexpr std::size_t kOwnersLinesNamed = 5;

// Counted in the order the files were handed over: after a failed write, up
// to the failed file.
struct IniTally {
  std::int64_t files = 0;    // files done with: written, or left as they were
  std::int64_t written = 0;  // in a dry run: to be written
  std::int64_t left_alone = 0;    // without overwrite, a name already taken
  std::int64_t up_to_date = 0;    // already held their bytes: not written
  std::int64_t owners_lines = 0;  // written or up to date, with lines of
                                  // the owner's kept after the tool's
  std::int64_t owners_lines_up_to_date = 0;  // of those, the ones up to date
  // The first kOwnersLinesNamed of those, by path.
  std::vector<std::string> owners_lines_named;
  // Existing files too large to be the tool's, left alone.
  std::vector<std::string> too_large;
  // Existing read-only files, left alone.
  std::vector<std::string> read_only;
  // Existing files that kept changing while they were read, left alone.
  std::vector<std::string> changed;
  // Taking the tool's lines out (IniOptions::remove): files removed (in a
  // dry run: to be), files rewritten with the owner's lines alone (to be),
  // files without any of the tool's lines, and the links left alone.
  std::int64_t removed = 0;
  std::int64_t taken_out = 0;
  std::int64_t no_tools_lines = 0;
  std::vector<std::string> links;

  // Counts what became of the file at `path`, one more file done with (in
  // a dry run: what it would come to, written meaning to be written).
  void Count(const std::string& path, const GameFileResult& result);
  // Adds `later`, the files handed over after these.
  void Add(IniTally&& later);
};

}  // namespace qv
