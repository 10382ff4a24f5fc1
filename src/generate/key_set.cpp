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

}  // namespace qv
