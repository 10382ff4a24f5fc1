#pragma once
// The stretch policy: whether the card stretches a game in hardware, and
// which resolution it then runs in.

#include <cstdint>
#include <string>

#include "generate/mode_match.h"

namespace qv {

struct StretchOptions {
  bool interlace = false;     // stretch tall games with the interlace entry
  bool non_interlace = true;  // stretch tall games with the non-interlace entry
  bool cap_256 = false;       // stretch games of 257 to 288 lines
  std::string non_interlace_entry;  // selected "WxH" item, "" when none
  std::string interlace_entry;      // selected item: "Auto" or "WxH"
};

struct StretchChoice {
  bool stretch = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The chosen mode was 256 by 264: the user is shown the game's name.
  bool notice_256x264 = false;
};

// Fills `choice`. Returns false and sets `error` when a selected entry that
// is needed does not split at "x" into two fields.
bool ChooseStretch(const ModeMatch& match, const StretchOptions& options,
                   StretchChoice* choice, std::string* error);

}  // namespace qv
