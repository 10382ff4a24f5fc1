#include "generate/ini_text.h"

#include <optional>

namespace qv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

// One character decoded, and the bytes it took.
struct Decoded {
  char32_t c = 0;
  std::size_t size = 0;
};

// The well-formed UTF-8 character at the start of `bytes`, if there is one:
// its shortest form, of a Unicode scalar value.
std::optional<Decoded> Utf8At(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t size = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    return Decoded{lead, 1};
  } else if (lead >= 0xC0 && lead < 0xE0) {
    size = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    size = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    size = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < size) return std::nullopt;
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || !IsScalar(c)) return std::nullopt;
  return Decoded{c, size};
}

std::uint32_t UnitAt(std::string_view bytes, std::size_t at, std::size_t size,
                     bool big_endian) {
  std::uint32_t unit = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t byte = big_endian ? i : size - 1 - i;
    unit = (unit << 8) | static_cast<unsigned char>(bytes[at + byte]);
  }
  return unit;
}

// The character of the UTF-16 or UTF-32 text at the start of `bytes`.
std::optional<Decoded> WideAt(std::string_view bytes, TextEncoding encoding) {
  const bool big =
      encoding == TextEncoding::kUtf16Be || encoding == TextEncoding::kUtf32Be;
  if (encoding == TextEncoding::kUtf32Le ||
      encoding == TextEncoding::kUtf32Be) {
    if (bytes.size() < 4) return std::nullopt;
    const char32_t c = UnitAt(bytes, 0, 4, big);
    if (!IsScalar(c)) return std::nullopt;
    return Decoded{c, 4};
  }
  if (bytes.size() < 2) return std::nullopt;
  const char32_t first = UnitAt(bytes, 0, 2, big);
  if (first >= 0xDC00 && first <= 0xDFFF) return std::nullopt;
  if (first < 0xD800 || first > 0xDBFF) return Decoded{first, 2};
  if (bytes.size() < 4) return std::nullopt;
  const char32_t second = UnitAt(bytes, 2, 2, big);
  if (second < 0xDC00 || second > 0xDFFF) return std::nullopt;
  return Decoded{0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), 4};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUnit(std::string& out, std::uint32_t unit, std::size_t size,
                bool big_endian) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t shift = 8 * (big_endian ? size - 1 - i : i);
    out += static_cast<char>((unit >> shift) & 0xFF);
  }
}

TextEncoding EncodingOf(std::string_view file) {
  // Longer marks first: FF FE 00 00 is UTF-32LE, not UTF-16LE.
  constexpr TextEncoding kInOrder[] = {
      TextEncoding::kUtf8, TextEncoding::kUtf32Be, TextEncoding::kUtf32Le,
      TextEncoding::kUtf16Be, TextEncoding::kUtf16Le};
  for (const TextEncoding encoding : kInOrder) {
    if (file.substr(0, ByteOrderMark(encoding).size()) ==
        ByteOrderMark(encoding)) {
      return encoding;
    }
  }
  return TextEncoding::kPlain;
}

}  // namespace

std::string_view ByteOrderMark(TextEncoding encoding) {
  using namespace std::string_view_literals;
  switch (encoding) {
    case TextEncoding::kPlain:
      return {};
    case TextEncoding::kUtf8:
      return "\xEF\xBB\xBF"sv;
    case TextEncoding::kUtf16Le:
      return "\xFF\xFE"sv;
    case TextEncoding::kUtf16Be:
      return "\xFE\xFF"sv;
    case TextEncoding::kUtf32Le:
      return "\xFF\xFE\x00\x00"sv;
    case TextEncoding::kUtf32Be:
      return "\x00\x00\xFE\xFF"sv;
  }
  return {};
}

IniText DecodeIniText(std::string_view file) {
  IniText read;
  read.encoding = EncodingOf(file);
  read.mark = file.substr(0, ByteOrderMark(read.encoding).size());
  if (read.encoding == TextEncoding::kPlain) {
    read.text.assign(file);
    read.at.resize(file.size() + 1);
    for (std::size_t i = 0; i <= file.size(); ++i) {
      read.at[i] = static_cast<std::uint32_t>(i);
    }
    return read;
  }
  read.text.reserve(file.size());
  read.at.reserve(file.size() + 1);
  std::size_t at = read.mark.size();
  while (at < file.size()) {
    const std::string_view rest = file.substr(at);
    const std::optional<Decoded> one = read.encoding == TextEncoding::kUtf8
                                           ? Utf8At(rest)
                                           : WideAt(rest, read.encoding);
    if (!one) break;
    read.at.push_back(static_cast<std::uint32_t>(at));
    AppendUtf8(read.text, one->c);
    read.at.resize(read.text.size(), kInsideCharacter);
    at += one->size;
  }
  read.at.push_back(static_cast<std::uint32_t>(at));
  read.unread = file.substr(at);
  return read;
}

std::string EncodeIniText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::kPlain) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size() * 2);
  while (!utf8.empty()) {
    const std::optional<Decoded> one = Utf8At(utf8);
    const char32_t c = one ? one->c : kReplacement;
    utf8.remove_prefix(one ? one->size : 1);
    switch (encoding) {
      case TextEncoding::kPlain:
      case TextEncoding::kUtf8:
        AppendUtf8(out, c);
        break;
      case TextEncoding::kUtf16Le:
      case TextEncoding::kUtf16Be: {
        const bool big = encoding == TextEncoding::kUtf16Be;
        if (c < 0x10000) {
          AppendUnit(out, c, 2, big);
        } else {
          AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10), 2, big);
          AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, big);
        }
        break;
      }
      case TextEncoding::kUtf32Le:
      case TextEncoding::kUtf32Be:
        AppendUnit(out, c, 4, encoding == TextEncoding::kUtf32Be);
        break;
    }
  }
  return out;
}

}  // namespace qv
