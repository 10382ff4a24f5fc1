/*
 * Every case change goes through the single-character LowerAscii, so the string forms and the
 * comparison agree on what a letter is, whatever the locale.
 */
#include "text/ascii.h"

namespace qv {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  LowerAsciiInPlace(out);
  return out;
}

void LowerAsciiInPlace(std::string& text) {
  for (char& c : text) c = LowerAscii(c);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view TrimControl(std::string_view text) {
  // Where char is signed, byte 0xe9 is negative; without the cast it would count as blank and be
  // trimmed.
  auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  // Still a view into the caller's bytes, which must outlive it.
  return text;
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
