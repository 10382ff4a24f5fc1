#pragma once
// What the emulator's option list (its -showconfig output) tells a run: the
// keys its game INI files are read with, and the value of any option, such
// as the folders it reads game INI files from (`inipath`).

#include <optional>
#include <string>
#include <string_view>

#include "generate/key_set.h"
#include "platform/process.h"

namespace qv {

// How long, and for how many bytes, the emulator's option list is awaited.
inline constexpr int kOptionListMs = 5000;
inline constexpr std::size_t kOptionListBytes = 1 << 20;

class OptionList {
 public:
  // No list: there was no emulator to ask.
  OptionList() = default;
  // What `emulator` gave when asked for its option list.
  OptionList(const std::string& emulator, const CapturedOutput& captured);

  // A stop cut the question short.
  bool stopped() const { return stopped_; }
  // The key set the list names (game_keys.h), or nothing.
  std::optional<KeySet> keys() const { return keys_; }
  // Why the list names no key set ("The emulator ... gave no option list
  // within 5 s"), or "" when it names one or there was nobody to ask.
  const std::string& why_no_keys() const { return why_no_keys_; }
  // The value of `option` as the list gives it (without the quotes around
  // a value with blanks), or nothing when it does not list the option.
  std::optional<std::string> Value(std::string_view option) const;

 private:
  bool stopped_ = false;
  std::string text_;  // the list, when it gave one that is text
  std::optional<KeySet> keys_;
  std::string why_no_keys_;
};

// Asks `emulator` for its option list and waits for it.
OptionList AskOptionList(ProcessRunner& runner, const std::string& emulator);

}  // namespace qv
