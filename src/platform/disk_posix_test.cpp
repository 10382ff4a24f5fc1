#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "failing_syscalls.h"
#include "platform/disk.h"
#include "test_support.h"

namespace qv {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A real disk operation that can fail; it returns "ok" or the disk's error.
struct FailureCase {
  std::string what;
  std::vector<long> failing;  // system calls made to fail with EIO
  std::function<std::string(Disk&, const test::TempDir&)> operation;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

std::string Outcome(bool succeeded, const std::string& error) {
  return succeeded ? "ok" : "failed: " + error;
}

class PosixDiskFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PosixDiskFailureTest, ReportsTheSystemsOwnError) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Join("listing.txt"), "game (\n");
  const FailureCase& c = GetParam();
  const test::ChildResult child =
      test::RunWithFailingCalls(c.failing, EIO, [&] {
        std::unique_ptr<Disk> disk = MakeRealDisk();
        return c.operation(*disk, dir);
      });
  if (!child.supported)
    GTEST_SKIP() << "system calls cannot be made to fail here";
  ASSERT_TRUE(child.ended_normally);
  EXPECT_EQ(child.output, "failed: " + std::string(std::strerror(EIO)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PosixDiskFailureTest,
    ::testing::Values(
        FailureCase{
            "open for reading, the file's status unknown", test::StatCalls(),
            [](Disk& disk, const test::TempDir& dir) {
              std::string error;
              const bool opened = disk.OpenForReading(dir.Join("listing.txt"),
                                                      &error) != nullptr;
              return Outcome(opened, error);
            }},
        FailureCase{
            "flush after writing", test::FlushCalls(),
            [](Disk& disk, const test::TempDir& dir) {
              std::string error;
              if (!disk.WriteFileAtomically(dir.Join("a.ini"), "a", &error)) {
                return "write failed: " + error;
              }
              return Outcome(disk.FlushFolder(dir.path(), &error), error);
            }},
        FailureCase{
            "flush of a folder written into by no one", test::FlushCalls(),
            [](Disk& disk, const test::TempDir& dir) {
              std::string error;
              return Outcome(disk.FlushFolder(dir.path(), &error), error);
            }}));

// What ReadExistingFile finds, for each kind of entry: only a regular file
// is read, and nothing is followed or waited on.
struct ExistingCase {
  const char* what;
  std::function<void(const test::TempDir&, const std::string&)> make;
  std::size_t max_bytes;
  ExistingFile want;
  std::string bytes;  // with kFile
};

void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.what; }

class ReadExistingFileTest : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(ReadExistingFileTest, ReadsOnlyARegularFile) {
  const ExistingCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.Join("abc.ini");
  c.make(dir, path);
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string bytes = "untouched";
  std::string error;
  // A FIFO that were opened would block here.
  EXPECT_EQ(disk->ReadExistingFile(path, c.max_bytes, &bytes, &error), c.want)
      << error;
  EXPECT_EQ(bytes, c.want == ExistingFile::kFile ? c.bytes : "untouched");
}

const std::string kOddBytes = "a\0b\rc\r\n\xff no end"s;

