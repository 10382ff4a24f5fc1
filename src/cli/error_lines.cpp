#include "cli/error_lines.h"

#include <utility>

#include "platform/console.h"

namespace qv {
namespace {

// Moves to the start of the line and clears it.
constexpr char kClearLine[] = "\r\033[K";

}  // namespace

ErrorLines::ErrorLines() : ErrorLines(WriteToStandardError) {}

ErrorLines::ErrorLines(Writer writer) : writer_(std::move(writer)) {}

void ErrorLines::Line(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Write((drawn_ ? kClearLine : "") + text + '\n');
  drawn_ = false;
}

void ErrorLines::Progress(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Over the line from its start, the rest of the one before cleared.
  Write('\r' + text + "\033[K");
  drawn_ = true;
}

void ErrorLines::EndProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (drawn_) Write(kClearLine);
  drawn_ = false;
}

bool ErrorLines::Lost() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lost_;
}

void ErrorLines::Write(const std::string& bytes) {
  if (!writer_(bytes)) lost_ = true;
}

}  // namespace qv
