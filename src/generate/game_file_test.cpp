#include "generate/game_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test::FakeDisk;

using namespace std::string_literals;

// sf2 as this run writes it: the current keys, not stretched.
const std::string kFresh =
    "## sf2 ##\r\n\r\nswitchres 1\r\nunevenstretch 0\r\nresolution 384x224\r\n";
// The keys those lines set.
const GameKeys kFreshKeys = KeysWritten(KeySet::kCurrent, false, false);

struct MergeCase {
  const char* name;
  std::string old_file;
  std::string want;  // the file after the run
  bool owners_lines;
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
     kFresh + "\r\n# tuned by hand\r\nvideo bgfx\r\nbgfx_screen_chains crt-geom\r\n"
              "ctrlr arcadestick   # the cabinet's\r\ncheat 1\r\n",
     true},
    {"OwnerSetsResolutionItself",
     "resolution 320x240\nctrlr pad\n", kFresh + "ctrlr pad\r\n", true},
    {"OwnersKeysWithDashesAndBlanks",
     "-resolution 1x1\r\n  switchres 0\r\n\t-unevenstretch 1\r\n-ctrlr pad\r\n",
     kFresh + "-ctrlr pad\r\n", true},
    {"OtherNamesTheEmulatorReadsAsTheToolsKeys",
     "r 640x480\r\nues 1\r\n-r0 320x240\r\nresolution3 1x1\r\ncheat 1\r\n",
     kFresh + "cheat 1\r\n", true},
    // The emulator compares names with their case: it ignores these lines,
    // so they cannot undo the tool's and stay the owner's.
    {"NamesInAnotherCaseAreTheOwners",
     "Resolution 800x600\r\nSWITCHRES 0\r\nR 1x1\r\nUES 1\r\n",
     kFresh + "Resolution 800x600\r\nSWITCHRES 0\r\nR 1x1\r\nUES 1\r\n",
     true},
    // Names of keys the file does not set now, or that the emulator does
    // not read as a key of the tool's.
    {"OtherKeysNamedAlikeAreTheOwners",
     "flt 1\r\nglfilter 1\r\nr4 1x1\r\nresolution4 1x1\r\nrr 1\r\n",
     kFresh + "flt 1\r\nglfilter 1\r\nr4 1x1\r\nresolution4 1x1\r\nrr 1\r\n",
     true},
    {"KeyWithoutValueAndCommentedKeyAreTheOwners",
     "resolution\r\n# resolution 320x240\r\n",
     kFresh + "resolution\r\n# resolution 320x240\r\n", true},
    {"LineEndsOnlyCr",
     "## sf2 ##\r\rhwstretch 0\rresolution 384x224\rcheat 1\rmouse 1\r",
     kFresh + "cheat 1\r\nmouse 1\r\n", true},
    {"NulBytesAndNoLineEndAtTheEnd",
     "cheat 1\r\nbytes\0here\r\nlast line"s,
     kFresh + "cheat 1\r\nbytes\0here\r\nlast line\r\n"s, true},
    {"LongLineKeptWhole", "# " + std::string(100000, 'x') + "\n",
     kFresh + "# " + std::string(100000, 'x') + "\r\n", true},
    {"OtherEncodingKeepsItsBytes", "# caf\xE9 \xFF\xFE\r\n",
     kFresh + "# caf\xE9 \xFF\xFE\r\n", true},
    {"ByteOrderMarkDropped", "\xEF\xBB\xBF" "cheat 1\r\n", kFresh + "cheat 1\r\n",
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
    {"OnlyBlankLinesLeft", "## sf2 ##\r\n\r\nhwstretch 0\r\n\r\n  \r\n",
     kFresh, false},
};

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
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", kFresh, kFreshKeys, IniOptions{},
                            /*dry_run=*/false, &result_, &error_))
      << error_;
  EXPECT_EQ(disk_.files["/ini/sf2.ini"], c.want);
  EXPECT_EQ(result_.owners_lines, c.owners_lines);
  EXPECT_EQ(result_.outcome, c.old_file == c.want ? WriteOutcome::kUpToDate
                                                  : WriteOutcome::kWritten);
  EXPECT_EQ(disk_.written.size(), c.old_file == c.want ? 0u : 1u);

  // A second run finds the file up to date and writes nothing.
  disk_.written.clear();
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", kFresh, kFreshKeys, IniOptions{},
                            /*dry_run=*/false, &result_, &error_))
      << error_;
  EXPECT_EQ(result_.outcome, WriteOutcome::kUpToDate);
  EXPECT_EQ(result_.owners_lines, c.owners_lines);
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_P(MergeTest, ReplaceWholeDropsTheOwnersLines) {
  const MergeCase& c = GetParam();
  disk_.files["/ini/sf2.ini"] = c.old_file;
  IniOptions options;
  options.replace_whole = true;
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", kFresh, kFreshKeys, options,
                            /*dry_run=*/false, &result_, &error_))
      << error_;
  EXPECT_EQ(disk_.files["/ini/sf2.ini"], kFresh);
  EXPECT_FALSE(result_.owners_lines);
}

TEST_P(MergeTest, DryRunSaysWhatWouldBeDoneAndWritesNothing) {
  const MergeCase& c = GetParam();
  disk_.files["/ini/sf2.ini"] = c.old_file;
  ASSERT_TRUE(UpdateGameIni(disk_, "/ini/sf2.ini", "sf2", kFresh, kFreshKeys, IniOptions{},
                            /*dry_run=*/true, &result_, &error_))
      << error_;
  EXPECT_THAT(disk_.written, IsEmpty());
  EXPECT_EQ(disk_.files["/ini/sf2.ini"], c.old_file);
  EXPECT_EQ(result_.owners_lines, c.owners_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeTest, ::testing::ValuesIn(kMergeCases),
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
      ASSERT_TRUE(UpdateGameIni(disk_, kPath, "sf2", kFresh, kFreshKeys, options,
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
    EXPECT_FALSE(UpdateGameIni(disk_, kPath, "sf2", kFresh, kFreshKeys, IniOptions{},
                               dry_run, &result_, &error_));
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
    const bool wrote = UpdateGameIni(
        disk_, GameIniPath("/emu/ini", name), name,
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
  EXPECT_THAT(disk_.files, ElementsAre(::testing::Pair("/emu/ini/abc.ini", expected_)));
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
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], expected_ + "old\r\n");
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

}  // namespace
}  // namespace qv
