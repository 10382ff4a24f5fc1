#include "platform/child_messages.h"

namespace qv {

void MessageTail::Append(std::string_view bytes) {
  if (bytes.size() >= limit_) {
    kept_.assign(bytes.substr(bytes.size() - limit_));
    return;
  }
  kept_.append(bytes);
  // Trimmed only now and then, so appending stays cheap.
  if (kept_.size() > 2 * limit_) kept_.erase(0, kept_.size() - limit_);
}

std::string MessageTail::Text() const {
  if (kept_.size() <= limit_) return kept_;
  return kept_.substr(kept_.size() - limit_);
}

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32 || c == 127; }

}  // namespace

std::string LastMessage(std::string_view messages) {
  std::size_t end = messages.size();
  while (end > 0) {
    const std::size_t newline = messages.rfind('\n', end - 1);
    const std::size_t begin =
        newline == std::string_view::npos ? 0 : newline + 1;
    std::string_view line = messages.substr(begin, end - begin);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (!line.empty()) {
      std::string shown;
      const bool cut = line.size() > kLastMessageShown;
      for (const char c :
           line.substr(0, cut ? kLastMessageShown - 3 : line.size())) {
        const auto u = static_cast<unsigned char>(c);
        shown += (u < 32 || u == 127) ? ' ' : c;
      }
      if (cut) shown += "...";
      return shown;
    }
    if (newline == std::string_view::npos) break;
    end = newline;
  }
  return {};
}

}  // namespace qv
