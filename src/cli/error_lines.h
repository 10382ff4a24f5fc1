#pragma once
// The command line's standard error, a whole line at a time, from any
// thread. Each line goes out in one write, so that the run's messages and
// summary, the progress line and the "stopped" of a stop that ends the
// program at once never cut into one another; and a progress line left
// drawn is cleared before any line follows it.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace qv {

class ErrorLines {
 public:
  // Where the bytes go: one call per line; false when they could not be
  // written. Standard error by default.
  using Writer = std::function<bool(std::string_view)>;
  ErrorLines();
  explicit ErrorLines(Writer writer);

  // Writes `text` and a line feed, clearing a progress line first.
  void Line(const std::string& text);
  // Draws `text` as the progress line, in place of the one drawn before.
  void Progress(const std::string& text);
  // Clears the progress line, if one is drawn.
  void EndProgress();
  // True once a write failed (standard error is a closed pipe, a full disk).
  bool Lost();

 private:
  void Write(const std::string& bytes);  // with the mutex held

  Writer writer_;
  std::mutex mutex_;
  bool drawn_ = false;
  bool lost_ = false;
};

}  // namespace qv
