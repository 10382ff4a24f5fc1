#pragma once
// The command line of quorvane-ini.

#include <string>
#include <vector>

#include "generate/run.h"

namespace qv {

struct CliOptions {
  std::string mame;
  // Neither --mame nor --listing was given: `mame` is the emulator named
  // "mame", looked up on the PATH.
  bool mame_defaulted = false;
  std::string listing;
  std::string ini_dir;
  std::string catalogue;  // "" means DaviriRUR.txt beside the program
  bool no_overwrite = false;
  bool replace_whole = false;
  bool dashes = false;
  bool d3d = false;
  bool vertical_monitor = false;
  bool squeeze_256 = false;
  std::string tall = "non-interlace";
  std::string stretch_res;  // "" means the list's default selection
  std::string interlace_res = "auto";
  std::string format;         // "", "listinfo" or "listxml"
  std::string keys = "auto";  // "auto", "classic" or "current"
  bool dry_run = false;
  // Take the tool's lines out of each game's file instead of writing them.
  bool remove = false;
  bool fresh_listing = false;
  bool quiet = false;
  std::string report;  // "", "text" or "csv"
};

// Parses argv. Returns -1 to go on, or the exit code to end with (0 after
// --help, 2 after a usage error, with the message already printed).
int ParseCommandLine(int argc, char** argv, CliOptions& options);

// Fills the run's options from the command line and the loaded catalogue.
// On a usage error returns false and sets `error` (a resolution that is not
// in its list names the valid ones).
bool ToRunOptions(const CliOptions& cli, const Catalogue& catalogue,
                  RunOptions& run, std::string* error);

}  // namespace qv
