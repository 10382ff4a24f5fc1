/*
 * Reads a number in one pass from left to right: spaces, sign, base prefix, digits. Where the
 * digit loop stops then decides whether the sign counts.
 */
#include "text/number.h"

#include <cstdint>

namespace qv {
namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  // Refuses letters in base 10: 'a' has the value 10, which is not below 10.
  return v < base ? v : -1;
}

}  // namespace

std::int32_t TextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' &&
             (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Held as a magnitude one past the largest positive value, so a negative
  // value can reach the lowest 32-bit number.
  constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
  std::int64_t magnitude = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) break;
    any_digit = true;
    magnitude = magnitude * base + d;
    // Clamping at each step bounds the next product by 2147483648 * 16 + 15, so no run of digits
    // overflows 64 bits.
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (!any_digit) return 0;
  // For "-5x" the loop stops at x, before the end, so the result is 5.
  if (negative && i == text.size())
    return static_cast<std::int32_t>(-magnitude);
  if (magnitude > INT32_MAX) magnitude = INT32_MAX;
  return static_cast<std::int32_t>(magnitude);
}

}  // namespace qv
