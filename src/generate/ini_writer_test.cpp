#include "generate/ini_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/video_method.h"
#include "test_support.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test::FakeDisk;
using test::TempDir;

IniOptions Ini(bool overwrite, bool dashes, bool d3d) {
  IniOptions options;
  options.overwrite = overwrite;
  options.add_dashes = dashes;
  options.d3d = d3d;
  return options;
}

struct FormatCase {
  std::string what;
  std::string name;
  bool stretch;
  int width;
  int height;
  bool dashes;
  bool d3d;
  std::string bytes;
  KeySet keys = KeySet::kClassic;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

class FormatGameIniTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatGameIniTest, WritesTheExactBytes) {
  const FormatCase& c = GetParam();
  IniOptions options = Ini(true, c.dashes, c.d3d);
  options.keys = c.keys;
  EXPECT_EQ(FormatGameIni(c.name, c.stretch, c.width, c.height, options),
            c.bytes)
      << c.what;
}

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
                   false, "## pacman ##\r\n\r\nhwstretch 0\r\nresolution 256x224\r\n"},
        FormatCase{"Direct3D without stretch adds nothing", "pacman", false, 256,
                   224, false, true,
                   "## pacman ##\r\n\r\nhwstretch 0\r\nresolution 256x224\r\n"},
        FormatCase{"dashes on every key line, not on the first two", "sf2", false,
                   640, 480, true, false,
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
        FormatCase{"dashes with stretch only", "a", true, 1024, 768, true, false,
                   "## a ##\r\n\r\n-hwstretch 1\r\n-effect sharp\r\n"
                   "-resolution 1024x768\r\n"},
        FormatCase{"numbers in plain decimal", "a", false, 0, 1000000, false,
                   false, "## a ##\r\n\r\nhwstretch 0\r\nresolution 0x1000000\r\n"},
        FormatCase{"a negative number begins with a minus", "a", false, -5, 2,
                   false, false, "## a ##\r\n\r\nhwstretch 0\r\nresolution -5x2\r\n"},
        FormatCase{"the name is used unchanged", "a b.c", false, 1, 2, false,
                   false, "## a b.c ##\r\n\r\nhwstretch 0\r\nresolution 1x2\r\n"},
        FormatCase{"an empty name", "", false, 1, 2, false, false,
                   "##  ##\r\n\r\nhwstretch 0\r\nresolution 1x2\r\n"}));

constexpr KeySet kCurrent = KeySet::kCurrent;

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
                   "video " + std::string(AcceleratedVideoMethod()) + "\r\n"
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
                   "-filter 0\r\n-video " + std::string(AcceleratedVideoMethod()) +
                       "\r\n-resolution 384x288\r\n",
                   kCurrent}));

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
        OptionListCase{"an error message", "Error: unknown option: -showconfig\n",
                       std::nullopt},
        OptionListCase{"nothing", "", std::nullopt}));

TEST(LooksLikeTextTest, TellsTextFromBinary) {
  const std::pair<std::string, bool> cases[] = {
      {"switchres 0\r\n\tfilter 1\f\n", true},
      {"rompath \xc3\xa9mu\n", true},
      {std::string("switchres 0\n\0", 14), false},
      {"a\x01b", false},
      {"a\x7f", false},
      {"", true},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(LooksLikeText(bytes), text) << ::testing::PrintToString(bytes);
  }
}

TEST(KeySetNameTest, NamesRoundTripAndOthersAreRefused) {
  for (const KeySet keys : {KeySet::kClassic, KeySet::kCurrent}) {
    EXPECT_EQ(KeySetNamed(KeySetName(keys)), keys);
  }
  EXPECT_EQ(KeySetNamed("auto"), std::nullopt);
  EXPECT_EQ(KeySetNamed("Current"), std::nullopt);
}