INSTANTIATE_TEST_SUITE_P(
    Table, ReadExistingFileTest,
    ::testing::Values(
        ExistingCase{"Bytes",
                     [](const test::TempDir&, const std::string& p) {
                       test::WriteFileBytes(p, kOddBytes);
                     },
                     100, ExistingFile::kFile, kOddBytes},
        ExistingCase{"AtTheLimit",
                     [](const test::TempDir&, const std::string& p) {
                       test::WriteFileBytes(p, std::string(4096, 'x'));
                     },
                     4096, ExistingFile::kFile, std::string(4096, 'x')},
        ExistingCase{"OverTheLimit",
                     [](const test::TempDir&, const std::string& p) {
                       test::WriteFileBytes(p, std::string(4097, 'x'));
                     },
                     4096, ExistingFile::kTooLarge, ""},
        ExistingCase{"Empty",
                     [](const test::TempDir&, const std::string& p) {
                       test::WriteFileBytes(p, "");
                     },
                     100, ExistingFile::kFile, ""},
        ExistingCase{"Nothing", [](const test::TempDir&, const std::string&) {},
                     100, ExistingFile::kNone, ""},
        ExistingCase{"Folder",
                     [](const test::TempDir&, const std::string& p) {
                       ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
                     },
                     100, ExistingFile::kFolder, ""},
        ExistingCase{"Fifo",
                     [](const test::TempDir&, const std::string& p) {
                       ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
                     },
                     100, ExistingFile::kNotAFile, ""},
        ExistingCase{"LinkToAFile",
                     [](const test::TempDir& d, const std::string& p) {
                       test::WriteFileBytes(d.Join("target"), "target\n");
                       ASSERT_EQ(symlink(d.Join("target").c_str(), p.c_str()),
                                 0);
                     },
                     100, ExistingFile::kLink, ""},
        ExistingCase{"LinkToAFifo",
                     [](const test::TempDir& d, const std::string& p) {
                       ASSERT_EQ(mkfifo(d.Join("fifo").c_str(), 0600), 0);
                       ASSERT_EQ(symlink(d.Join("fifo").c_str(), p.c_str()), 0);
                     },
                     100, ExistingFile::kLink, ""},
        ExistingCase{"LinkToNothing",
                     [](const test::TempDir& d, const std::string& p) {
                       ASSERT_EQ(symlink(d.Join("nowhere").c_str(), p.c_str()),
                                 0);
                     },
                     100, ExistingFile::kLink, ""},
        // Not read: the disk would not replace it.
        ExistingCase{"ReadOnly",
                     [](const test::TempDir&, const std::string& p) {
                       test::WriteFileBytes(p, "mine\n");
                       ASSERT_EQ(chmod(p.c_str(), 0444), 0);
                     },
                     100, ExistingFile::kReadOnly, ""}),
    [](const ::testing::TestParamInfo<ExistingCase>& info) {
      return std::string(info.param.what);
    });

TEST(PosixDiskFlushTest, FlushPutsTheWrittenFilesOnDisk) {
  test::TempDir dir;
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string error;
  ASSERT_TRUE(disk->WriteFileAtomically(dir.Join("a.ini"), "a\r\n", &error))
      << error;
  EXPECT_TRUE(disk->FlushFolder(dir.path(), &error)) << error;
  EXPECT_EQ(test::ReadFileBytes(dir.Join("a.ini")), "a\r\n");
  // A second flush of the same folder is as good as the first.
  EXPECT_TRUE(disk->FlushFolder(dir.path(), &error)) << error;
}

// The descriptors of this process that lead into `folder`, replaced files
// among them ("... (deleted)").
std::vector<std::string> DescriptorsInto(const std::string& folder) {
  std::vector<std::string> found;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return found;
  while (const dirent* entry = readdir(fds)) {
    char target[4096];
    const std::string link = "/proc/self/fd/"s + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string to(target, static_cast<std::size_t>(n));
    if (to.rfind(folder + "/", 0) == 0) found.push_back(to);
  }
  closedir(fds);
  return found;
}

