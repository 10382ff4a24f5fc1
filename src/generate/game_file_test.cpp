#include "generate/game_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "test_support.h"

namespace qv {
namespace {

using test::FakeDisk;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using namespace std::string_literals;

// sf2 as this run writes it: the current keys, not stretched.
const std::string kFresh =
    "## sf2 ##\r\n\r\nswitchres 1\r\nunevenstretch 0\r\nresolution 384x224\r\n";
// The keys those lines set.
const GameKeys kFreshKeys = KeysWritten(KeySet::kCurrent, false, false);
// The same with the classic keys.
const std::string kClassicFresh =
    "## sf2 ##\r\n\r\nhwstretch 0\r\nresolution 384x224\r\n";

// Text in UTF-16LE, UTF-16BE and UTF-32LE.
std::string Utf16Le(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out.append({c, '\0'});
  return out;
}
std::string Utf16Be(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out.append({'\0', c});
  return out;
}
std::string Utf32Le(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out.append({c, '\0', '\0', '\0'});
  return out;
}

// 2,047 times U+00E9 in UTF-16LE: 4,094 bytes in UTF-8.
const std::string kE9Utf16Le = [] {
  std::string out;
  for (int i = 0; i < 2047; ++i) out.append("\xE9\0", 2);
  return out;
}();

// A comment line that fills the emulator's 4,096 bytes to the byte.
const std::string kFullComment = "# " + std::string(4094, 'x');

struct MergeCase {
  const char* name;
  std::string old_file;
  std::string want;  // the file after the run
  bool owners_lines;
  KeySet keys = KeySet::kCurrent;  // the keys of kFresh, or kClassicFresh
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

const MergeCase kMergeCases[] = {
    {"EmptyFile", "", kFresh, false},
    {"ToolsOwnCurrentFile", kFresh, kFresh, false},
    {"ToolsOwnClassicFileStretchedWithDirect3d",
     "## sf2 ##\r\n\r\nhwstretch 1\r\neffect sharp\r\ndirect3d 1\r\n"
     "d3dfilter none\r\nd3deffect sharp\r\nresolution 640x240\r\n",
     kFresh, false},
    {"ToolsOwnCurrentFileStretchedOnTheOtherSystem",
     "## sf2 ##\r\n\r\nswitchres 1\r\nunevenstretch 1\r\nfilter 0\r\n"
     "video d3d\r\nresolution 640x240\r\n",
     kFresh, false},
    {"ToolsOwnFileWithDashes",
     "## sf2 ##\r\n\r\n-hwstretch 0\r\n-resolution 384x224\r\n", kFresh, false},
    {"OwnersExtraKeysAndComments",
     "## sf2 ##\r\n\r\nhwstretch 0\r\nresolution 384x224\r\n\r\n"
     "# tuned by hand\r\nvideo bgfx\r\nbgfx_screen_chains crt-geom\r\n"
     "ctrlr arcadestick   # the cabinet's\r\ncheat 1\r\n",
     kFresh +
         "\r\n# tuned by hand\r\nvideo bgfx\r\nbgfx_screen_chains crt-geom\r\n"
         "ctrlr arcadestick   # the cabinet's\r\ncheat 1\r\n",
     true},
    {"OwnerSetsResolutionItself", "resolution 320x240\nctrlr pad\n",
     kFresh + "ctrlr pad\r\n", true},
    {"OwnersKeysAfterBlanks", "  switchres 0\r\n\tunevenstretch 1\r\n", kFresh,
     false},
    // MAME 0.251 ignores a dashed line (`-resolution 640x480` leaves it at
    // auto): with the current keys such a line is the owner's, and inert.
    {"DashedKeysAreTheOwnersInertLines",
     "-resolution 1x1\r\n\t-unevenstretch 1\r\n-switchres 0\r\n",
     kFresh + "-resolution 1x1\r\n\t-unevenstretch 1\r\n-switchres 0\r\n",
     true},
    // MAME 0.251 reads `noswitchres 1` as switchres 1, `noues 0` and
    // `nounevenstretch 0` as unevenstretch 0.
    {"OtherNamesTheEmulatorReadsAsTheToolsKeys",
     "r 640x480\r\nues 1\r\nr0 320x240\r\nresolution3 1x1\r\n"
     "noswitchres 0\r\nnoues 1\r\nnounevenstretch 1\r\ncheat 1\r\n",
     kFresh + "cheat 1\r\n", true},
    // The emulator compares names with their case: it ignores these lines,
    // so they cannot undo the tool's and stay the owner's.
    {"NamesInAnotherCaseAreTheOwners",
     "Resolution 800x600\r\nSWITCHRES 0\r\nR 1x1\r\nUES 1\r\n",
     kFresh + "Resolution 800x600\r\nSWITCHRES 0\r\nR 1x1\r\nUES 1\r\n", true},
    // Names of keys the file does not set now, or that the emulator does
    // not read as a key of the tool's.
    {"OtherKeysNamedAlikeAreTheOwners",
     "flt 1\r\nglfilter 1\r\nr4 1x1\r\nresolution4 1x1\r\nrr 1\r\n",
     kFresh + "flt 1\r\nglfilter 1\r\nr4 1x1\r\nresolution4 1x1\r\nrr 1\r\n",
     true},
    // MAME 0.251 reads `resolution` alone as resolution set to nothing, and
    // refuses `switchres` alone (older emulators of these keys set the
    // switch back to its default then): both would undo the tool's lines.
    {"KeyAloneSetsItToNothing",
     "resolution\r\nr\nswitchres\r\n# resolution 320x240\r\n",
     kFresh + "# resolution 320x240\r\n", true},
    // MAME 0.251 refuses `resolution` alone as the last line without a line
    // end ("invalid line"): it stays last, without one, and inert.
    {"KeyAloneAtTheEndWithoutALineEndIsInert", "cheat 1\r\nresolution",
     kFresh + "cheat 1\r\nresolution", true},
    {"LineEndsOnlyCr",
     "## sf2 ##\r\rhwstretch 0\rresolution 384x224\rcheat 1\rmouse 1\r",
     kFresh + "cheat 1\r\nmouse 1\r\n", true},
    // A NUL byte ends what the emulator reads of a line.
    {"NulBytesAndNoLineEndAtTheEnd",
     "cheat 1\r\nbytes\0here\r\nresolution\0 1x1\r\nlast line"s,
     kFresh + "cheat 1\r\nbytes\0here\r\nresolution\0 1x1\r\nlast line"s, true},
    {"LongLineKeptWhole", "# " + std::string(100000, 'x') + "\n",
     kFresh + "# " + std::string(100000, 'x') + "\r\n", true},
    {"OtherEncodingKeepsItsBytes", "# caf\xE9 \xFF\xFE\r\n",
     kFresh + "# caf\xE9 \xFF\xFE\r\n", true},
    // MAME 0.251 reads a UTF-8 file with its mark, and hangs on the first
    // byte above 127 of one without: the mark stays first.
    {"Utf8MarkStaysFirst",
     "\xEF\xBB\xBF"
     "# caf\xC3\xA9\r\nr 1x1\r\n",
     "\xEF\xBB\xBF" + kFresh + "# caf\xC3\xA9\r\n", true},
    {"Utf8MarkAlone", "\xEF\xBB\xBF", "\xEF\xBB\xBF" + kFresh, false},
    // MAME 0.251 reads volume -3 and resolution 5x5 from the lines before
    // the byte it cannot decode, and nothing after it.
    {"Utf8MarkAndAByteTheEmulatorCannotDecode",
     "\xEF\xBB\xBF"
     "r 1x1\r\nvolume -3\r\n\xFF resolution 1x1\r\n",
     "\xEF\xBB\xBF" + kFresh + "volume -3\r\n\xFF resolution 1x1\r\n", true},
    // MAME 0.251 reads ctrlr abc and volume -10 from the file, and the
    // tool's keys and the owner's from the file merged in UTF-16LE.
    {"Utf16LeMergedInItsEncoding",
     "\xFF\xFE" + Utf16Le("ctrlr abc\r\nvolume -10\r\nresolution 1x1\r\n"),
     "\xFF\xFE" + Utf16Le(kFresh + "ctrlr abc\r\nvolume -10\r\n"), true},
    {"Utf16LeToolsOwnFile", "\xFF\xFE" + Utf16Le(kFresh),
     "\xFF\xFE" + Utf16Le(kFresh), false},
    {"Utf16LeMarkAlone", "\xFF\xFE", "\xFF\xFE" + Utf16Le(kFresh), false},
    {"Utf16BeMergedInItsEncoding",
     "\xFE\xFF" + Utf16Be("## sf2 ##\r\n\r\nhwstretch 1\r\n"
                          "resolution 1x1\r\nctrlr abc\r\nswitchres 0"),
     "\xFE\xFF" + Utf16Be(kFresh + "ctrlr abc\r\n"), true},
    {"Utf32LeMergedInItsEncoding",
     "\xFF\xFE\0\0"s + Utf32Le("ues 1\r\nctrlr abc\r\n"),
     "\xFF\xFE\0\0"s + Utf32Le(kFresh + "ctrlr abc\r\n"), true},
    // MAME 0.251 reads nothing after a lone surrogate: the rest stays as it
    // is, a key line in it too.
    {"Utf16LeLoneSurrogateEndsWhatIsRead",
     "\xFF\xFE" + Utf16Le("r 1x1\r\nctrlr abc\r\n") + "\x00\xDC"s +
         Utf16Le("resolution 3x3\r\n"),
     "\xFF\xFE" + Utf16Le(kFresh + "ctrlr abc\r\n") + "\x00\xDC"s +
         Utf16Le("resolution 3x3\r\n"),
     true},
    {"HeadingOfAnotherGameIsTheOwners",
     "## ken ##\r\n\r\nhwstretch 1\r\nresolution 320x240\r\n",
     kFresh + "## ken ##\r\n\r\nhwstretch 1\r\n", true},
    {"EditedToolLineIsTheOwners",
     "## sf2 ##\r\n\r\nhwstretch 1\r\neffect crt\r\nresolution 640x240\r\n",
     kFresh + "effect crt\r\n", true},
    {"ToolsBlockAfterTheOwnersLines",
     "cheat 1\r\n## sf2 ##\r\n\r\nhwstretch 0\r\nresolution 384x224\r\n",
     kFresh + "cheat 1\r\n", true},
    {"OwnersLineShapedLikeTheToolsRightAfterItsBlock",
     "video opengl\r\ncheat 1\r\n", kFresh + "video opengl\r\ncheat 1\r\n",
     true},
    {"ToolsBlockEndsAtItsResolutionLine",
     "## sf2 ##\r\n\r\nhwstretch 0\r\nresolution 384x224\r\nvideo opengl\r\n",
     kFresh + "video opengl\r\n", true},
    {"OnlyBlankLinesLeft", "## sf2 ##\r\n\r\nhwstretch 0\r\n\r\n  \r\n", kFresh,
     false},
    // The emulator reads at most 4,096 bytes as one line (a line end
    // counting as one): MAME 0.251 reads resolution 111x222 from the bytes
    // after a comment of 4,096, and from "# ", 4,093 x and the same key,
    // only the unknown "esolution".
    {"KeyAfterTheEmulatorsLineIsDropped",
     kFullComment + "resolution 111x222\r\ncheat 1\r\n",
     kFresh + kFullComment + "\r\ncheat 1\r\n", true},
    {"KeyAcrossTheCutIsTheOwners",
     "# " + std::string(4093, 'x') + "resolution 111x222\r\n",
     kFresh + "# " + std::string(4093, 'x') + "resolution 111x222\r\n", true},
    // MAME 0.251 reads switchres 1 from the third 4,096 bytes of a line.
    {"KeyInTheThirdPieceIsDropped",
     kFullComment + std::string(4096, 'x') + "switchres 0\r\n",
     kFresh + kFullComment + std::string(4096, 'x') + "\r\n", true},
    // A piece dropped from the middle: the pieces after it are still cut
    // where the emulator cut them before. MAME 0.251 reads volume -7 from
    // both files.
    {"PieceDroppedFromTheMiddle",
     kFullComment + "r 1x1" + std::string(4091, ' ') + "volume -7\r\n",
     kFresh + kFullComment + "volume -7\r\n", true},
    // 4,096 bytes and then the line end, which the emulator reads as a line
    // of its own.
    {"LineEndAfterAFullLine", kFullComment + "\r\nresolution 1x1\r\n",
     kFresh + kFullComment + "\r\n", true},
    {"LineOf4095BytesAndItsEnd",
     "r 1x1 " + std::string(4089, '#') + "\r\ncheat 1\r\n",
     kFresh + "cheat 1\r\n", true},
    // A name that runs to the end of a full piece: MAME 0.251 reads on
    // beyond its 4,096-byte buffer there (the Debian build found the line
    // invalid; from `r 1x1` and 4,091 blanks it read a resolution of junk),
    // so it counts as read.
    {"NameAtTheEndOfAFullPiece",
     std::string(4086, ' ') + "resolution 1x1\r\ncheat 1\r\n",
     kFresh + " 1x1\r\ncheat 1\r\n", true},
    // The cut falls inside a character: MAME 0.251 reads the second piece
    // from the character's second byte, an unknown name.
    {"Utf16KeyBehindACutInsideACharacter",
     "\xFF\xFE" + Utf16Le("# x") + kE9Utf16Le + Utf16Le("resolution 1x1\r\n"),
     "\xFF\xFE" + Utf16Le(kFresh + "# x") + kE9Utf16Le +
         Utf16Le("resolution 1x1\r\n"),
     true},
    // A dropped piece ends inside a character: the piece that holds the
    // rest of it goes too. MAME 0.251 reads a resolution of junk from the
    // first piece.
    {"Utf16PieceEndingInsideACharacter",
     "\xFF\xFE" + Utf16Le("resolution 1x1 " + std::string(4080, 'x')) +
         "\xE9\0"s + Utf16Le("# tail\r\nvolume -4\r\n"),
     "\xFF\xFE" + Utf16Le(kFresh + "volume -4\r\n"), true},
    // The classic keys: the DOS build reads dashed keys; older emulators
    // read "no" names on the command line only, and a key alone as set to
    // nothing (a switch set back to its default).
    {"ClassicDashedKeysAreRead", "-resolution 1x1\r\n -hws 1\r\ncheat 1\r\n",
     kClassicFresh + "cheat 1\r\n", true, KeySet::kClassic},
    {"ClassicKeyAlone", "hwstretch\r\n-r\r\ncheat 1\r\n",
     kClassicFresh + "cheat 1\r\n", true, KeySet::kClassic},
    {"ClassicNoNamesAreTheOwners", "nohwstretch 1\r\n",
     kClassicFresh + "nohwstretch 1\r\n", true, KeySet::kClassic},
    {"ClassicKeyAfterTheEmulatorsLine", kFullComment + "-resolution 1x1\r\n",
     kClassicFresh + kFullComment + "\r\n", true, KeySet::kClassic},
};

// The tool's lines and the keys they set, for a row's key set.
const std::string& FreshOf(const MergeCase& c) {
  return c.keys == KeySet::kClassic ? kClassicFresh : kFresh;
}
GameKeys KeysOf(const MergeCase& c) {
  return KeysWritten(c.keys, false, false);
}
IniOptions OptionsOf(const MergeCase& c) {
  IniOptions options;
  options.keys = c.keys;
  return options;
}

class MergeTest : public ::testing::TestWithParam<MergeCase> {
 protected:
  MergeTest() { disk_.folders.insert("/ini"); }

