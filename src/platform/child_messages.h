#pragma once
// What a child process writes to its standard error: kept, bounded, instead
// of passed through, so that the emulator's own messages reach the user only
// where they explain something.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// How much of a child's standard error is kept: its last bytes.
inline constexpr std::size_t kChildMessagesKept = 4096;

// Keeps the last `limit` bytes of a stream, however long it runs.
class MessageTail {
 public:
  explicit MessageTail(std::size_t limit = kChildMessagesKept)
      : limit_(limit) {}
  void Append(std::string_view bytes);
  // The last `limit` bytes appended.
  std::string Text() const;

 private:
  std::size_t limit_;
  std::string kept_;
};

// The longest message quoted; a longer one is cut, its start kept.
inline constexpr std::size_t kLastMessageShown = 256;

// The last line of `messages` that holds more than blanks, trimmed, with
// control characters shown as spaces and cut to kLastMessageShown bytes
// ("..." marks a cut); "" when there is none.
std::string LastMessage(std::string_view messages);

}  // namespace qv
