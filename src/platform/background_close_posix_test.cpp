#include "platform/background_close_posix.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qv {
namespace {

// How many replaced files may wait to be closed under each limit on open
// files, as the user's documentation promises it: half of what the limit
// leaves over the run's own 64, at most 256; none under a limit of 64; the
// most when no limit is known.
TEST(BackgroundClosePosixTest, CapacityKeepsWithinTheLimitOnOpenFiles) {
  struct Row {
    std::uint64_t open_files;
    std::size_t capacity;
  };
  const Row rows[] = {
      {0, 256},  // no limit known
      {1, 0},         {3, 0},
      {63, 0},        {64, 0},  // all taken by the run's own
      {65, 0},                  // half of one is none
      {66, 1},        {67, 1},
      {128, 32},      {256, 96},
      {575, 255},     {576, 256},
      {577, 256},     {1024, 256},
      {1048576, 256}, {std::numeric_limits<std::uint64_t>::max(), 256},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(BackgroundClose::CapacityUnder(row.open_files), row.capacity)
        << "a limit of " << row.open_files;
  }
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Without room to wait, each descriptor is closed before Close returns;
// with room, Drain returns once every one handed over is closed.
TEST(BackgroundClosePosixTest, ClosesInPlaceWithoutRoomAndAllByDrain) {
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{2}}) {
    BackgroundClose closer(capacity);
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i) {
      const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      fds.push_back(fd);
      closer.Close(fd);
      if (capacity == 0) {
        EXPECT_FALSE(IsOpen(fd)) << "descriptor " << i;
      }
    }
    closer.Drain();
    for (const int fd : fds) {
      EXPECT_FALSE(IsOpen(fd)) << "capacity " << capacity;
    }
  }
}

}  // namespace
}  // namespace qv
