/*
 * Checks the INI text byte for byte and the rule for usable file names, with tables of cases run
 * through parameterized tests. A format case is turned into an IniOptions, passed to FormatGameIni
 * and compared with the complete expected text; a name case goes straight to IsSafeGameName. The
 * format test is fed by one table for each key set, the name test by one table of refused names
 * and one of accepted names.
 */
#include "generate/ini_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generate/key_set.h"
#include "platform/video_method.h"

namespace qv {
namespace {

// The other options keep their defaults, so the key set is classic until the test replaces it.
// FormatGameIni does not read `overwrite`, so its value has no effect on the bytes compared here.
IniOptions Ini(bool overwrite, bool dashes, bool d3d) {
  IniOptions options;
  options.overwrite = overwrite;
  options.add_dashes = dashes;
  options.d3d = d3d;
  return options;
}

// The tables fill these fields by position. A new field belongs at the end, with a default, or the
// values of the existing rows would land in the wrong fields.
struct FormatCase {
  std::string what;
  std::string name;
  bool stretch;
  int width;
  int height;
  bool dashes;
  bool d3d;
  std::string bytes;
  // Last and with a default, so that the classic rows can leave it out.
  KeySet keys = KeySet::kClassic;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing case would be shown as raw bytes instead of by its description.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

class FormatGameIniTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatGameIniTest, WritesTheExactBytes) {
  const FormatCase& c = GetParam();
  IniOptions options = Ini(true, c.dashes, c.d3d);
  options.keys = c.keys;
  // Comparing the whole text also pins the order of the keys, the single space after each name,
  // the CR LF after the last line and the absence of any further line.
  EXPECT_EQ(FormatGameIni(c.name, c.stretch, c.width, c.height, options),
            c.bytes)
      << c.what;
}

// The line counts in the descriptions include the heading and the empty line: stretched with
// Direct3D is 2 + 6 = 8. The rows with sizes 0 and -5 and with an empty name show that the
// formatter writes what it is given and checks nothing, so limits on size or name have to be
// applied by its callers.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatGameIniTest,
    ::testing::Values(
        FormatCase{"stretched with Direct3D: 8 lines", "abc", true, 320, 240,
                   false, true,
                   "## abc ##\r\n"
                   "\r\n"
                   "hwstretch 1\r\n"
                   "effect sharp\r\n"
                   "direct3d 1\r\n"
                   "d3dfilter none\r\n"
                   "d3deffect sharp\r\n"
                   "resolution 320x240\r\n"},
        FormatCase{"stretched without Direct3D: 5 lines", "abc", true, 320, 240,
                   false, false,
                   "## abc ##\r\n\r\nhwstretch 1\r\neffect sharp\r\n"
                   "resolution 320x240\r\n"},
        FormatCase{"not stretched: 4 lines", "pacman", false, 256, 224, false,
                   false,
                   "## pacman ##\r\n\r\nhwstretch 0\r\nresolution 256x224\r\n"},
        FormatCase{"Direct3D without stretch adds nothing", "pacman", false,
                   256, 224, false, true,
                   "## pacman ##\r\n\r\nhwstretch 0\r\nresolution 256x224\r\n"},
        FormatCase{"dashes on every key line, not on the first two", "sf2",
                   false, 640, 480, true, false,
                   "## sf2 ##\r\n\r\n-hwstretch 0\r\n-resolution 640x480\r\n"},
        FormatCase{"dashes with stretch and Direct3D", "1941j", true, 384, 288,
                   true, true,
                   "## 1941j ##\r\n"
                   "\r\n"
                   "-hwstretch 1\r\n"
                   "-effect sharp\r\n"
                   "-direct3d 1\r\n"
                   "-d3dfilter none\r\n"
                   "-d3deffect sharp\r\n"
                   "-resolution 384x288\r\n"},
        FormatCase{"dashes with stretch only", "a", true, 1024, 768, true,
                   false,
                   "## a ##\r\n\r\n-hwstretch 1\r\n-effect sharp\r\n"
                   "-resolution 1024x768\r\n"},
        FormatCase{"numbers in plain decimal", "a", false, 0, 1000000, false,
                   false,
                   "## a ##\r\n\r\nhwstretch 0\r\nresolution 0x1000000\r\n"},
        FormatCase{"a negative number begins with a minus", "a", false, -5, 2,
                   false, false,
                   "## a ##\r\n\r\nhwstretch 0\r\nresolution -5x2\r\n"},
        FormatCase{"the name is used unchanged", "a b.c", false, 1, 2, false,
                   false,
                   "## a b.c ##\r\n\r\nhwstretch 0\r\nresolution 1x2\r\n"},
        FormatCase{"an empty name", "", false, 1, 2, false, false,
                   "##  ##\r\n\r\nhwstretch 0\r\nresolution 1x2\r\n"}));

constexpr KeySet kCurrent = KeySet::kCurrent;

// A second table for the same test, which needs a prefix other than `Table` to keep the test names
// apart. The video line takes its value from AcceleratedVideoMethod, as the formatter does,
// because the method depends on the system; the test therefore pins where the value stands, not
// which one it is. With Direct3D and stretch the count is 2 + 5 = 7 lines.
INSTANTIATE_TEST_SUITE_P(
    CurrentKeys, FormatGameIniTest,
    ::testing::Values(
        FormatCase{"stretched with Direct3D: 7 lines", "abc", true, 320, 240,
                   false, true,
                   "## abc ##\r\n"
                   "\r\n"
                   "switchres 1\r\n"
                   "unevenstretch 1\r\n"
                   "filter 0\r\n"
                   "video " +
                       std::string(AcceleratedVideoMethod()) +
                       "\r\n"
                       "resolution 320x240\r\n",
                   kCurrent},
        FormatCase{"stretched without Direct3D: 6 lines", "abc", true, 640, 240,
                   false, false,
                   "## abc ##\r\n\r\nswitchres 1\r\nunevenstretch 1\r\n"
                   "filter 0\r\nresolution 640x240\r\n",
                   kCurrent},
        FormatCase{"not stretched, Direct3D adds nothing: 5 lines", "pacman",
                   false, 256, 224, false, true,
                   "## pacman ##\r\n\r\nswitchres 1\r\nunevenstretch 0\r\n"
                   "resolution 256x224\r\n",
                   kCurrent},
        FormatCase{"dashes on every key line, not on the first two", "1941j",
                   true, 384, 288, true, true,
                   "## 1941j ##\r\n\r\n-switchres 1\r\n-unevenstretch 1\r\n"
                   "-filter 0\r\n-video " +
                       std::string(AcceleratedVideoMethod()) +
                       "\r\n-resolution 384x288\r\n",
                   kCurrent}));

struct NameCase {
  std::string name;
  bool safe;
};

// Control characters and bytes from 127 up are written as hex codes, so that a name such as
// "a\x7f" can be read in the test output. The stream is set back to decimal after each code,
// because std::hex would otherwise stay in force for later numbers.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "[";
  // Taken as unsigned char so that a byte such as 0xC4 prints as c4; as a negative char it would
  // be widened to an int with leading f digits.
  for (unsigned char ch : c.name) {
    if (ch < 32 || ch >= 127) {
      *os << "\\x" << std::hex << int(ch) << std::dec;
    } else {
      *os << ch;
    }
  }
  *os << "]";
}

class SafeGameNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeGameNameTest, Decides) {
  EXPECT_EQ(IsSafeGameName(GetParam().name), GetParam().safe);
}

// Each kind of refusal has its own rows. The name with a NUL byte is built with an explicit length
// of 3, since a plain literal would end at the NUL and leave the acceptable name "a". "NUL .x"
// needs both steps of the device check: the cut at the dot leaves "NUL ", and only then is the
// space dropped.
INSTANTIATE_TEST_SUITE_P(
    Unsafe, SafeGameNameTest,
    ::testing::Values(
        NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
        NameCase{"../evil", false}, NameCase{"a/b", false},
        NameCase{"/", false}, NameCase{"a\\b", false}, NameCase{"c:", false},
        NameCase{"a*", false}, NameCase{"a?", false}, NameCase{"\"a\"", false},
        NameCase{"<a", false}, NameCase{"a>", false}, NameCase{"a|b", false},
        NameCase{"a\tb", false}, NameCase{"a\rb", false},
        NameCase{"a\nb", false}, NameCase{"\x01", false},
        NameCase{"end\x1f", false}, NameCase{"a\x7f", false},
        NameCase{std::string("a\0b", 3), false},
        // With ".ini" the file name would pass 255 bytes.
        NameCase{std::string(252, 'a'), false},
        NameCase{std::string(1000, 'a'), false},
        // Names that end in a dot or a space, and Windows
        // device names in any case, with or without an
        // extension.
        NameCase{"...", false}, NameCase{"game.", false},
        NameCase{"game ", false}, NameCase{"con", false},
        NameCase{"CON", false}, NameCase{"Prn", false},
        NameCase{"aux.txt", false}, NameCase{"nul.tar.gz", false},
        NameCase{"NUL .x", false}, NameCase{"com1", false},
        NameCase{"COM9", false}, NameCase{"lpt1.ini", false},
        NameCase{"LpT9", false}, NameCase{"com\xC2\xB9", false},
        NameCase{"lpt\xC2\xB3.a", false}, NameCase{"conin$", false},
        NameCase{"CONOUT$", false}, NameCase{"ConIn$.txt", false},
        NameCase{"conout$ .x", false}));

// Many of these are near misses of a refusal. 251 bytes plus ".ini" make exactly 255, and "a.con"
// is fine because only the part before the first dot, "a", is compared with the devices. " con"
// keeps its leading space and so differs from "con". "com\xC2\xB4" shares the first byte of the
// superscript digits but not the second, which guards against a check of the lead byte alone.
INSTANTIATE_TEST_SUITE_P(
    Safe, SafeGameNameTest,
    ::testing::Values(
        NameCase{"pacman", true}, NameCase{"1941j", true}, NameCase{"a", true},
        NameCase{"x.y.z", true}, NameCase{".hidden", true},
        NameCase{"a.b", true}, NameCase{"a b", true}, NameCase{"-dash", true},
        NameCase{")", true}, NameCase{"a(b)", true}, NameCase{"\xC4\xD6", true},
        NameCase{std::string(251, 'a'), true},
        // Device names only match whole.
        NameCase{"cons", true}, NameCase{"xcon", true}, NameCase{"con_", true},
        NameCase{"com", true}, NameCase{"com0", true}, NameCase{"com10", true},
        NameCase{"lpt", true}, NameCase{"nullify", true},
        NameCase{"auxx.txt", true}, NameCase{"a.con", true},
        NameCase{" con", true}, NameCase{"com\xC2\xB4", true},
        NameCase{"conin", true}, NameCase{"conout$$", true},
        NameCase{"conin$x", true}));

}  // namespace
}  // namespace qv