  FakeDisk disk_;
  GameFileResult result_;
  std::string error_;
};

TEST_P(MergeTest, ToolsLinesFirstThenTheOwners) {
  const MergeCase& c = GetParam();
  disk_.files["/ini/sf2.ini"] = c.old_file;
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", FreshOf(c), KeysOf(c),
                            OptionsOf(c), /*dry_run=*/false, &result_, &error_))
      << error_;
  EXPECT_EQ(disk_.files["/ini/sf2.ini"], c.want);
  EXPECT_EQ(result_.owners_lines, c.owners_lines);
  EXPECT_EQ(result_.outcome, c.old_file == c.want ? WriteOutcome::kUpToDate
                                                  : WriteOutcome::kWritten);
  EXPECT_EQ(disk_.written.size(), c.old_file == c.want ? 0u : 1u);

  // A second run finds the file up to date and writes nothing.
  disk_.written.clear();
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", FreshOf(c), KeysOf(c),
                            OptionsOf(c), /*dry_run=*/false, &result_, &error_))
      << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kUpToDate);
  EXPECT_EQ(result_.owners_lines, c.owners_lines);
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_P(MergeTest, ReplaceWholeDropsTheOwnersLines) {
  const MergeCase& c = GetParam();
  disk_.files["/ini/sf2.ini"] = c.old_file;
  IniOptions options = OptionsOf(c);
  options.replace_whole = true;
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", FreshOf(c), KeysOf(c),
                            options, /*dry_run=*/false, &result_, &error_))
      << error_;
  EXPECT_EQ(disk_.files["/ini/sf2.ini"], FreshOf(c));
  EXPECT_FALSE(result_.owners_lines);
}