// Replaced files are held open until they can be freed off the writing
// path; none is still held once the folder is flushed, or once the disk
// is gone.
TEST(PosixDiskFlushTest, ReplacedFilesAreReleased) {
  for (const bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flushed" : "disk destroyed unflushed");
    test::TempDir dir;
    std::unique_ptr<Disk> disk = MakeRealDisk();
    std::string error;
    // More replacements than the disk holds open at once.
    for (int i = 0; i < 600; ++i) {
      const std::string path = dir.Join("f" + std::to_string(i % 3) + ".ini");
      ASSERT_TRUE(disk->WriteFileAtomically(path, std::to_string(i), &error))
          << error;
    }
    if (flush) {
      ASSERT_TRUE(disk->FlushFolder(dir.path(), &error)) << error;
      EXPECT_EQ(DescriptorsInto(dir.path()), std::vector<std::string>{});
    }
    disk.reset();
    EXPECT_EQ(DescriptorsInto(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(test::ReadFileBytes(dir.Join("f2.ini")), "599");
  }
}

// Puts what was written into `folder` on the disk.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(syncfs(fd), 0) << std::strerror(errno);
  close(fd);
}

// Every file changes, and each replaced file waits to be freed off the
// writing path (the old files are on the disk, so that freeing them takes
// the disk's time): under a low limit on open files the writing still
// finds room for its own files, however many files change.
TEST(PosixDiskOpenFilesTest, FilesThatAllChangeStayWithinALowLimit) {
  constexpr int kFiles = 300;
  for (const std::uint64_t limit : {64, 128}) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " open files");
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
      paths.push_back(dir.Join("g" + std::to_string(i) + ".ini"));
      test::WriteFileBytes(paths.back(), "old " + std::to_string(i) + "\r\n");
    }
    SyncFolder(dir.path());
    const test::ChildResult child = test::RunWithOpenFilesLimit(limit, [&] {
      std::unique_ptr<Disk> disk = MakeRealDisk();
      std::vector<std::string> contents;
      for (int i = 0; i < kFiles; ++i) {
        contents.push_back("new " + std::to_string(i) + "\r\n");
      }
      std::vector<FileWrite> files;
      for (int i = 0; i < kFiles; ++i) files.push_back({paths[i], contents[i]});
      const GroupWritten written = disk->WriteFilesAtomically(files);
      if (written.failed) return written.error;
      std::string error;
      if (!disk->FlushFolder(dir.path(), &error)) return error;
      return "ok"s;
    });
    if (!child.supported) GTEST_SKIP() << "the limit cannot be lowered here";
    ASSERT_TRUE(child.ended_normally);
    EXPECT_EQ(child.output, "ok");
    EXPECT_EQ(test::ReadFileBytes(paths.back()),
              "new " + std::to_string(kFiles - 1) + "\r\n");
  }
}

// A write that meets the limit on open files says that the limit was
// reached, and what it is, not that something is wrong with the file; the
// old file stays as it was.
TEST(PosixDiskOpenFilesTest, TheLimitReachedIsNamedAsSuch) {
  constexpr std::uint64_t kLimit = 32;
  for (const bool folder_written_into : {false, true}) {
    SCOPED_TRACE(folder_written_into ? "into a folder already written into"
                                     : "the folder's first file");
    test::TempDir dir;
    const std::string path = dir.Join("a.ini");
    test::WriteFileBytes(path, "old\r\n");
    const std::string other = dir.Join("other");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    const test::ChildResult child = test::RunWithOpenFilesLimit(kLimit, [&] {
      std::unique_ptr<Disk> disk = MakeRealDisk();
      // A first file, into the same folder or another, while descriptors
      // are still to be had (a sanitizer's own checks need some too).
      const std::string first =
          (folder_written_into ? dir.path() : other) + "/b.ini";
      const GroupWritten before =
          disk->WriteFilesAtomically({{first, "b\r\n"}});
      if (before.failed) return "first write failed: " + before.error;
      // Every descriptor the process may have is taken.
      std::vector<int> taken;
      for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = dup(fd)) {
        taken.push_back(fd);
      }
      const GroupWritten written =
          disk->WriteFilesAtomically({{path, "new\r\n"}});
      for (const int fd : taken) close(fd);
      return written.failed ? written.error : "written"s;
    });
    if (!child.supported) GTEST_SKIP() << "the limit cannot be lowered here";
    ASSERT_TRUE(child.ended_normally);
    EXPECT_EQ(child.output, path + ": too many open files; the limit is " +
                                std::to_string(kLimit));
    EXPECT_EQ(test::ReadFileBytes(path), "old\r\n");
    for (const std::string& name : dir.Names()) {
      EXPECT_NE(name.rfind(".qv-", 0), 0u) << "left behind: " << name;
    }
  }
}

TEST(PosixDiskFlushTest, FlushOfAFolderThatIsGoneFails) {
  test::TempDir dir;
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string error;
  EXPECT_FALSE(disk->FlushFolder(dir.Join("gone"), &error));
  EXPECT_EQ(error, kFileNotFound);
}

// The files written through the disk: the bytes, what is left behind,
// read-only files and entries in the way, owner and mode kept.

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
  test::TempDir dir_;
  std::string error_;
};

