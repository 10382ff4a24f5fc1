#pragma once
// A game INI file's bytes as the emulator reads them: in the encoding its
// byte order mark names, decoded into UTF-8, with the place in the file of
// each character, so that a line of the owner's can be kept byte for byte
// in whatever encoding it was written.
//
// The emulator tells the encodings apart by the file's first bytes:
// EF BB BF (UTF-8), 00 00 FE FF (UTF-32BE), FF FE 00 00 (UTF-32LE), FE FF
// (UTF-16BE), FF FE (UTF-16LE), in that order; a file without a mark is
// read byte for byte. It reads the file's text in lines of at most
// kEmulatorLineBytes bytes of UTF-8 (a line end, CR LF, LF or a lone CR,
// counts as one byte): a longer line comes to it as several, cut wherever
// that count falls, also inside a character. At the first character it
// cannot decode (a malformed sequence, a lone surrogate, a code beyond
// U+10FFFF, a last unit cut short) it reads no further.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class TextEncoding : std::uint8_t {
  kPlain,  // no byte order mark: the bytes as they are
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kUtf32Le,
  kUtf32Be,
};

// The most bytes the emulator reads as one line.
inline constexpr std::size_t kEmulatorLineBytes = 4096;

// Marks the second and later bytes of a character in IniText::at.
inline constexpr std::uint32_t kInsideCharacter = 0xFFFFFFFF;

struct IniText {
  TextEncoding encoding = TextEncoding::kPlain;
  std::string_view mark;  // the byte order mark the file starts with
  // The text the emulator reads, in UTF-8 (a file without a mark: its
  // bytes), up to the first character it cannot decode.
  std::string text;
  // For each byte of `text`, and one past its end: the offset in the file
  // of the character that byte begins, or kInsideCharacter.
  std::vector<std::uint32_t> at;
  // The file's bytes from the first the emulator cannot decode on: "" when
  // it reads the whole file.
  std::string_view unread;
};

// Reads `file` (at most 4 GB) as the emulator would. A mark counts however
// short the file is, as the owner who wrote it meant it.
IniText DecodeIniText(std::string_view file);

// The byte order mark of `encoding`: "" for kPlain.
std::string_view ByteOrderMark(TextEncoding encoding);

// `utf8` in `encoding`, without a mark. kPlain keeps the bytes as they are;
// any other encoding takes a byte that does not begin a well-formed UTF-8
// character as U+FFFD.
std::string EncodeIniText(std::string_view utf8, TextEncoding encoding);

}  // namespace qv