TEST_P(MergeTest, DryRunSaysWhatWouldBeDoneAndWritesNothing) {
  const MergeCase& c = GetParam();
  disk_.files["/ini/sf2.ini"] = c.old_file;
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", FreshOf(c), KeysOf(c),
                            OptionsOf(c), /*dry_run=*/true, &result_, &error_))
      << error_;
  EXPECT_THAT(disk_.written, IsEmpty());
  EXPECT_EQ(disk_.files["/ini/sf2.ini"], c.old_file);
  EXPECT_EQ(result_.owners_lines, c.owners_lines);
}

INSTANTIATE_TEST_SUITE_P(Table, MergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------ the rule around the merge

class UpdateGameIniTest : public ::testing::Test {
 protected:
  UpdateGameIniTest() { disk_.folders.insert("/ini"); }

  bool Update(const IniOptions& options = {}) {
    error_.clear();
    return UpdateGameIni(disk_, kPath, "sf2", kFresh, kFreshKeys, options,
                         /*dry_run=*/false, &result_, &error_);
  }

  const std::string kPath = "/ini/sf2.ini";
  FakeDisk disk_;
  GameFileResult result_;
  std::string error_;
};

// A read-only file is the owner's "leave this one alone": it is neither
// read nor written, whatever the run would make of it.
TEST_F(UpdateGameIniTest, ReadOnlyFileIsLeftAlone) {
  for (const std::string& old : {kFresh + "cheat 1\r\n", "cheat 1\r\n"s}) {
    for (const bool replace_whole : {false, true}) {
      SCOPED_TRACE(old + (replace_whole ? " replaced whole" : ""));
      disk_.files[kPath] = old;
      disk_.read_only.insert(kPath);
      disk_.read_existing.clear();
      IniOptions options;
      options.replace_whole = replace_whole;
      ASSERT_TRUE(UpdateGameIni(disk_, kPath, "sf2", kFresh, kFreshKeys,
                                options,
                                /*dry_run=*/false, &result_, &error_))
          << error_;
      EXPECT_EQ(result_.outcome, WriteOutcome::kReadOnly);
      EXPECT_FALSE(result_.owners_lines);
      EXPECT_EQ(disk_.files[kPath], old);
      EXPECT_THAT(disk_.written, IsEmpty());
    }
  }
}

// Another program's edit between the read and the rename is never lost:
// the file is read and merged again.
TEST_F(UpdateGameIniTest, FileEditedWhileItsMergeWasMadeIsReadAgain) {
  disk_.files[kPath] = "cheat 1\r\n";
  int looks = 0;
  disk_.before_replace = [&](const std::string& path) {
    if (looks++ == 0) disk_.files[path] += "cheat 2\r\n";
  };
  ASSERT_TRUE(Update()) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kWritten);
  EXPECT_TRUE(result_.owners_lines);
  EXPECT_EQ(disk_.files[kPath], kFresh + "cheat 1\r\ncheat 2\r\n");
  EXPECT_EQ(looks, 2);
}

