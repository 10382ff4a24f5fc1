#pragma once
// The text-to-number conversion used for every number read from text.

#include <cstdint>
#include <string_view>

namespace qv {

// Never fails. Leading spaces are skipped, then an optional '+' or '-', then
// decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// The value is that of the digits read up to the first character that is not
// a digit of the base; the sign counts only when nothing follows the digits.
// A text without digits, and the empty text, give 0.
//
// Values that do not fit a signed 32-bit number saturate: the magnitude is
// held at 2147483647 (2147483648 for a negative value that counts its sign),
// so "99999999999" gives 2147483647 and "-99999999999" gives -2147483648.
// Saturation keeps an oversized catalogue mode or listing size larger than
// every sensible value instead of wrapping it into a small or negative one.
std::int32_t TextToInt(std::string_view text);

}  // namespace qv
