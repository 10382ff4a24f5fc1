// Temporary files that killed runs left behind: removed only where their
// process is gone, never where it still runs, whoever it belongs to.

#include "platform/temp_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "test_support.h"

namespace qv {
namespace {

using ::testing::ElementsAreArray;

// A process of ours that has ended and been reaped: its number names no
// process (numbers come back only after the system has gone through all
// the others).
pid_t GoneProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A child that runs until it is killed.
class LiveProcess {
 public:
  LiveProcess() : pid_(fork()) {
    if (pid_ == 0) {
      for (;;) pause();
    }
  }
  ~LiveProcess() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

std::string Name(pid_t pid, int n) {
  return TemporaryFileName(static_cast<std::uint64_t>(pid),
                           static_cast<std::uint64_t>(n));
}

TEST(LeftoverTemporaryFilesTest, OnlyThoseOfProcessesThatAreGoneGo) {
  test::TempDir dir;
  const LiveProcess live;
  const pid_t gone = GoneProcess();
  const std::vector<std::string> kept = {
      Name(getpid(), 0),  // this very process's
      Name(live.pid(), 0),
      Name(live.pid(), 5),
      "listing.txt",
      // Not a name the tool makes.
      Name(gone, 0) + ".x",
      ".qv-0" + std::to_string(gone) + "-1.tmp",
      // Not a regular file.
      Name(gone, 1),
      Name(gone, 2),
  };
  for (std::size_t i = 0; i < 6; ++i)
    test::WriteFileBytes(dir.Join(kept[i]), "x");
  ASSERT_EQ(mkdir(dir.Join(kept[6]).c_str(), 0755), 0);
  ASSERT_EQ(symlink("listing.txt", dir.Join(kept[7]).c_str()), 0);
  const std::vector<std::string> left = {Name(gone, 0), Name(gone, 7),
                                         Name(gone, 12)};
  for (const std::string& name : left) {
    test::WriteFileBytes(dir.Join(name), std::string(1000, 'l'));
  }

  std::unique_ptr<Disk> disk = MakeRealDisk();
  EXPECT_EQ(disk->RemoveLeftovers(dir.path()), left.size());
  std::vector<std::string> after = kept;
  std::sort(after.begin(), after.end());
  EXPECT_THAT(dir.Names(), ElementsAreArray(after));
  // Nothing more the second time.
  EXPECT_EQ(disk->RemoveLeftovers(dir.path()), 0u);
  EXPECT_EQ(disk->RemoveLeftovers(dir.Join("no such folder")), 0u);
}

// A process of another user's, which a signal from this one cannot reach,
// still runs: its file stays; one of a process that is gone goes, whoever
// made it.
TEST(LeftoverTemporaryFilesTest, AnotherUsersLiveProcessKeepsItsFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  test::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const LiveProcess live;  // root's
  const pid_t gone = GoneProcess();
  test::WriteFileBytes(dir.Join(Name(live.pid(), 0)), "live");
  test::WriteFileBytes(dir.Join(Name(gone, 0)), "left");
  const pid_t child = fork();
  if (child == 0) {
    // Nobody's: no signal of its reaches root's processes.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(static_cast<int>(RemoveLeftoverTemporaryFiles(dir.path())));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "cannot become another user";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{Name(live.pid(), 0)});
}

}  // namespace
}  // namespace qv