TEST_F(UpdateGameIniTest, FileThatKeepsChangingIsLeftToItsEditor) {
  disk_.files[kPath] = "cheat 1\r\n";
  int looks = 0;
  disk_.before_replace = [&](const std::string& path) {
    ++looks;
    disk_.files[path] += "edit\r\n";
  };
  ASSERT_TRUE(Update()) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kChanged);
  EXPECT_EQ(looks, kReadsOfAChangingFile);
  EXPECT_EQ(disk_.files[kPath], "cheat 1\r\nedit\r\nedit\r\nedit\r\n");
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_F(UpdateGameIniTest, FileOverTheLimitIsLeftAlone) {
  const std::string big = "# " + std::string(kMaxGameIniBytes, 'x') + "\r\n";
  disk_.files[kPath] = big;
  ASSERT_TRUE(Update()) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kTooLarge);
  EXPECT_EQ(disk_.files[kPath], big);
  EXPECT_THAT(disk_.written, IsEmpty());
}

// The merge would make a file the next run finds too large: it is not
// made, and the old file is left alone as one too large already is.
TEST_F(UpdateGameIniTest, FileAtTheLimitThatWouldGrowPastItIsLeftAlone) {
  const std::string owners = std::string(kMaxGameIniBytes - 2, 'x') + "\r\n";
  disk_.files[kPath] = owners;
  ASSERT_TRUE(Update()) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kTooLarge);
  // One outcome: it is not also a file that kept lines of the owner's.
  EXPECT_FALSE(result_.owners_lines);
  EXPECT_EQ(disk_.files[kPath], owners);
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_F(UpdateGameIniTest, FileThatGrowsToTheLimitIsUpdated) {
  const std::string owners =
      std::string(kMaxGameIniBytes - kFresh.size() - 2, 'x') + "\r\n";
  disk_.files[kPath] = owners;
  ASSERT_TRUE(Update()) << error_;
  EXPECT_EQ(disk_.files[kPath], kFresh + owners);
  EXPECT_EQ(disk_.files[kPath].size(), kMaxGameIniBytes);
  ASSERT_TRUE(Update()) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kUpToDate);
}

TEST_F(UpdateGameIniTest, FileOverTheLimitIsReplacedWhole) {
  disk_.files[kPath] = std::string(kMaxGameIniBytes + 1, 'x');
  IniOptions options;
  options.replace_whole = true;
  ASSERT_TRUE(Update(options)) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kWritten);
  EXPECT_EQ(disk_.files[kPath], kFresh);
}

