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
