#include "generate/key_set.h"

namespace qv {

const char* KeySetName(KeySet keys) {
  return keys == KeySet::kCurrent ? "current" : "classic";
}

std::optional<KeySet> KeySetNamed(std::string_view name) {
  if (name == "classic") return KeySet::kClassic;
  if (name == "current") return KeySet::kCurrent;
  return std::nullopt;
}

std::optional<KeySet> KeySetForOptionList(std::string_view list) {
  bool switchres = false;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    const std::string_view name = line.substr(0, line.find_first_of(" \t\r"));
    if (name == "hwstretch") return KeySet::kClassic;
    if (name == "switchres") switchres = true;
  }
  if (switchres) return KeySet::kCurrent;
  return std::nullopt;
}

bool LooksLikeText(std::string_view bytes) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\t' && c != '\r' && c != '\n' && c != '\f') {
      return false;
    }
    if (u == 127) return false;
  }
  return true;
}

}  // namespace qv