TEST_F(UpdateGameIniTest, UnreadableFileIsAFailureAndKept) {
  disk_.files[kPath] = "cheat 1\r\n";
  disk_.unreadable.insert(kPath);
  EXPECT_FALSE(Update());
  EXPECT_EQ(error_, kPath + ": " + kFileAccessDenied);
  EXPECT_EQ(disk_.files[kPath], "cheat 1\r\n");
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_F(UpdateGameIniTest, UnreadableFileIsReplacedWhole) {
  disk_.files[kPath] = "cheat 1\r\n";
  disk_.unreadable.insert(kPath);
  IniOptions options;
  options.replace_whole = true;
  ASSERT_TRUE(Update(options)) << error_;
  EXPECT_EQ(disk_.files[kPath], kFresh);
}

TEST_F(UpdateGameIniTest, WithoutOverwriteNothingIsRead) {
  disk_.files[kPath] = "cheat 1\r\n";
  IniOptions options;
  options.overwrite = false;
  ASSERT_TRUE(Update(options)) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kLeftAlone);
  EXPECT_THAT(disk_.read_existing, IsEmpty());
  EXPECT_THAT(disk_.opened, IsEmpty());
  EXPECT_THAT(disk_.written, IsEmpty());
}

// What the disk would refuse fails the plan already, so that a dry run
// fails where the run would, with the same message.
TEST_F(UpdateGameIniTest, FolderInTheWayIsNamedAlsoInADryRun) {
  disk_.folders.insert(kPath);
  for (const bool dry_run : {false, true}) {
    error_.clear();
    EXPECT_FALSE(UpdateGameIni(disk_, kPath, "sf2", kFresh, kFreshKeys,
                               IniOptions{}, dry_run, &result_, &error_));
    EXPECT_EQ(error_, kPath + ": " + kIsAFolder);
  }
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_F(UpdateGameIniTest, MissingFileIsWritten) {
  ASSERT_TRUE(Update()) << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kWritten);
  EXPECT_THAT(disk_.written, ElementsAre(kPath));
  EXPECT_EQ(disk_.files[kPath], kFresh);
}

IniOptions Ini(bool overwrite) {
  IniOptions options;
  options.overwrite = overwrite;
  return options;
}

// ------------------------------------- a game by its name, through a fake disk

class GameFileFakeTest : public ::testing::Test {
 protected:
  GameFileFakeTest() { disk_.folders.insert("/emu/ini"); }

  // Brings the game's file in /emu/ini up to date, stretched at 320x240.
  // False when that fails; `outcome_` says what became of the file.
  bool Write(const std::string& name, const IniOptions& options) {
    error_.clear();
    GameFileResult result;
    const bool wrote =
        UpdateGameIni(disk_, GameIniPath("/emu/ini", name), name,
                      FormatGameIni(name, true, 320, 240, options),
                      KeysWritten(options.keys, true, options.d3d), options,
                      /*dry_run=*/false, &result, &error_);
    outcome_ = result.outcome;
    EXPECT_EQ(wrote, error_.empty()) << error_;
    return wrote;
  }

  FakeDisk disk_;
  WriteOutcome outcome_{};
  std::string error_;
  const std::string expected_ =
      "## abc ##\r\n\r\nhwstretch 1\r\neffect sharp\r\nresolution 320x240\r\n";
};

TEST_F(GameFileFakeTest, WritesNameDotIniInTheFolder) {
  ASSERT_TRUE(Write("abc", Ini(true)));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  EXPECT_THAT(disk_.files,
              ElementsAre(::testing::Pair("/emu/ini/abc.ini", expected_)));
  EXPECT_THAT(disk_.written, ElementsAre("/emu/ini/abc.ini"));
}

TEST_F(GameFileFakeTest, OverwriteOffLeavesAnExistingFileAlone) {
  disk_.files["/emu/ini/abc.ini"] = "mine, hands off\n";
  ASSERT_TRUE(Write("abc", Ini(false)));
  EXPECT_EQ(outcome_, WriteOutcome::kLeftAlone);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], "mine, hands off\n");
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_F(GameFileFakeTest, OverwriteOffStillWritesAMissingFile) {
  disk_.files["/emu/ini/other.ini"] = "x";
  ASSERT_TRUE(Write("abc", Ini(false)));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], expected_);
  EXPECT_EQ(disk_.files["/emu/ini/other.ini"], "x");
}

TEST_F(GameFileFakeTest, OverwriteOnKeepsTheOwnersLinesAfterTheTools) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  ASSERT_TRUE(Write("abc", Ini(true)));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  // A last line without a line end stays without one.
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], expected_ + "old");
}

TEST_F(GameFileFakeTest, ReplaceWholeReplacesTheFile) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  IniOptions options = Ini(true);
  options.replace_whole = true;
  ASSERT_TRUE(Write("abc", options));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], expected_);
}

TEST_F(GameFileFakeTest, FailedWriteNamesTheFileAndKeepsTheOld) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  disk_.failing_writes.insert("/emu/ini/abc.ini");
  EXPECT_FALSE(Write("abc", Ini(true)));
  EXPECT_THAT(error_, HasSubstr("/emu/ini/abc.ini"));
  EXPECT_THAT(error_, HasSubstr("Disk full"));
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], "old");
}

TEST_F(GameFileFakeTest, ReadOnlyFileIsLeftAlone) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  disk_.read_only.insert("/emu/ini/abc.ini");
  EXPECT_TRUE(Write("abc", Ini(true)));
  EXPECT_EQ(outcome_, WriteOutcome::kReadOnly);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], "old");
}

TEST_F(GameFileFakeTest, VanishedFolderIsAFailure) {
  disk_.folders.clear();
  EXPECT_FALSE(Write("abc", Ini(true)));
  EXPECT_THAT(error_, HasSubstr("abc.ini"));
  EXPECT_THAT(disk_.files, IsEmpty());
}

