#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Names of 49 letters and a separator each, `count` of them:
// "n0aaa...\n1aaa...".
std::string Names(int count, char separator = '\\') {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += separator;
    out += "n" + std::to_string(i % 10) + std::string(47, 'a');
  }
  return out;
}

// Six names: 299 characters, a tree deeper than the classic limit.
const std::string kDeep = Names(6);
const std::string kDeepSlashed = Names(6, '/');

struct Case {
  const char* name;
  std::string path;
  std::string current_folder;
  std::string out;  // what the call is given (for kNone)
  PathFault fault = PathFault::kNone;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const Case kCases[] = {
    {"ShortAbsoluteAsItIs", "C:\\emu\\mame.exe", "C:\\work",
     "C:\\emu\\mame.exe"},
    {"ShortRelativeAsItIs", "emu/mame.exe", "C:\\work", "emu/mame.exe"},
    {"ShortWithDotsAsItIs", "C:\\emu\\..\\x\\.\\mame.exe", "C:\\work",
     "C:\\emu\\..\\x\\.\\mame.exe"},
    {"AtTheLimitAsItIs", "C:\\" + std::string(244, 'a'), "C:\\work",
     "C:\\" + std::string(244, 'a')},
    {"OnePastTheLimitExtended", "C:\\" + std::string(245, 'a'), "C:\\work",
     "\\\\?\\C:\\" + std::string(245, 'a')},
    // Two bytes of UTF-8, one UTF-16 unit each: the limit counts units.
    {"LettersCountOnce", "C:\\" + Repeat("\xc3\xa9", 244), "C:\\work",
     "C:\\" + Repeat("\xc3\xa9", 244)},
    {"SurrogatePairsCountTwice", "C:\\" + Repeat("\xf0\x9f\x8e\xae", 123),
     "C:\\work", "\\\\?\\C:\\" + Repeat("\xf0\x9f\x8e\xae", 123)},
    {"LongAbsolute", "C:\\emu\\" + kDeep + "\\mame.exe", "D:\\work",
     "\\\\?\\C:\\emu\\" + kDeep + "\\mame.exe"},
    {"LongWithForwardSlashes", "c:/emu/" + kDeepSlashed + "/mame.exe",
     "C:\\work", "\\\\?\\c:\\emu\\" + kDeep + "\\mame.exe"},
    {"LongWithDotsAndDoubledSeparators",
     "C:\\emu\\.\\old\\..\\\\" + kDeep + "\\x\\..\\mame.exe", "C:\\work",
     "\\\\?\\C:\\emu\\" + kDeep + "\\mame.exe"},
    {"DotDotStopsAtTheRoot", "C:\\..\\..\\" + kDeep, "C:\\work",
     "\\\\?\\C:\\" + kDeep},
    {"LongRelative", kDeep + "\\mame.exe", "C:\\work",
     "\\\\?\\C:\\work\\" + kDeep + "\\mame.exe"},
    {"RelativeMadeLongByTheCurrentFolder", "emu\\mame.exe", "C:\\" + kDeep,
     "\\\\?\\C:\\" + kDeep + "\\emu\\mame.exe"},
    {"LongFromTheDrivesRoot", "\\" + kDeep, "C:\\work", "\\\\?\\C:\\" + kDeep},
    {"LongOnTheCurrentDrive", "c:" + kDeep, "C:\\work",
     "\\\\?\\C:\\work\\" + kDeep},
    {"LongOnAnotherDrive", "D:" + kDeep, "C:\\work", "\\\\?\\D:\\" + kDeep},
    {"LongShare", "\\\\server\\share\\" + kDeep + "\\mame.exe", "C:\\work",
     "\\\\?\\UNC\\server\\share\\" + kDeep + "\\mame.exe"},
    {"LongShareWithForwardSlashes", "//server/share/" + kDeepSlashed,
     "C:\\work", "\\\\?\\UNC\\server\\share\\" + kDeep},
    {"LongFromTheSharesRoot", "\\" + kDeep, "\\\\server\\share\\work",
     "\\\\?\\UNC\\server\\share\\" + kDeep},
    {"LongRelativeOnAShare", kDeep, "\\\\server\\share\\work",
     "\\\\?\\UNC\\server\\share\\work\\" + kDeep},
    {"EndingDotsAndSpacesDropped", "C:\\" + kDeep + "\\emu. .\\mame.exe ",
     "C:\\work", "\\\\?\\C:\\" + kDeep + "\\emu\\mame.exe"},
    {"AlreadyExtended", "\\\\?\\C:\\" + kDeep + "\\.\\x", "C:\\work",
     "\\\\?\\C:\\" + kDeep + "\\.\\x"},
    {"Device", "\\\\.\\NUL", "C:\\work", "\\\\.\\NUL"},
    {"RefusedCharacter", "C:\\" + kDeep + "\\what?.exe", "C:\\work", "",
     PathFault::kRefusedCharacter},
    {"StreamColon", "C:\\" + kDeep + "\\mame.exe:stream", "C:\\work", "",
     PathFault::kRefusedCharacter},
    {"ControlCharacter", "C:\\" + kDeep + "\\a\tb", "C:\\work", "",
     PathFault::kRefusedCharacter},
    {"AtTheLongestExtended",
     "C:\\" + Names(654) + "\\" + std::string(32767 - 7 - 654 * 50, 'z'),
     "C:\\work",
     "\\\\?\\C:\\" + Names(654) + "\\" +
         std::string(32767 - 7 - 654 * 50, 'z')},
    {"PastTheLongestExtended",
     "C:\\" + Names(654) + "\\" + std::string(32767 - 7 - 654 * 50 + 1, 'z'),
     "C:\\work", "", PathFault::kTooLong},
    {"AlreadyExtendedTooLong", "\\\\?\\C:\\" + Names(656), "C:\\work", "",
     PathFault::kTooLong},
};

class LongPathTest : public ::testing::TestWithParam<Case> {};

TEST_P(LongPathTest, GivesTheFormACallTakes) {
  const Case& c = GetParam();
  std::string out = "untouched";
  const PathFault fault = WindowsCallPath(c.path, c.current_folder, &out);
  EXPECT_EQ(fault, c.fault);
  if (c.fault == PathFault::kNone) {
    EXPECT_EQ(out, c.out);
    EXPECT_LE(Utf16Length(out), kLongestPath);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LongPathTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qv
