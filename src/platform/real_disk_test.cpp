#include <gtest/gtest.h>

#include <cerrno>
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

class RealDiskFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RealDiskFailureTest, ReportsTheSystemsOwnError) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Join("listing.txt"), "game (\n");
  const FailureCase& c = GetParam();
  const test::ChildResult child = test::RunWithFailingCalls(
      c.failing, EIO, [&] {
        std::unique_ptr<Disk> disk = MakeRealDisk();
        return c.operation(*disk, dir);
      });
  if (!child.supported) GTEST_SKIP() << "system calls cannot be made to fail here";
  ASSERT_TRUE(child.ended_normally);
  EXPECT_EQ(child.output, "failed: " + std::string(std::strerror(EIO)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RealDiskFailureTest,
    ::testing::Values(
        FailureCase{"open for reading, the file's status unknown",
                    test::StatCalls(),
                    [](Disk& disk, const test::TempDir& dir) {
                      std::string error;
                      const bool opened =
                          disk.OpenForReading(dir.Join("listing.txt"), &error) !=
                          nullptr;
                      return Outcome(opened, error);
                    }},
        FailureCase{"flush after writing", test::FlushCalls(),
                    [](Disk& disk, const test::TempDir& dir) {
                      std::string error;
                      if (!disk.WriteFileAtomically(dir.Join("a.ini"), "a", &error)) {
                        return "write failed: " + error;
                      }
                      return Outcome(disk.FlushFolder(dir.path(), &error), error);
                    }},
        FailureCase{"flush of a folder written into by no one",
                    test::FlushCalls(),
                    [](Disk& disk, const test::TempDir& dir) {
                      std::string error;
                      return Outcome(disk.FlushFolder(dir.path(), &error), error);
                    }}));

TEST(RealDiskFlushTest, FlushPutsTheWrittenFilesOnDisk) {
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

TEST(RealDiskFlushTest, FlushOfAFolderThatIsGoneFails) {
  test::TempDir dir;
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string error;
  EXPECT_FALSE(disk->FlushFolder(dir.Join("gone"), &error));
  EXPECT_EQ(error, kFileNotFound);
}

}  // namespace
}  // namespace qv
