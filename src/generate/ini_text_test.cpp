#include "generate/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

using namespace std::string_literals;

struct DecodeCase {
  const char* name;
  std::string file;
  TextEncoding encoding;
  std::string text;    // as the emulator reads it, in UTF-8
  std::string unread;  // what it does not read
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeIniTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeIniTextTest, AsTheEmulatorReadsIt) {
  const DecodeCase& c = GetParam();
  const IniText read = DecodeIniText(c.file);
  EXPECT_EQ(read.encoding, c.encoding);
  EXPECT_EQ(read.mark, ByteOrderMark(c.encoding));
  EXPECT_EQ(read.text, c.text);
  EXPECT_EQ(read.unread, c.unread);
  // Every character's place leads back to its bytes in the file, and the
  // place after the text to what is not read.
  ASSERT_EQ(read.at.size(), read.text.size() + 1);
  EXPECT_EQ(read.at.back(), c.file.size() - c.unread.size());
  for (std::size_t i = 0; i < read.text.size(); ++i) {
    if (read.at[i] == kInsideCharacter) continue;
    std::size_t next = i + 1;
    while (read.at[next] == kInsideCharacter) ++next;
    const std::string character = read.text.substr(i, next - i);
    EXPECT_EQ(EncodeIniText(character, read.encoding),
              c.file.substr(read.at[i], read.at[next] - read.at[i]))
        << "at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeIniTextTest,
    ::testing::Values(
        // Without a mark every byte is one character, a NUL byte too.
        DecodeCase{"Plain", "a \xE9\0b\r\n"s, TextEncoding::kPlain,
                   "a \xE9\0b\r\n"s, ""},
        DecodeCase{"Utf8",
                   "\xEF\xBB\xBF"
                   "caf\xC3\xA9 \xF0\x9F\x98\x80",
                   TextEncoding::kUtf8, "caf\xC3\xA9 \xF0\x9F\x98\x80", ""},
        // MAME 0.251 reads a UTF-8 file up to its first malformed character
        // (a key line after it is not read).
        DecodeCase{"Utf8MalformedEndsTheText",
                   "\xEF\xBB\xBF"
                   "ab\xC3(x\r\n",
                   TextEncoding::kUtf8, "ab", "\xC3(x\r\n"},
        DecodeCase{"Utf8OverlongEndsTheText",
                   "\xEF\xBB\xBF"
                   "a\xC0\xAF",
                   TextEncoding::kUtf8, "a", "\xC0\xAF"},
        DecodeCase{"Utf8SurrogateEndsTheText",
                   "\xEF\xBB\xBF"
                   "a\xED\xA0\x80",
                   TextEncoding::kUtf8, "a", "\xED\xA0\x80"},
        DecodeCase{"Utf8BeyondUnicodeEndsTheText",
                   "\xEF\xBB\xBF"
                   "a\xF4\x90\x80\x80",
                   TextEncoding::kUtf8, "a", "\xF4\x90\x80\x80"},
        DecodeCase{"Utf8CutShortEndsTheText",
                   "\xEF\xBB\xBF"
                   "a\xE2\x82",
                   TextEncoding::kUtf8, "a", "\xE2\x82"},
        // MAME 0.251 reads "ctrlr abc" and "volume -10" from FF FE and the
        // UTF-16LE text.
        DecodeCase{"Utf16Le",
                   "\xFF\xFE"
                   "a\0\xE9\0\r\0\n\0"s,
                   TextEncoding::kUtf16Le, "a\xC3\xA9\r\n", ""},
        DecodeCase{"Utf16LeSurrogatePair",
                   "\xFF\xFE"
                   "=\xD8\x00\xDE"s,
                   TextEncoding::kUtf16Le, "\xF0\x9F\x98\x80", ""},
        // MAME 0.251 reads "resolution 640x480" and nothing after a lone
        // low surrogate.
        DecodeCase{"Utf16LeLoneSurrogateEndsTheText",
                   "\xFF\xFE"
                   "a\0\x00\xDC"
                   "b\0"s,
                   TextEncoding::kUtf16Le, "a",
                   "\x00\xDC"
                   "b\0"s},
        DecodeCase{"Utf16LeHighSurrogateWithoutItsPair",
                   "\xFF\xFE"
                   "a\0\x3D\xD8"
                   "b\0"s,
                   TextEncoding::kUtf16Le, "a",
                   "\x3D\xD8"
                   "b\0"s},
        DecodeCase{"Utf16LeOddLastByteIsNotRead",
                   "\xFF\xFE"
                   "a\0\n"s,
                   TextEncoding::kUtf16Le, "a", "\n"},
        DecodeCase{"Utf16Be", "\xFE\xFF\0a\0\xE9"s, TextEncoding::kUtf16Be,
                   "a\xC3\xA9", ""},
        // FF FE 00 00 is read as UTF-32LE before UTF-16LE.
        DecodeCase{"Utf32Le", "\xFF\xFE\0\0a\0\0\0\x00\xF6\x01\0"s,
                   TextEncoding::kUtf32Le, "a\xF0\x9F\x98\x80", ""},
        DecodeCase{"Utf32Be", "\0\0\xFE\xFF\0\0\0a"s, TextEncoding::kUtf32Be,
                   "a", ""},
        DecodeCase{"Utf32BeyondUnicodeEndsTheText",
                   "\0\0\xFE\xFF\0\0\0a\0\x11\0\0"s, TextEncoding::kUtf32Be,
                   "a", "\0\x11\0\0"s},
        // The emulator looks for a mark only in a file of four bytes or
        // more; a shorter one is the mark of an empty file as its owner
        // saved it, and the file stays in that encoding.
        DecodeCase{"MarkAlone", "\xFF\xFE", TextEncoding::kUtf16Le, "", ""},
        DecodeCase{"Utf8MarkAlone", "\xEF\xBB\xBF", TextEncoding::kUtf8, "",
                   ""},
        DecodeCase{"Empty", "", TextEncoding::kPlain, "", ""}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
      return std::string(info.param.name);
    });

TEST(IniTextTest, EncodedTextReadsBackInEveryEncoding) {
  const std::string text =
      "## sf2 ##\r\n\r\n# caf\xC3\xA9 \xF0\x9F\x98\x80\r\n";
  for (const TextEncoding encoding :
       {TextEncoding::kPlain, TextEncoding::kUtf8, TextEncoding::kUtf16Le,
        TextEncoding::kUtf16Be, TextEncoding::kUtf32Le,
        TextEncoding::kUtf32Be}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    const IniText read = DecodeIniText(std::string(ByteOrderMark(encoding)) +
                                       EncodeIniText(text, encoding));
    EXPECT_EQ(read.encoding, encoding);
    EXPECT_EQ(read.text, text);
    EXPECT_TRUE(read.unread.empty());
  }
}

TEST(IniTextTest, MalformedUtf8IsWrittenAsTheReplacementCharacter) {
  EXPECT_EQ(EncodeIniText("a\xFF"
                          "b",
                          TextEncoding::kUtf16Le),
            "a\0\xFD\xFF"
            "b\0"s);
  EXPECT_EQ(EncodeIniText("a\xC3", TextEncoding::kUtf8), "a\xEF\xBF\xBD");
  EXPECT_EQ(EncodeIniText("a\xFF", TextEncoding::kPlain), "a\xFF");
}

}  // namespace
}  // namespace qv
