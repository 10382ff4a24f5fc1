#pragma once
// The game INI file's text: what the tool writes, the file names it may
// take.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generate/key_set.h"

namespace qv {

struct IniOptions {
  bool overwrite = true;
  // With overwrite: an existing file is replaced whole, the owner's own
  // lines in it too, instead of keeping them after the tool's.
  bool replace_whole = false;
  bool add_dashes = false;
  bool d3d = false;
  KeySet keys = KeySet::kClassic;
  // Instead of writing the tool's lines: take those of an earlier run out
  // of an existing file again (UpdateGameIni). Overwrite and replace_whole
  // then play no part.
  bool remove = false;
};

// The file's bytes: heading, empty line, then the keys of the set. Classic:
// the stretch line, the effect and Direct3D lines when stretched, the
// resolution line. Current: mode switching on, the stretch line, no
// filtering and (with Direct3D) the accelerated video method when stretched,
// the resolution line.
// CR LF after each line.
std::string FormatGameIni(std::string_view game_name, bool stretch,
                          std::int32_t width, std::int32_t height,
                          const IniOptions& options);

// The longest game name that, with ".ini", still fits the 255 bytes that file
// systems allow for one name.
inline constexpr std::size_t kMaxGameNameLength = 251;

// True when `name` can be used as a file name on every system: not empty,
// not "." or "..", no longer than kMaxGameNameLength, free of
// / \ : * ? " < > | and control characters, not ending in a dot or a space,
// and not a Windows device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9 in any
// case, with or without an extension). The same names are passed over on
// every system, so one listing gives the same files everywhere.
bool IsSafeGameName(std::string_view name);

// `ini_folder`/`game_name`.ini
std::string GameIniPath(const std::string& ini_folder,
                        std::string_view game_name);

}  // namespace qv
