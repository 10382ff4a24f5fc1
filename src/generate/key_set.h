#pragma once
// Which keys the game INI files carry. Emulators that stretch in hardware
// read `hwstretch` and its Direct3D companions (the classic keys); later
// builds dropped those and switch the screen mode only when `switchres` is
// on (the current keys).

#include <optional>
#include <string_view>

namespace qv {

enum class KeySet { kClassic, kCurrent };

// "classic" or "current".
const char* KeySetName(KeySet keys);
// The inverse of KeySetName; nothing for any other text.
std::optional<KeySet> KeySetNamed(std::string_view name);

}  // namespace qv
