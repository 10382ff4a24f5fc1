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
                    }}));

}  // namespace
}  // namespace qv