TEST_F(PosixDiskTest, WritesTheBytesAndLeavesNoTemporaryFile) {
  const std::string path = dir_.Join("abc.ini");
  const std::string bytes =
      "## abc ##\r\n\r\nhwstretch 0\r\nresolution 1x2\r\n";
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
  EXPECT_FALSE(
      disk_->WriteFileAtomically(dir_.Join("gone/abc.ini"), "x", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_THAT(dir_.Names(), IsEmpty());
}

TEST_F(PosixDiskTest, FolderInTheWayFailsAndLeavesNoTemporaryFile) {
  ASSERT_EQ(mkdir(dir_.Join("abc.ini").c_str(), 0755), 0);
  EXPECT_FALSE(disk_->WriteFileAtomically(dir_.Join("abc.ini"), "x", &error_));
  EXPECT_FALSE(error_.empty());
  EXPECT_THAT(dir_.Names(), ElementsAre("abc.ini"));
}

// A file the tool keeps for itself, with a FIFO or a link in its place: it
// is not opened or followed, and is replaced by a file of the tool's own.
TEST_F(PosixDiskTest, AnOwnFilesPlaceIsTakenFromAFifoOrALink) {
  const std::string path = dir_.Join("listing-1.bin");
  const std::string target = dir_.Join("target");
  test::WriteFileBytes(target, "the link's target\n");
  const std::vector<std::function<void()>> makers = {
      [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
      [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); },
  };
  const ExistingFile found[] = {ExistingFile::kNotAFile, ExistingFile::kLink};
  for (std::size_t i = 0; i < makers.size(); ++i) {
    SCOPED_TRACE(i);
    unlink(path.c_str());
    makers[i]();
    std::string bytes;
    // A FIFO that were opened would block here.
    EXPECT_EQ(disk_->ReadOwnFile(path, 100, &bytes, &error_), found[i]);
    ASSERT_TRUE(disk_->WriteOwnFile(path, "saved\n", &error_)) << error_;
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(test::ReadFileBytes(path), "saved\n");
    EXPECT_EQ(test::ReadFileBytes(target), "the link's target\n");
    EXPECT_THAT(dir_.Names(), ElementsAre("listing-1.bin", "target"));
  }
}

// On a file system mounted read-only, a file the tool keeps for itself is
// read all the same, and a write says what the system says; a game INI
// file there stays read-only.
TEST_F(PosixDiskTest, AnOwnFileOnAReadOnlyMountIsReadAndNotWritten) {
  const std::string mount_point = dir_.Join("ro");
  ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::string path = mount_point + "/listing-1.bin";
  test::WriteFileBytes(path, "saved before\n");
  const bool read_only = mount(nullptr, mount_point.c_str(), nullptr,
                               MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  std::string bytes;
  std::string written_error;
  std::string ini_error;
  ExistingFile own = ExistingFile::kNone;
  ExistingFile ini = ExistingFile::kNone;
  bool written = true;
  if (read_only) {
    own = disk_->ReadOwnFile(path, 100, &bytes, &error_);
    ini = disk_->ReadExistingFile(path, 100, &bytes, &ini_error);
    written = disk_->WriteOwnFile(path, "saved now\n", &written_error);
  }
  umount2(mount_point.c_str(), MNT_DETACH);
  ASSERT_TRUE(read_only) << "cannot remount the tmpfs read-only";
  EXPECT_EQ(own, ExistingFile::kFile) << error_;
  EXPECT_EQ(bytes, "saved before\n");
  EXPECT_EQ(ini, ExistingFile::kReadOnly);
  EXPECT_FALSE(written);
  EXPECT_EQ(written_error, std::strerror(EROFS));
}

// A replaced file keeps its permission bits whatever the process's umask,
// and its owner and group where the process may set them.
TEST_F(PosixDiskTest, ReplacedFileKeepsItsModeOwnerAndGroup) {
  struct Case {
    mode_t mode;
    bool other_owner;  // only root may hand a file to another user
  };
  const Case cases[] = {
      {0600, false}, {0640, false}, {0666, false}, {0600, true}};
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