struct NameCase {
  std::string name;
  bool safe;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "[";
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

INSTANTIATE_TEST_SUITE_P(
    Unsafe, SafeGameNameTest,
    ::testing::Values(NameCase{"", false}, NameCase{".", false},
                      NameCase{"..", false}, NameCase{"../evil", false},
                      NameCase{"a/b", false}, NameCase{"/", false},
                      NameCase{"a\\b", false}, NameCase{"c:", false},
                      NameCase{"a*", false}, NameCase{"a?", false},
                      NameCase{"\"a\"", false}, NameCase{"<a", false},
                      NameCase{"a>", false}, NameCase{"a|b", false},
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
                      NameCase{"lpt\xC2\xB3.a", false},
                      NameCase{"conin$", false}, NameCase{"CONOUT$", false},
                      NameCase{"ConIn$.txt", false},
                      NameCase{"conout$ .x", false}));

INSTANTIATE_TEST_SUITE_P(
    Safe, SafeGameNameTest,
    ::testing::Values(NameCase{"pacman", true}, NameCase{"1941j", true},
                      NameCase{"a", true}, NameCase{"x.y.z", true},
                      NameCase{".hidden", true}, NameCase{"a.b", true},
                      NameCase{"a b", true}, NameCase{"-dash", true},
                      NameCase{")", true}, NameCase{"a(b)", true},
                      NameCase{"\xC4\xD6", true},
                      NameCase{std::string(251, 'a'), true},
                      // Device names only match whole.
                      NameCase{"cons", true}, NameCase{"xcon", true},
                      NameCase{"con_", true}, NameCase{"com", true},
                      NameCase{"com0", true}, NameCase{"com10", true},
                      NameCase{"lpt", true}, NameCase{"nullify", true},
                      NameCase{"auxx.txt", true}, NameCase{"a.con", true},
                      NameCase{" con", true}, NameCase{"com\xC2\xB4", true},
                      NameCase{"conin", true}, NameCase{"conout$$", true},
                      NameCase{"conin$x", true}));

// -------------------------------------------------------- through a fake disk

class WriteGameIniFakeTest : public ::testing::Test {
 protected:
  WriteGameIniFakeTest() { disk_.folders.insert("/emu/ini"); }

  // False when the writer reports a failure; `outcome_` says what it did.
  bool Write(const std::string& name, const IniOptions& options) {
    error_.clear();
    const bool wrote = WriteGameIni(disk_, "/emu/ini", name, true, 320, 240,
                                    options, &outcome_, &error_);
    EXPECT_EQ(wrote, error_.empty()) << error_;
    return wrote;
  }

  FakeDisk disk_;
  WriteOutcome outcome_{};
  std::string error_;
  const std::string expected_ =
      "## abc ##\r\n\r\nhwstretch 1\r\neffect sharp\r\nresolution 320x240\r\n";
};

TEST_F(WriteGameIniFakeTest, WritesNameDotIniInTheFolder) {
  ASSERT_TRUE(Write("abc", Ini(true, false, false)));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  EXPECT_THAT(disk_.files, ElementsAre(::testing::Pair("/emu/ini/abc.ini", expected_)));
  EXPECT_THAT(disk_.written, ElementsAre("/emu/ini/abc.ini"));
}

TEST_F(WriteGameIniFakeTest, OverwriteOffLeavesAnExistingFileAlone) {
  disk_.files["/emu/ini/abc.ini"] = "mine, hands off\n";
  ASSERT_TRUE(Write("abc", Ini(false, false, false)));
  EXPECT_EQ(outcome_, WriteOutcome::kLeftAlone);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], "mine, hands off\n");
  EXPECT_THAT(disk_.written, IsEmpty());
}

TEST_F(WriteGameIniFakeTest, OverwriteOffStillWritesAMissingFile) {
  disk_.files["/emu/ini/other.ini"] = "x";
  ASSERT_TRUE(Write("abc", Ini(false, false, false)));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], expected_);
  EXPECT_EQ(disk_.files["/emu/ini/other.ini"], "x");
}

TEST_F(WriteGameIniFakeTest, OverwriteOnKeepsTheOwnersLinesAfterTheTools) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  ASSERT_TRUE(Write("abc", Ini(true, false, false)));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], expected_ + "old\r\n");
}

TEST_F(WriteGameIniFakeTest, ReplaceWholeReplacesTheFile) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  IniOptions options = Ini(true, false, false);
  options.replace_whole = true;
  ASSERT_TRUE(Write("abc", options));
  EXPECT_EQ(outcome_, WriteOutcome::kWritten);
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], expected_);
}

TEST_F(WriteGameIniFakeTest, FailedWriteNamesTheFileAndKeepsTheOld) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  disk_.failing_writes.insert("/emu/ini/abc.ini");
  EXPECT_FALSE(Write("abc", Ini(true, false, false)));
  EXPECT_THAT(error_, HasSubstr("/emu/ini/abc.ini"));
  EXPECT_THAT(error_, HasSubstr("Disk full"));
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], "old");
}

TEST_F(WriteGameIniFakeTest, ReadOnlyFileIsAFailure) {
  disk_.files["/emu/ini/abc.ini"] = "old";
  disk_.read_only.insert("/emu/ini/abc.ini");
  EXPECT_FALSE(Write("abc", Ini(true, false, false)));
  EXPECT_THAT(error_, HasSubstr("/emu/ini/abc.ini"));
  EXPECT_EQ(disk_.files["/emu/ini/abc.ini"], "old");
}

TEST_F(WriteGameIniFakeTest, VanishedFolderIsAFailure) {
  disk_.folders.clear();
  EXPECT_FALSE(Write("abc", Ini(true, false, false)));
  EXPECT_THAT(error_, HasSubstr("abc.ini"));
  EXPECT_THAT(disk_.files, IsEmpty());
}

// -------------------------------------------------------- through the real disk

// Lets writes beyond `bytes` fail with EFBIG instead of a signal, for the
// life of the object. Root is bound by this limit too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

class RealDiskTest : public ::testing::Test {
 protected:
  std::unique_ptr<Disk> disk_ = MakeRealDisk();
  TempDir dir_;
  std::string error_;
};

TEST_F(RealDiskTest, WritesTheBytesAndLeavesNoTemporaryFile) {
  const std::string path = dir_.Join("abc.ini");
  const std::string bytes = "## abc ##\r\n\r\nhwstretch 0\r\nresolution 1x2\r\n";
  ASSERT_TRUE(disk_->WriteFileAtomically(path, bytes, &error_)) << error_;
  EXPECT_EQ(test::ReadFileBytes(path), bytes);
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(RealDiskTest, ReplacesAnExistingFileWhole) {
  const std::string path = dir_.Join("abc.ini");
  test::WriteFileBytes(path, std::string(5000, 'o'));
  ASSERT_TRUE(disk_->WriteFileAtomically(path, "new\r\n", &error_)) << error_;
  EXPECT_EQ(test::ReadFileBytes(path), "new\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(RealDiskTest, FailedWriteKeepsTheOldFileAndNoTemporaryFile) {
  const std::string path = dir_.Join("abc.ini");
  test::WriteFileBytes(path, "old contents\r\n");
  const std::string big(64 * 1024, 'n');
  bool written = true;
  bool limited = false;
  {
    FileSizeLimit limit(1000);
    limited = limit.ok();
    written = disk_->WriteFileAtomically(path, big, &error_);
  }
  ASSERT_TRUE(limited);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error_.empty());
  EXPECT_EQ(test::ReadFileBytes(path), "old contents\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(RealDiskTest, ReadOnlyFileIsNotReplaced) {
  const std::string path = dir_.Join("abc.ini");
  test::WriteFileBytes(path, "kept\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(disk_->WriteFileAtomically(path, "new\r\n", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_EQ(test::ReadFileBytes(path), "kept\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(RealDiskTest, MissingFolderFails) {
  EXPECT_FALSE(disk_->WriteFileAtomically(dir_.Join("gone/abc.ini"), "x", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_THAT(dir_.Names(), IsEmpty());
}

TEST_F(RealDiskTest, FolderInTheWayFailsAndLeavesNoTemporaryFile) {
  ASSERT_EQ(mkdir(dir_.Join("abc.ini").c_str(), 0755), 0);
  EXPECT_FALSE(disk_->WriteFileAtomically(dir_.Join("abc.ini"), "x", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(RealDiskTest, GameIniWrittenAndLeftAlone) {
  WriteOutcome outcome{};
  ASSERT_TRUE(WriteGameIni(*disk_, dir_.path(), "abc", false, 320, 240,
                           Ini(true, false, false), &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kWritten);
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")),
            "## abc ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");

  test::WriteFileBytes(dir_.Join("abc.ini"), "user's own\n");
  ASSERT_TRUE(WriteGameIni(*disk_, dir_.path(), "abc", true, 1, 2,
                           Ini(false, true, true), &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kLeftAlone);
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")), "user's own\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(RealDiskTest, GameIniOverReadOnlyFileFails) {
  test::WriteFileBytes(dir_.Join("abc.ini"), "kept\r\n");
  ASSERT_EQ(chmod(dir_.Join("abc.ini").c_str(), 0444), 0);
  WriteOutcome outcome{};
  EXPECT_FALSE(WriteGameIni(*disk_, dir_.path(), "abc", false, 320, 240,
                            Ini(true, false, false), &outcome, &error_));
  EXPECT_THAT(error_, HasSubstr("abc.ini"));
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")), "kept\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

// Entries other than files that go by a game's file name.
enum class InTheWay {
  kFolder,
  kFifo,
  kLinkToNothing,
  kLinkToFolder,
  kLinkToReadOnlyFile,
};

struct InTheWayCase {
  const char* what;
  InTheWay entry;
  bool overwrite;
  WriteOutcome outcome;  // when the write does not fail
  const char* error;     // part of the error when it fails, else ""
};

void PrintTo(const InTheWayCase& c, std::ostream* os) { *os << c.what; }

class EntryInTheWayTest : public ::testing::TestWithParam<InTheWayCase> {};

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
  const fs::file_type before = fs::symlink_status(path).type();
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string error;
  WriteOutcome outcome{};
  const bool fails = *c.error != '\0';
  // A FIFO that were opened would block here.
  EXPECT_EQ(WriteGameIni(*disk, dir.path(), "abc", false, 320, 240,
                         Ini(c.overwrite, false, false), &outcome, &error),
            !fails);
  if (fails) {
    EXPECT_THAT(error, HasSubstr(path + ": " + c.error));
  } else {
    EXPECT_EQ(outcome, c.outcome);
  }
  if (!fails && c.outcome == WriteOutcome::kWritten) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(test::ReadFileBytes(path),
              "## abc ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
  } else {
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
  for (const std::string& name : dir.Names()) {
    EXPECT_NE(name.rfind(".qv-", 0), 0u) << "left behind: " << name;
  }
  // What a link pointed to stays as it was.
  if (c.entry == InTheWay::kLinkToFolder) {
    EXPECT_TRUE(fs::is_directory(dir.Join("folder")));
    EXPECT_TRUE(fs::is_empty(dir.Join("folder")));
  }
  if (c.entry == InTheWay::kLinkToReadOnlyFile) {
    EXPECT_EQ(test::ReadFileBytes(dir.Join("target.ini")), "precious\r\n");
  }
}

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
                     WriteOutcome::kWritten, ""}),
    [](const ::testing::TestParamInfo<InTheWayCase>& info) {
      return std::string(info.param.what);
    });

// A replaced file keeps its permission bits whatever the process's umask,
// and its owner and group where the process may set them.
TEST_F(RealDiskTest, ReplacedFileKeepsItsModeOwnerAndGroup) {
  struct Case {
    mode_t mode;
    bool other_owner;  // only root may hand a file to another user
  };
  const Case cases[] = {{0600, false}, {0640, false}, {0666, false},
                        {0600, true}};
  for (const Case& c : cases) {
    if (c.other_owner && geteuid() != 0) continue;
    const std::string path = dir_.Join("abc.ini");
    test::WriteFileBytes(path, "old\r\n");
    const uid_t owner = c.other_owner ? 4321 : getuid();
    const gid_t group = c.other_owner ? 4322 : getgid();
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ASSERT_TRUE(disk_->WriteFileAtomically(path, "new\r\n", &error_)) << error_;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(test::ReadFileBytes(path), "new\r\n");
  }
}

}  // namespace
}  // namespace qv