// ------------------------------------------------ taking the tool's lines out

// The file of sf2 before --remove, and after it: none when it is removed.
struct StripCase {
  const char* name;
  std::string old_file;
  std::optional<std::string> want;
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

const StripCase kStripCases[] = {
    {"ToolsOwnCurrentFile", kFresh, std::nullopt},
    {"ToolsOwnClassicFileStretchedWithDirect3d",
     "## sf2 ##\r\n\r\nhwstretch 1\r\neffect sharp\r\ndirect3d 1\r\n"
     "d3dfilter none\r\nd3deffect sharp\r\nresolution 640x240\r\n",
     std::nullopt},
    {"ToolsOwnFileWithDashes",
     "## sf2 ##\r\n\r\n-switchres 1\r\n-unevenstretch 0\r\n"
     "-resolution 384x224\r\n",
     std::nullopt},
    {"HeadingAlone", "## sf2 ##\r\n", std::nullopt},
    {"ToolsBlockAndBlankLines", kFresh + "\r\n \t\r\n\n", std::nullopt},
    {"ToolsBlockThenTheOwnersByteForByte",
     kFresh + "\r\n# tuned by hand\r\nvideo bgfx\r\nctrlr arcadestick\r\n",
     "\r\n# tuned by hand\r\nvideo bgfx\r\nctrlr arcadestick\r\n"},
    // The owner's line ends stay theirs, and so do lines that set a key the
    // tool writes: they are the owner's own.
    {"OwnersLinesBeforeTheBlockKeepTheirLineEnds",
     "resolution 320x240\nctrlr pad\n" + kFresh + "switchres 0\n",
     "resolution 320x240\nctrlr pad\nswitchres 0\n"},
    {"EditedToolLineIsTheOwners",
     "## sf2 ##\r\n\r\nhwstretch 1\r\neffect crt\r\nresolution 640x240\r\n",
     "effect crt\r\nresolution 640x240\r\n"},
    {"TwoBlocksOfEitherKeySet",
     kFresh + "cheat 1\r\n" + kClassicFresh + "mouse 1\r\n",
     "cheat 1\r\nmouse 1\r\n"},
    {"BlockLastWithoutALineEnd",
     "cheat 1\r\n## sf2 ##\r\n\r\nhwstretch 0\r\nresolution 384x224",
     "cheat 1\r\n"},
    {"LineEndsOnlyCr",
     "## sf2 ##\r\rhwstretch 0\rresolution 384x224\rcheat 1\rmouse 1\r",
     "cheat 1\rmouse 1\r"},
    {"NulBytesAndNoLineEndAtTheEnd", kFresh + "bytes\0here\r\nlast line"s,
     "bytes\0here\r\nlast line"s},
    {"LongLineOfTheOwners", kFresh + "# " + std::string(100000, 'x') + "\n",
     "# " + std::string(100000, 'x') + "\n"},
    {"Utf16LeStaysUtf16WithTheOwnersLines",
     "\xFF\xFE" + Utf16Le(kFresh + "ctrlr abc\r\nvolume -10\r\n"),
     "\xFF\xFE" + Utf16Le("ctrlr abc\r\nvolume -10\r\n")},
    {"Utf16BeOwnersLinesAroundTheBlock",
     "\xFE\xFF" + Utf16Be("ctrlr abc\n## sf2 ##\r\n\r\nhwstretch 1\r\n"
                          "resolution 1x1\r\nswitchres 0"),
     "\xFE\xFF" + Utf16Be("ctrlr abc\nswitchres 0")},
    // A byte order mark alone is nothing of the owner's.
    {"Utf16LeToolsOwnFile", "\xFF\xFE" + Utf16Le(kFresh), std::nullopt},
    {"Utf32LeToolsOwnFile", "\xFF\xFE\0\0"s + Utf32Le(kFresh), std::nullopt},
    {"Utf8MarkBlockAndABlankLine", "\xEF\xBB\xBF" + kFresh + "  \r\n",
     std::nullopt},
    // What the emulator cannot decode stays as it is, and is the owner's.
    {"Utf8MarkAndAByteTheEmulatorCannotDecode",
     "\xEF\xBB\xBF" + kFresh + "\xFF resolution 1x1\r\n",
     "\xEF\xBB\xBF\xFF resolution 1x1\r\n"},
    // Files without the tool's lines are left untouched.
    {"OwnersFileWithoutTheToolsLines", "resolution 320x240\nctrlr pad\n",
     "resolution 320x240\nctrlr pad\n"},
    {"EmptyFile", "", ""},
    {"Utf16MarkAlone", "\xFF\xFE", "\xFF\xFE"},
    {"HeadingOfAnotherGame",
     "## ken ##\r\n\r\nhwstretch 1\r\nresolution 320x240\r\n",
     "## ken ##\r\n\r\nhwstretch 1\r\nresolution 320x240\r\n"},
    {"ToolsKeyLinesWithoutTheHeading", "\r\nhwstretch 0\r\nresolution 1x1\r\n",
     "\r\nhwstretch 0\r\nresolution 1x1\r\n"},
};

IniOptions Removing() {
  IniOptions options;
  options.remove = true;
  return options;
}

// Takes the tool's lines out of the file of sf2 at `path`.
bool RemoveSf2(Disk& disk, const std::string& path, bool dry_run,
               GameFileResult* result, std::string* error) {
  return UpdateGameIni(disk, path, "sf2", "", GameKeys{}, Removing(), dry_run,
                       result, error);
}

// What a row comes to.
WriteOutcome OutcomeOf(const StripCase& c) {
  if (!c.want) return WriteOutcome::kRemoved;
  return *c.want == c.old_file ? WriteOutcome::kNoToolsLines
                               : WriteOutcome::kTakenOut;
}

// A disk that holds sf2's file, as the row has it before.
struct DiskWithSf2 {
  Disk& disk;
  std::string path;
  // The file's bytes now; none when it is gone.
  std::function<std::optional<std::string>()> now;
};

void CheckStripped(const StripCase& c, const DiskWithSf2& side) {
  GameFileResult result;
  std::string error;
  FileStamp before;
  ASSERT_TRUE(side.disk.StampOfFile(side.path, &before, &error)) << error;
  // A dry run says what would be done, and does nothing.
  ASSERT_TRUE(
      RemoveSf2(side.disk, side.path, /*dry_run=*/true, &result, &error))
      << error;
  EXPECT_EQ(result.outcome, OutcomeOf(c));
  EXPECT_EQ(side.now(), c.old_file);

  ASSERT_TRUE(
      RemoveSf2(side.disk, side.path, /*dry_run=*/false, &result, &error))
      << error;
  EXPECT_EQ(result.outcome, OutcomeOf(c));
  EXPECT_FALSE(result.owners_lines);
  EXPECT_EQ(side.now(), c.want);
  if (OutcomeOf(c) == WriteOutcome::kNoToolsLines) {
    // Untouched: not even written again with the same bytes.
    FileStamp after;
    ASSERT_TRUE(side.disk.StampOfFile(side.path, &after, &error)) << error;
    EXPECT_EQ(after, before);
  }

  // Once taken out, the tool's lines are gone: a second run finds none.
  ASSERT_TRUE(
      RemoveSf2(side.disk, side.path, /*dry_run=*/false, &result, &error))
      << error;
  EXPECT_EQ(result.outcome,
            c.want ? WriteOutcome::kNoToolsLines : WriteOutcome::kNoFile);
  EXPECT_EQ(side.now(), c.want);
}

class StripTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTest, TakesOutTheToolsLinesAloneOnAFakeDisk) {
  const StripCase& c = GetParam();
  FakeDisk disk;
  disk.folders.insert("/ini");
  disk.files["/ini/sf2.ini"] = c.old_file;
  disk.files["/ini/mame.ini"] = kFresh;  // no game's file of this run
  CheckStripped(c, {disk, "/ini/sf2.ini", [&]() -> std::optional<std::string> {
                      const auto it = disk.files.find("/ini/sf2.ini");
                      if (it == disk.files.end()) return std::nullopt;
                      return it->second;
                    }});
  EXPECT_EQ(disk.files["/ini/mame.ini"], kFresh);
  // A file is written, or removed, or neither; once.
  const WriteOutcome outcome = OutcomeOf(c);
  EXPECT_EQ(disk.written.size(), outcome == WriteOutcome::kTakenOut ? 1u : 0u);
  EXPECT_EQ(disk.removed.size(), outcome == WriteOutcome::kRemoved ? 1u : 0u);
}

