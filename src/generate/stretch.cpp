/*
 * Starts from the matcher's mode and decides whether to stretch it and whether a selected entry
 * replaces its size. The tall rules run first, interlace before non-interlace, so the second
 * overwrites the first when both are on, and the 257 to 288 rule then tests whatever height they
 * left. Work is done on a local copy, so a failing entry leaves the caller's result untouched.
 */
#include "generate/stretch.h"

#include "text/ascii.h"
#include "text/fields.h"
#include "text/number.h"

namespace qv {
namespace {

constexpr std::int32_t kInterlaceTargetWidth = 640;
constexpr std::int32_t kMaxInterlaceTargetHeight = 450;
constexpr std::int32_t kTallHeight = 288;
constexpr std::int32_t kCapHeight = 256;

// Takes a "WxH" list item as the chosen mode.
bool TakeEntry(const std::string& entry, StretchChoice& choice,
               std::string* error) {
  const std::vector<std::string_view> fields = FirstFields(entry, "x", 2);
  if (fields.size() < 2) {
    if (error) *error = kListIndexError;
    return false;
  }
  choice.width = TextToInt(fields[0]);
  choice.height = TextToInt(fields[1]);
  return true;
}

}  // namespace

bool ChooseStretch(const ModeMatch& match, const StretchOptions& options,
                   StretchChoice* result, std::string* error) {
  StretchChoice choice;
  choice.width = match.chosen_width;
  choice.height = match.chosen_height;
  bool interlace_marker = match.target_width > kInterlaceTargetWidth;
  if (choice.width == 256 && choice.height == 264) {
    interlace_marker = true;
    choice.notice_256x264 = true;
  }

  if (choice.height > kTallHeight || interlace_marker) {
    if (options.interlace) {
      if (match.target_height > kMaxInterlaceTargetHeight) {
        choice.stretch = false;
      } else {
        choice.stretch = true;
        if (LowerAscii(options.interlace_entry) != "auto" &&
            !TakeEntry(options.interlace_entry, choice, error)) {
          return false;
        }
      }
    }
    if (options.non_interlace) {
      choice.stretch = true;
      if (!TakeEntry(options.non_interlace_entry, choice, error)) {
        return false;
      }
    }
  }

  // The marker is tested again because 256x264 and wide targets can have a height from 257 to 288
  // and still belong to the branch above.
  if (choice.height <= kTallHeight && !interlace_marker && options.cap_256 &&
      choice.height > kCapHeight) {
    choice.stretch = true;
    if (!TakeEntry(options.non_interlace_entry, choice, error)) {
      return false;
    }
  }

  // Runs last so that it overrides the false set by the interlace height limit; width and height
  // stay as decided.
  if (match.height_capped) choice.stretch = true;
  *result = choice;
  return true;
}

}  // namespace qv
