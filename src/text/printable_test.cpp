/*
 * Feeds byte strings to Printable and ShowableText and compares the results with the expected
 * text. Both suites share one case type, but their expectations differ: Printable escapes the
 * backslash and all bytes beyond ASCII, while ShowableText keeps the backslash and valid UTF-8
 * that a window can show.
 */
#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct PrintableCase {
  const char* label;
  std::string text;
  std::string shown;
};

// Names a failing case by its label, as the text itself may hold control characters or invalid
// UTF-8.
void PrintTo(const PrintableCase& c, std::ostream* os) { *os << c.label; }

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, ShowsEveryByteAsPrintableAscii) {
  const std::string shown = Printable(GetParam().text);
  EXPECT_EQ(shown, GetParam().shown);
  // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it is
  // unsigned they fail the upper one.
  for (const char c : shown) {
    EXPECT_TRUE(c >= 32 && c < 127) << static_cast<int>(c);
  }
}

// Because the backslash is escaped as \x5c, a text that already spells out \x00 cannot be confused
// with an escaped NUL.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PrintableTest,
    ::testing::Values(
        PrintableCase{"empty", "", ""},
        PrintableCase{"printable ASCII stays", "gridrun ../x \"quoted\" */?",
                      "gridrun ../x \"quoted\" */?"},
        PrintableCase{"NUL", std::string("a\0b", 3), "a\\x00b"},
        PrintableCase{"control characters", "tab\there\r\n",
                      "tab\\x09here\\x0d\\x0a"},
        PrintableCase{"backslash", "back\\slash", "back\\x5cslash"},
        PrintableCase{"DEL and non-ASCII", "caf\xe9 \x7f\xff",
                      "caf\\xe9 \\x7f\\xff"}));

class ShowableTextTest : public ::testing::TestWithParam<PrintableCase> {};

// What a window can show stays as it is; what it cannot is shown byte for
// byte as \xNN, and the result shows the same again.
TEST_P(ShowableTextTest, KeepsWhatCanBeShown) {
  const std::string shown = ShowableText(GetParam().text);
  EXPECT_EQ(shown, GetParam().shown);
  // Holds because the escapes are plain ASCII and the backslash is kept; Printable would escape
  // its own backslashes again.
  EXPECT_EQ(ShowableText(shown), shown);
}

// After an invalid lead byte only that byte is escaped and decoding resumes at the next, so
// "\xe6\x97z" gives two escapes and then a plain z. The bytes e0 80 af decode to 0x2f, below the
// 0x800 that three bytes must reach, and f4 90 80 80 decodes to 0x110000, one past the highest
// code point.
INSTANTIATE_TEST_SUITE_P(
    Text, ShowableTextTest,
    ::testing::Values(
        PrintableCase{"empty", "", ""},
        PrintableCase{"a Windows path", "C:\\Games\\MAME\\ini\\gridrun.ini",
                      "C:\\Games\\MAME\\ini\\gridrun.ini"},
        PrintableCase{"letters beyond ASCII",
                      "/home/me/Jeux vid\xc3\xa9o/ini/\xe6\x97\xa5.ini",
                      "/home/me/Jeux vid\xc3\xa9o/ini/\xe6\x97\xa5.ini"},
        PrintableCase{"four bytes", "\xf0\x9f\x8e\xae.ini",
                      "\xf0\x9f\x8e\xae.ini"},
        PrintableCase{"C0 controls and DEL", std::string("a\0b\tc\nd\x7f", 8),
                      "a\\x00b\\x09c\\x0ad\\x7f"},
        PrintableCase{"a C1 control", "a\xc2\x85z", "a\\xc2\\x85z"},
        PrintableCase{"the line and paragraph separators",
                      "a\xe2\x80\xa8z\xe2\x80\xa9",
                      "a\\xe2\\x80\\xa8z\\xe2\\x80\\xa9"},
        PrintableCase{"a mark that turns the text's direction",
                      "ini/\xe2\x80\xaeini.exe", "ini/\\xe2\\x80\\xaeini.exe"},
        PrintableCase{"a Latin-1 byte", "caf\xe9/x", "caf\\xe9/x"},
        PrintableCase{"a stray continuation byte", "a\x80z", "a\\x80z"},
        PrintableCase{"a sequence cut short", "a\xc3", "a\\xc3"},
        PrintableCase{"a sequence cut by ASCII", "\xe6\x97z", "\\xe6\\x97z"},
        PrintableCase{"an overlong form", "\xc0\xaf\xe0\x80\xaf",
                      "\\xc0\\xaf\\xe0\\x80\\xaf"},
        PrintableCase{"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        PrintableCase{"beyond U+10FFFF", "\xf4\x90\x80\x80",
                      "\\xf4\\x90\\x80\\x80"},
        PrintableCase{"the highest code point", "\xf4\x8f\xbf\xbf",
                      "\xf4\x8f\xbf\xbf"}));

}  // namespace
}  // namespace qv