TEST_P(StripTest, TakesOutTheToolsLinesAloneOnTheRealDisk) {
  namespace fs = std::filesystem;
  const StripCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.Join("sf2.ini");
  test::WriteFileBytes(path, c.old_file);
  test::WriteFileBytes(dir.Join("mame.ini"), kFresh);
  std::unique_ptr<Disk> disk = MakeRealDisk();
  CheckStripped(c, {*disk, path, [&]() -> std::optional<std::string> {
                      if (!fs::exists(fs::u8path(path))) return std::nullopt;
                      return test::ReadFileBytes(path);
                    }});
  std::string error;
  EXPECT_TRUE(disk->FlushFolder(dir.path(), &error)) << error;
  // Nothing else is left in the folder, no temporary file either.
  const std::vector<std::string> names =
      c.want ? std::vector<std::string>{"mame.ini", "sf2.ini"}
             : std::vector<std::string>{"mame.ini"};
  EXPECT_EQ(dir.Names(), names);
  EXPECT_EQ(test::ReadFileBytes(dir.Join("mame.ini")), kFresh);
}

INSTANTIATE_TEST_SUITE_P(Table, StripTest, ::testing::ValuesIn(kStripCases),
                         [](const ::testing::TestParamInfo<StripCase>& info) {
                           return std::string(info.param.name);
                         });

// Whatever else goes by the file's name is handled as a write handles it:
// left alone (and named by the run), or a failure, also in a dry run.
TEST(RemoveGameIniTest, EntriesAWriteLeavesOrRefusesAreLeftOrRefused) {
  const std::string path = "/ini/sf2.ini";
  struct Case {
    const char* what;
    std::function<void(FakeDisk&)> make;
    WriteOutcome outcome;  // when it does not fail
    std::string error;     // the failure, else ""
  };
  const Case cases[] = {
      {"no file", [](FakeDisk&) {}, WriteOutcome::kNoFile, ""},
      {"read-only",
       [&](FakeDisk& d) {
         d.files[path] = kFresh;
         d.read_only.insert(path);
       },
       WriteOutcome::kReadOnly, ""},
      {"too large",
       [&](FakeDisk& d) {
         d.files[path] = kFresh + std::string(kMaxGameIniBytes, '#');
       },
       WriteOutcome::kTooLarge, ""},
      {"link", [&](FakeDisk& d) { d.entries[path] = ExistingFile::kLink; },
       WriteOutcome::kLink, ""},
      {"folder", [&](FakeDisk& d) { d.folders.insert(path); },
       WriteOutcome::kNoFile, path + ": " + kIsAFolder},
      {"FIFO", [&](FakeDisk& d) { d.entries[path] = ExistingFile::kNotAFile; },
       WriteOutcome::kNoFile, path + ": " + kNotAFile},
      {"unreadable",
       [&](FakeDisk& d) {
         d.files[path] = kFresh;
         d.unreadable.insert(path);
       },
       WriteOutcome::kNoFile, path + ": " + kFileAccessDenied},
  };
  for (const Case& c : cases) {
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (dry_run ? ", dry run" : ""));
      FakeDisk disk;
      disk.folders.insert("/ini");
      c.make(disk);
      const std::map<std::string, std::string> before = disk.files;
      GameFileResult result;
      std::string error;
      EXPECT_EQ(RemoveSf2(disk, path, dry_run, &result, &error),
                c.error.empty());
      EXPECT_EQ(error, c.error);
      if (c.error.empty()) {
        EXPECT_EQ(result.outcome, c.outcome);
      }
      EXPECT_EQ(disk.files, before);
      EXPECT_THAT(disk.written, IsEmpty());
      EXPECT_THAT(disk.removed, IsEmpty());
    }
  }
}

