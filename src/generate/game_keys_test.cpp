#include "generate/game_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "generate/ini_format.h"

namespace qv {
namespace {

struct OptionListCase {
  std::string what;
  std::string list;
  std::optional<KeySet> keys;
};

void PrintTo(const OptionListCase& c, std::ostream* os) { *os << c.what; }

class KeySetForOptionListTest
    : public ::testing::TestWithParam<OptionListCase> {};

TEST_P(KeySetForOptionListTest, Decides) {
  EXPECT_EQ(KeySetForOptionList(GetParam().list), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeySetForOptionListTest,
    ::testing::Values(
        OptionListCase{"switchres without hwstretch",
                       "#\n# CORE OPTIONS\n#\nunevenstretch  1\n\n"
                       "switchres                 0\nfilter  1\n",
                       KeySet::kCurrent},
        OptionListCase{"hwstretch wins, wherever it stands",
                       "switchres 0\r\nresolution auto\r\nhwstretch 1\r\n",
                       KeySet::kClassic},
        OptionListCase{"hwstretch alone, last line without a line end",
                       "video d3d\nhwstretch\t0", KeySet::kClassic},
        OptionListCase{"names only count as a line's first word",
                       "# switchres 1\nresolution switchres\n"
                       "switchresx 1\n nohwstretch 0\n",
                       std::nullopt},
        OptionListCase{"an indented name counts", "  switchres 1\n",
                       KeySet::kCurrent},
        OptionListCase{"an error message",
                       "Error: unknown option: -showconfig\n", std::nullopt},
        OptionListCase{"nothing", "", std::nullopt}));

struct ReadAsCase {
  const char* name;  // a key name as an owner's line gives it
  KeySet keys;
  bool stretch;
  bool d3d;
  bool tools;  // the emulator reads it as a key the tool writes then
};

void PrintTo(const ReadAsCase& c, std::ostream* os) {
  *os << '"' << c.name << "\" " << KeySetName(c.keys)
      << (c.stretch ? " stretched" : "") << (c.d3d ? " d3d" : "");
}

class ReadAsOneOfTest : public ::testing::TestWithParam<ReadAsCase> {};

TEST_P(ReadAsOneOfTest, AsTheEmulatorReadsIt) {
  const ReadAsCase& c = GetParam();
  EXPECT_EQ(ReadAsOneOf(c.name, KeysWritten(c.keys, c.stretch, c.d3d)),
            c.tools);
}

constexpr KeySet kClassic = KeySet::kClassic;
constexpr KeySet kCurrent = KeySet::kCurrent;

INSTANTIATE_TEST_SUITE_P(
    Table, ReadAsOneOfTest,
    ::testing::Values(
        // The resolution, by its short name and a screen's own names.
        ReadAsCase{"resolution", kCurrent, false, false, true},
        ReadAsCase{"r", kCurrent, false, false, true},
        ReadAsCase{"r0", kClassic, false, false, true},
        ReadAsCase{"r3", kCurrent, false, false, true},
        ReadAsCase{"resolution2", kCurrent, false, false, true},
        ReadAsCase{"r4", kCurrent, false, false, false},
        ReadAsCase{"resolution4", kCurrent, false, false, false},
        // Names compared with their case.
        ReadAsCase{"Resolution", kCurrent, false, false, false},
        ReadAsCase{"R", kCurrent, false, false, false},
        ReadAsCase{"FILTER", kCurrent, true, false, false},
        ReadAsCase{"HWSTRETCH", kClassic, false, false, false},
        // The stretch key of each set, and only of its own set.
        ReadAsCase{"ues", kCurrent, false, false, true},
        ReadAsCase{"unevenstretch", kClassic, true, true, false},
        ReadAsCase{"hws", kClassic, false, false, true},
        ReadAsCase{"hwstretch", kCurrent, true, true, false},
        // Filtering: the current set's filter (flt, glfilter) when
        // stretched; the classic set's d3dfilter (flt) with Direct3D.
        ReadAsCase{"flt", kCurrent, true, false, true},
        ReadAsCase{"glfilter", kCurrent, true, false, true},
        ReadAsCase{"flt", kCurrent, false, false, false},
        ReadAsCase{"flt", kClassic, true, true, true},
        ReadAsCase{"flt", kClassic, true, false, false},
        ReadAsCase{"d3d", kClassic, true, true, true},
        ReadAsCase{"d3d", kClassic, true, false, false},
        ReadAsCase{"video", kCurrent, true, true, true},
        ReadAsCase{"video", kCurrent, true, false, false},
        ReadAsCase{"switchres", kCurrent, false, false, true},
        // A switch's names with "no" before them: MAME 0.251 reads
        // `noswitchres 1` as switchres 1, `noues 0` and `nounevenstretch 0`
        // as unevenstretch 0, `nofilter 0`, `noglfilter 0` and `noflt 0` as
        // filter 0, and ignores `novideo`, `noresolution` and `nor`.
        ReadAsCase{"noswitchres", kCurrent, false, false, true},
        ReadAsCase{"nounevenstretch", kCurrent, false, false, true},
        ReadAsCase{"noues", kCurrent, false, false, true},
        ReadAsCase{"nofilter", kCurrent, true, false, true},
        ReadAsCase{"noglfilter", kCurrent, true, false, true},
        ReadAsCase{"noflt", kCurrent, true, false, true},
        ReadAsCase{"noflt", kCurrent, false, false, false},
        ReadAsCase{"novideo", kCurrent, true, true, false},
        ReadAsCase{"noresolution", kCurrent, false, false, false},
        ReadAsCase{"nor", kCurrent, false, false, false},
        // The emulators of the classic keys read "no" names on their
        // command line only.
        ReadAsCase{"nohwstretch", kClassic, false, false, false},
        ReadAsCase{"switchres", kClassic, false, false, false},
        ReadAsCase{"", kCurrent, true, true, false}));

// The keys the writer puts in a file are those the reader of old files
// finds in it, and those KeysWritten names, for every kind of file.
TEST(GameKeysTest, WriterAndReaderAgree) {
  for (const KeySet keys : {kClassic, kCurrent}) {
    for (const int bits : {0, 1, 2, 3, 4, 5, 6, 7}) {
      IniOptions options;
      options.keys = keys;
      const bool stretch = (bits & 1) != 0;
      options.d3d = (bits & 2) != 0;
      options.add_dashes = (bits & 4) != 0;
      const std::string text = FormatGameIni("sf2", stretch, 640, 480, options);
      SCOPED_TRACE(text);
      GameKeys found;  // the keys of its lines, by the names the tool writes
      // Each key line is one the reader takes for the tool's, and the last
      // one is its resolution line.
      std::size_t lines = 0;
      std::string_view rest = text;
      std::string_view last;
      while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        if (++lines <= 2) continue;  // the heading and the empty line
        EXPECT_TRUE(IsToolKeyLine(line)) << line;
        // The name after the dash the writer may put before it.
        const std::string_view name = KeyOfLine(
            line.substr(options.add_dashes ? 1 : 0), /*followed=*/true, keys);
        for (const GameKeyRow& row : GameKeyRows(keys)) {
          if (name == row.name) found.Add(row.key);
        }
        last = line;
      }
      EXPECT_TRUE(IsToolResolutionLine(last)) << last;
      EXPECT_TRUE(found == KeysWritten(keys, stretch, options.d3d));
    }
  }
}

TEST(GameKeysTest, ToolKeyLinesAreTheToolsOwnExactly) {
  for (const char* line :
       {"hwstretch 1", "-effect sharp", "video d3d", "video opengl",
        "resolution 640x480", "-resolution 1x1", "unevenstretch 0"}) {
    EXPECT_TRUE(IsToolKeyLine(line)) << line;
  }
  for (const char* line :
       {"hwstretch 2", "effect crt", "video bgfx", "Resolution 640x480",
        "resolution 640x", "r 640x480", "resolution  640x480", " hwstretch 1",
        "--hwstretch 1", "resolution"}) {
    EXPECT_FALSE(IsToolKeyLine(line)) << line;
  }
}

struct KeyOfLineCase {
  std::string piece;
  bool followed;
  KeySet keys;
  std::string key;
};

void PrintTo(const KeyOfLineCase& c, std::ostream* os) {
  *os << '"' << c.piece << '"' << (c.followed ? " followed " : " at the end ")
      << KeySetName(c.keys);
}

class KeyOfLineTest : public ::testing::TestWithParam<KeyOfLineCase> {};

TEST_P(KeyOfLineTest, AsTheEmulatorReadsIt) {
  const KeyOfLineCase& c = GetParam();
  EXPECT_EQ(KeyOfLine(c.piece, c.followed, c.keys), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyOfLineTest,
    ::testing::Values(
        KeyOfLineCase{"\tues\t1", true, kCurrent, "ues"},
        KeyOfLineCase{"r 640x480", false, kCurrent, "r"},
        KeyOfLineCase{"# resolution 640x480", true, kCurrent, ""},
        KeyOfLineCase{"  # r 1x1", true, kClassic, ""},
        KeyOfLineCase{"", true, kCurrent, ""},
        KeyOfLineCase{" \v\f", true, kCurrent, ""},
        // MAME 0.251 reads `resolution` alone on its line as resolution set
        // to nothing, and refuses it as an invalid line at the very end of
        // the file, without a line end.
        KeyOfLineCase{"resolution", true, kCurrent, "resolution"},
        KeyOfLineCase{"  resolution", false, kCurrent, ""},
        // A NUL byte ends what it reads of the line: MAME 0.251 refuses
        // `resolution`, NUL, ` 1x1` as an invalid line and reads `volume -2`,
        // NUL, `junk` as volume -2 (in a UTF-16 file; a NUL byte in a file
        // without a byte order mark hangs it).
        KeyOfLineCase{std::string("resolution\0 1x1", 15), true, kCurrent, ""},
        KeyOfLineCase{std::string("r 1x1\0", 6), true, kCurrent, "r"},
        KeyOfLineCase{std::string("\0r 1x1", 6), true, kCurrent, ""},
        // MAME 0.251 ignores `-resolution 640x480` (it shows resolution
        // auto); the DOS build that the dashes are written for reads it.
        KeyOfLineCase{"  -r 640x480", true, kCurrent, "-r"},
        KeyOfLineCase{"  -r 640x480", true, kClassic, "r"},
        KeyOfLineCase{"-", true, kClassic, ""}));

}  // namespace
}  // namespace qv
