#pragma once
// What the command line says when a run has ended, line by line on standard
// error, and the exit code it ends with. The error that ended a run is its
// last line: nothing after it, or instead of it, reads as success.

#include <string>
#include <vector>

#include "generate/run.h"

namespace qv {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What the lines depend on besides the run's result.
struct EndOfRunContext {
  bool quiet = false;
  bool dry_run = false;
  // The run took the tool's lines out (--remove).
  bool remove = false;
  bool ini_dir_given = false;
  // The emulator was not named: the one on the PATH was meant.
  bool emulator_defaulted = false;
  // The catalogue read, and whether it gave a non-interlace stretch entry.
  std::string catalogue_path;
  bool no_stretch_entry = false;
  // How the files were flushed, when worth telling ("" for nothing).
  std::string flush_note;
  // Standard output was lost (a reader gone): the run failed, whatever it
  // came to; the program says why, last.
  bool output_lost = false;
  double seconds = 0;
};

struct EndOfRun {
  std::vector<std::string> lines;  // each a line of standard error
  int exit_code = kExitDone;
};

// The lines and the exit code for `result`. A stop ends with exit code
// kStoppedExitStatus and no line of its own ("stopped" is said by the
// program, once).
EndOfRun DescribeEndOfRun(const RunResult& result,
                          const EndOfRunContext& context);

}  // namespace qv