// Another program's edit between the read and the removal, or the rewrite,
// is never lost: the file is read again and what is left of it then is
// kept.
TEST(RemoveGameIniTest, AFileEditedMeanwhileIsReadAgain) {
  struct Case {
    const char* what;
    std::string old_file;
    std::string edit;  // appended once, right before the file would go
    std::string want;
  };
  const Case cases[] = {
      {"to be removed", kFresh, "cheat 1\r\n", "cheat 1\r\n"},
      {"to be rewritten", kFresh + "cheat 1\r\n", "mouse 1\r\n",
       "cheat 1\r\nmouse 1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.folders.insert("/ini");
    disk.files["/ini/sf2.ini"] = c.old_file;
    int looks = 0;
    const auto edit = [&](const std::string& path) {
      if (looks++ == 0) disk.files[path] += c.edit;
    };
    disk.before_remove = edit;
    disk.before_replace = edit;
    GameFileResult result;
    std::string error;
    ASSERT_TRUE(RemoveSf2(disk, "/ini/sf2.ini", false, &result, &error))
        << error;
    EXPECT_EQ(result.outcome, WriteOutcome::kTakenOut);
    EXPECT_EQ(disk.files["/ini/sf2.ini"], c.want);
    EXPECT_EQ(looks, 2);
    EXPECT_THAT(disk.removed, IsEmpty());
  }
}

TEST(RemoveGameIniTest, AFileThatKeepsChangingIsLeftToItsEditor) {
  FakeDisk disk;
  disk.folders.insert("/ini");
  disk.files["/ini/sf2.ini"] = kFresh;
  int looks = 0;
  disk.before_remove = [&](const std::string& path) {
    ++looks;
    disk.files[path] += "\r\n";  // blank lines: still nothing of the owner's
  };
  GameFileResult result;
  std::string error;
  ASSERT_TRUE(RemoveSf2(disk, "/ini/sf2.ini", false, &result, &error)) << error;
  EXPECT_EQ(result.outcome, WriteOutcome::kChanged);
  EXPECT_EQ(looks, kReadsOfAChangingFile);
  EXPECT_EQ(disk.files["/ini/sf2.ini"], kFresh + "\r\n\r\n\r\n");
}

TEST(RemoveGameIniTest, AFailedRemovalNamesTheFileAndKeepsIt) {
  FakeDisk disk;
  disk.folders.insert("/ini");
  disk.files["/ini/sf2.ini"] = kFresh;
  disk.failing_writes.insert("/ini/sf2.ini");
  GameFileResult result;
  std::string error;
  EXPECT_FALSE(RemoveSf2(disk, "/ini/sf2.ini", false, &result, &error));
  EXPECT_EQ(error, "/ini/sf2.ini: Disk full");
  EXPECT_EQ(disk.files["/ini/sf2.ini"], kFresh);
}

// A write and then --remove give back the owner's files as they were,
// wherever the write kept the owner's lines as they are (lines ended by
// CR LF that set none of the tool's keys), and take the tool's own away.
TEST(RemoveGameIniTest, AWriteIsTakenBackByItsRemoval) {
  const std::string kinds[] = {
      "",  // no file: the tool's own
      "cheat 1\r\n",
      "# mine\r\n\r\nctrlr pad\r\nlast line without an end",
      "\xFF\xFE" + Utf16Le("ctrlr abc\r\nvolume -10\r\n"),
      "\xEF\xBB\xBF# caf\xC3\xA9\r\n",
  };
  for (const KeySet keys : {KeySet::kClassic, KeySet::kCurrent}) {
    for (const bool dashes : {false, true}) {
      for (const std::string& owners : kinds) {
        SCOPED_TRACE(owners);
        FakeDisk disk;
        disk.folders.insert("/ini");
        if (!owners.empty()) disk.files["/ini/sf2.ini"] = owners;
        IniOptions options;
        options.keys = keys;
        options.add_dashes = dashes;
        options.d3d = true;
        GameFileResult result;
        std::string error;
        ASSERT_TRUE(UpdateGameIni(disk, "/ini/sf2.ini", "sf2",
                                  FormatGameIni("sf2", true, 640, 240, options),
                                  KeysWritten(keys, true, true), options, false,
                                  &result, &error))
            << error;
        ASSERT_NE(disk.files["/ini/sf2.ini"], owners);
        ASSERT_TRUE(RemoveSf2(disk, "/ini/sf2.ini", false, &result, &error))
            << error;
        if (owners.empty()) {
          EXPECT_EQ(result.outcome, WriteOutcome::kRemoved);
          EXPECT_EQ(disk.files.count("/ini/sf2.ini"), 0u);
        } else {
          EXPECT_EQ(result.outcome, WriteOutcome::kTakenOut);
          EXPECT_EQ(disk.files["/ini/sf2.ini"], owners);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv
