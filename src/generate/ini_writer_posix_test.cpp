// The game INI file written through the real disk: the bytes, what is left
// behind, read-only files and entries in the way, owner and mode kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "generate/ini_writer.h"
#include "platform/disk.h"
#include "test_support.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test::TempDir;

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

class PosixDiskTest : public ::testing::Test {
 protected:
  std::unique_ptr<Disk> disk_ = MakeRealDisk();
  TempDir dir_;
  std::string error_;
};

TEST_F(PosixDiskTest, WritesTheBytesAndLeavesNoTemporaryFile) {
  const std::string path = dir_.Join("abc.ini");
  const std::string bytes = "## abc ##\r\n\r\nhwstretch 0\r\nresolution 1x2\r\n";
  ASSERT_TRUE(disk_->WriteFileAtomically(path, bytes, &error_)) << error_;
  EXPECT_EQ(test::ReadFileBytes(path), bytes);
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(PosixDiskTest, ReplacesAnExistingFileWhole) {
  const std::string path = dir_.Join("abc.ini");
  test::WriteFileBytes(path, std::string(5000, 'o'));
  ASSERT_TRUE(disk_->WriteFileAtomically(path, "new\r\n", &error_)) << error_;
  EXPECT_EQ(test::ReadFileBytes(path), "new\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(PosixDiskTest, FailedWriteKeepsTheOldFileAndNoTemporaryFile) {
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

TEST_F(PosixDiskTest, ReadOnlyFileIsNotReplaced) {
  const std::string path = dir_.Join("abc.ini");
  test::WriteFileBytes(path, "kept\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(disk_->WriteFileAtomically(path, "new\r\n", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_EQ(test::ReadFileBytes(path), "kept\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(PosixDiskTest, MissingFolderFails) {
  EXPECT_FALSE(disk_->WriteFileAtomically(dir_.Join("gone/abc.ini"), "x", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_THAT(dir_.Names(), IsEmpty());
}

TEST_F(PosixDiskTest, FolderInTheWayFailsAndLeavesNoTemporaryFile) {
  ASSERT_EQ(mkdir(dir_.Join("abc.ini").c_str(), 0755), 0);
  EXPECT_FALSE(disk_->WriteFileAtomically(dir_.Join("abc.ini"), "x", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(PosixDiskTest, GameIniWrittenAndLeftAlone) {
  WriteOutcome outcome{};
  ASSERT_TRUE(WriteGameIni(*disk_, dir_.path(), "abc", false, 320, 240,
                           IniOptions{}, &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kWritten);
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")),
            "## abc ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");

  test::WriteFileBytes(dir_.Join("abc.ini"), "user's own\n");
  const IniOptions keep{.overwrite = false, .add_dashes = true, .d3d = true};
  ASSERT_TRUE(WriteGameIni(*disk_, dir_.path(), "abc", true, 1, 2, keep,
                           &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kLeftAlone);
  EXPECT_EQ(test::ReadFileBytes(dir_.Join("abc.ini")), "user's own\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

TEST_F(PosixDiskTest, GameIniOverReadOnlyFileIsLeftAlone) {
  test::WriteFileBytes(dir_.Join("abc.ini"), "kept\r\n");
  ASSERT_EQ(chmod(dir_.Join("abc.ini").c_str(), 0444), 0);
  WriteOutcome outcome{};
  EXPECT_TRUE(WriteGameIni(*disk_, dir_.path(), "abc", false, 320, 240,
                           IniOptions{}, &outcome, &error_))
      << error_;
  EXPECT_EQ(outcome, WriteOutcome::kReadOnly);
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
                         IniOptions{.overwrite = c.overwrite}, &outcome, &error),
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
TEST_F(PosixDiskTest, ReplacedFileKeepsItsModeOwnerAndGroup) {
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
