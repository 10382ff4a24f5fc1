// A game INI file brought up to date through the POSIX disk: written, left
// alone, read-only files and entries in the way never opened.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "generate/game_file.h"
#include "generate/ini_format.h"
#include "platform/disk.h"
#include "test_support.h"

namespace qv {
namespace {

using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Brings the file of game "abc" in `folder` up to date as the run would, and
// says what became of it.
bool UpdateAbc(Disk& disk, const std::string& folder, bool stretch,
               std::int32_t width, std::int32_t height,
               const IniOptions& options, WriteOutcome* outcome,
               std::string* error) {
  GameFileResult result;
  // The same `options` and `stretch` go to both FormatGameIni and KeysWritten, so the text and the
  // list of keys it is said to set agree. With different values the merge would work from keys the
  // text does not hold.
  const bool done =
      UpdateGameIni(disk, GameIniPath(folder, "abc"), "abc",
                    FormatGameIni("abc", stretch, width, height, options),
                    KeysWritten(options.keys, stretch, options.d3d), options,
                    /*dry_run=*/false, &result, error);
  *outcome = result.outcome;
  // The outcome has been copied out whether or not the update succeeded, so a caller looks at the
  // return value first.
  return done;
}

// Runs against the real disk in a temporary folder, so mode bits and directory entries are those
// of the system and not of a fake.
class PosixGameFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<Disk> disk_ = MakeRealDisk();
  TempDir dir_;
  std::string error_;
};

// Two runs over one folder: the first finds no file and creates it, the second finds one that is
// not the tool's and may not overwrite it.
TEST_F(PosixGameFileTest, GameIniWrittenAndLeftAlone) {
  WriteOutcome outcome{};
  ASSERT_TRUE(UpdateAbc(*disk_, dir_.path(), false, 320, 240, IniOptions{},
                        &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kWritten);
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")),
            "## abc ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");

  test::WriteFileBytes(dir_.Join("abc.ini"), "user's own\n");
  // Stretch, size, dashes and Direct3D all differ from the first run, so a write made by mistake
  // could not pass for the old content.
  const IniOptions keep{.overwrite = false, .add_dashes = true, .d3d = true};
  ASSERT_TRUE(
      UpdateAbc(*disk_, dir_.path(), true, 1, 2, keep, &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kLeftAlone);
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")), "user's own\n");
  // The folder's whole listing is compared, so a temporary file left beside abc.ini would fail the
  // test too.
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(PosixGameFileTest, GameIniOverReadOnlyFileIsLeftAlone) {
  test::WriteFileBytes(dir_.Join("abc.ini"), "kept\r\n");
  // On POSIX a rename needs write permission on the folder, not on the file it replaces. Mode 0444
  // alone would therefore not stop a replacement by rename; the read-only state has to be noticed
  // and respected.
  ASSERT_EQ(chmod(dir_.Join("abc.ini").c_str(), 0444), 0);
  WriteOutcome outcome{};
  // Leaving a read-only file alone counts as success: the call returns true and only the outcome
  // tells.
  EXPECT_TRUE(UpdateAbc(*disk_, dir_.path(), false, 320, 240, IniOptions{},
                        &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kReadOnly);
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")), "kept\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

// A read-only file keeps the tool's lines too: --remove leaves it alone.
TEST_F(PosixGameFileTest, RemoveLeavesAReadOnlyFileAlone) {
  const std::string tools =
      "## abc ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n";
  // Without the read-only mode the two contents would take different paths: the tool's block alone
  // would have the file removed, while the block with "cheat 1" would have it rewritten with that
  // line kept. The mode must stop both.
  for (const std::string& old : {tools, tools + "cheat 1\r\n"}) {
    test::WriteFileBytes(dir_.Join("abc.ini"), old);
    ASSERT_EQ(chmod(dir_.Join("abc.ini").c_str(), 0444), 0);
    WriteOutcome outcome{};
    EXPECT_TRUE(UpdateAbc(*disk_, dir_.path(), false, 320, 240,
                          IniOptions{.remove = true}, &outcome, &error_))
        << error_;
    EXPECT_EQ(outcome, WriteOutcome::kReadOnly);
    EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")), old);
    EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
    // The next round writes the same path again, which an ordinary user cannot do while the mode
    // is 0444.
    ASSERT_EQ(chmod(dir_.Join("abc.ini").c_str(), 0644), 0);
  }
}

// Entries other than files that go by a game's file name.
enum class InTheWay {
  kFolder,
  kFifo,
  kLinkToNothing,
  kLinkToFolder,
  kLinkToReadOnlyFile,
};

// One row of the table: the entry to set up, the options to run with and the result to expect.
// When `error` is not empty the update must fail, and `outcome` is then not compared.
struct InTheWayCase {
  const char* what;
  InTheWay entry;
  bool overwrite;
  WriteOutcome outcome;  // when the write does not fail
  const char* error;     // part of the error when it fails, else ""
  bool remove = false;   // the tool's lines are taken out instead
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const InTheWayCase& c, std::ostream* os) { *os << c.what; }

class EntryInTheWayTest : public ::testing::TestWithParam<InTheWayCase> {};

// Sets up the row's entry at abc.ini, notes its type, runs one update, then checks the result, the
// entry itself, leftovers in the folder and the link's target.
TEST_P(EntryInTheWayTest, IsLeftAloneOrReportedNeverOpened) {
  namespace fs = std::filesystem;
  const InTheWayCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.Join("abc.ini");
  switch (c.entry) {
    case InTheWay::kFolder:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      break;
    case InTheWay::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case InTheWay::kLinkToNothing:
      // Nothing is ever created at "nowhere", so the link dangles. A check that follows links
      // would take the path for free.
      ASSERT_EQ(symlink(dir.Join("nowhere").c_str(), path.c_str()), 0);
      break;
    case InTheWay::kLinkToFolder:
      ASSERT_EQ(mkdir(dir.Join("folder").c_str(), 0755), 0);
      ASSERT_EQ(symlink(dir.Join("folder").c_str(), path.c_str()), 0);
      break;
    case InTheWay::kLinkToReadOnlyFile:
      test::WriteFileBytes(dir.Join("target.ini"), "precious\r\n");
      ASSERT_EQ(chmod(dir.Join("target.ini").c_str(), 0444), 0);
      ASSERT_EQ(symlink(dir.Join("target.ini").c_str(), path.c_str()), 0);
      break;
  }
  // symlink_status looks at the entry itself. Following the link would give the target's type, or
  // not found for a dangling one, and a replaced link could go unnoticed.
  const fs::file_type before = fs::symlink_status(path).type();
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string error;
  WriteOutcome outcome{};
  const bool fails = *c.error != '\0';
  // A FIFO that were opened would block here.
  EXPECT_EQ(UpdateAbc(*disk, dir.path(), false, 320, 240,
                      IniOptions{.overwrite = c.overwrite, .remove = c.remove},
                      &outcome, &error),
            !fails);
  if (fails) {
    EXPECT_THAT(error, HasSubstr(path + ": " + c.error));
  } else {
    EXPECT_EQ(outcome, c.outcome);
  }
  // `!fails` is needed because rows such as FolderReported carry kWritten as an unused outcome,
  // yet their entry must stay in place.
  if (!fails && c.outcome == WriteOutcome::kWritten) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(test::ReadFileBytes(path),
              "## abc ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
  } else {
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
  for (const std::string& name : dir.Names()) {
    // rfind with position 0 can match only at the start of the name, so it returns 0 for a name
    // that begins with ".qv-" and npos for others.
    EXPECT_NE(name.rfind(".qv-", 0), 0u) << "left behind: " << name;
  }
  // What a link pointed to stays as it was.
  if (c.entry == InTheWay::kLinkToFolder) {
    EXPECT_TRUE(fs::is_directory(dir.Join("folder")));
    // A file written through the link would have ended up in here.
    EXPECT_TRUE(fs::is_empty(dir.Join("folder")));
  }
  if (c.entry == InTheWay::kLinkToReadOnlyFile) {
    EXPECT_EQ(test::ReadFileBytes(dir.Join("target.ini")), "precious\r\n");
  }
}

// Each of the five entries appears three times: with overwrite off, with overwrite on, and with
// remove. Overwrite off leaves all of them alone; the other two fail on a folder or FIFO, and
// differ on links, which a write replaces and a removal keeps.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryInTheWayTest,
    ::testing::Values(
        InTheWayCase{"FolderKept", InTheWay::kFolder, false,
                     WriteOutcome::kLeftAlone, ""},
        InTheWayCase{"FifoKept", InTheWay::kFifo, false,
                     WriteOutcome::kLeftAlone, ""},
        InTheWayCase{"LinkToNothingKept", InTheWay::kLinkToNothing, false,
                     WriteOutcome::kLeftAlone, ""},
        InTheWayCase{"LinkToFolderKept", InTheWay::kLinkToFolder, false,
                     WriteOutcome::kLeftAlone, ""},
        InTheWayCase{"FolderReported", InTheWay::kFolder, true,
                     WriteOutcome::kWritten, kIsAFolder},
        InTheWayCase{"FifoReported", InTheWay::kFifo, true,
                     WriteOutcome::kWritten, kNotAFile},
        InTheWayCase{"LinkToReadOnlyFileKept", InTheWay::kLinkToReadOnlyFile,
                     false, WriteOutcome::kLeftAlone, ""},
        // A link is replaced by a file of its own, never followed: neither
        // its being read nor its write go through it.
        InTheWayCase{"LinkToFolderReplaced", InTheWay::kLinkToFolder, true,
                     WriteOutcome::kWritten, ""},
        InTheWayCase{"LinkToReadOnlyFileReplaced",
                     InTheWay::kLinkToReadOnlyFile, true,
                     WriteOutcome::kWritten, ""},
        InTheWayCase{"LinkToNothingReplaced", InTheWay::kLinkToNothing, true,
                     WriteOutcome::kWritten, ""},
        // Taking the tool's lines out: what a write refuses is refused, and
        // a link, which the tool never makes, is left alone.
        InTheWayCase{"FolderReportedByRemove", InTheWay::kFolder, true,
                     WriteOutcome::kNoFile, kIsAFolder, true},
        InTheWayCase{"FifoReportedByRemove", InTheWay::kFifo, true,
                     WriteOutcome::kNoFile, kNotAFile, true},
        InTheWayCase{"LinkToNothingKeptByRemove", InTheWay::kLinkToNothing,
                     true, WriteOutcome::kLink, "", true},
        InTheWayCase{"LinkToFolderKeptByRemove", InTheWay::kLinkToFolder, true,
                     WriteOutcome::kLink, "", true},
        InTheWayCase{"LinkToReadOnlyFileKeptByRemove",
                     InTheWay::kLinkToReadOnlyFile, true, WriteOutcome::kLink,
                     "", true}),
    [](const ::testing::TestParamInfo<InTheWayCase>& info) {
      // GoogleTest needs these names unique and made of letters and digits, so `what` can hold no
      // spaces or dashes.
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace qv
