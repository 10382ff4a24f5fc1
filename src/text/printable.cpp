#include "text/printable.h"

#include <cstddef>

namespace qv {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The length of the valid UTF-8 sequence at `at` (1 to 4), with its code
// point in `code`; 0 when the bytes there are not one: a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate,
// or a code point beyond U+10FFFF.
std::size_t Utf8At(const std::string& text, std::size_t at, char32_t* code) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, value = lead & 0x1f, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, value = lead & 0x0f, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    value = value << 6 | (byte(at + i) & 0x3f);
  }
  if (value < least || value > 0x10ffff ||
      (value >= 0xd800 && value <= 0xdfff)) {
    return 0;
  }
  *code = value;
  return length;
}

// A character that would not stand for itself in a box.
bool Unshowable(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 ||
         code == 0x2029 || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127 || c == '\\') {
      AppendEscaped(out, u);
    } else {
      out += c;
    }
  }
  return out;
}

std::string ShowableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8At(text, at, &code);
    if (length == 0) {
      AppendEscaped(out, static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    if (Unshowable(code)) {
      for (std::size_t i = 0; i < length; ++i) {
        AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
      }
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace qv
