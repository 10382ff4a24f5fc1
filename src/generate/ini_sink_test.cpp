#include "generate/ini_sink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace qv {
namespace {

using ::testing::ElementsAreArray;
using test::FakeDisk;

struct SinkKind {
  const char* name;
  std::function<std::unique_ptr<IniSink>(Disk&)> make;
};

void PrintTo(const SinkKind& kind, std::ostream* os) { *os << kind.name; }

class IniSinkTest : public ::testing::TestWithParam<SinkKind> {
 protected:
  IniSinkTest() { disk_.folders = {"/ini"}; }

  static IniJob Job(int i) {
    IniJob job;
    job.path = "/ini/g" + std::to_string(i) + ".ini";
    job.contents = "file " + std::to_string(i) + "\r\n";
    return job;
  }
  std::vector<std::string> Paths(int from, int to) const {
    std::vector<std::string> paths;
    for (int i = from; i < to; ++i) paths.push_back(Job(i).path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  FakeDisk disk_;
};

TEST_P(IniSinkTest, WritesEveryJobInOrder) {
  // More jobs than a queue holds, so the writer goes round many times.
  constexpr int kJobs = 500;
  std::unique_ptr<IniSink> sink = GetParam().make(disk_);
  std::string error;
  for (int i = 0; i < kJobs; ++i) ASSERT_TRUE(sink->Put(Job(i), &error)) << error;
  ASSERT_TRUE(sink->Finish(&error)) << error;
  EXPECT_EQ(sink->Written(), kJobs);
  std::vector<std::string> order;
  for (int i = 0; i < kJobs; ++i) order.push_back(Job(i).path);
  EXPECT_THAT(disk_.written, ElementsAreArray(order));
  EXPECT_EQ(disk_.files["/ini/g123.ini"], "file 123\r\n");
}

TEST_P(IniSinkTest, SettledJobsAreOnTheDisk) {
  std::unique_ptr<IniSink> sink = GetParam().make(disk_);
  std::string error;
  for (int round = 1; round <= 3; ++round) {
    for (int i = 0; i < round * 40; ++i) ASSERT_TRUE(sink->Put(Job(i), &error));
    ASSERT_TRUE(sink->Settle(&error)) << error;
    EXPECT_EQ(disk_.FilesUnder("/ini/"), Paths(0, round * 40));
  }
  EXPECT_TRUE(sink->Finish(&error)) << error;
}

TEST_P(IniSinkTest, FirstFailureIsLatchedAndNothingIsWrittenAfterIt) {
  // The failing job comes while the reader is well ahead of the writer.
  disk_.failing_writes = {"/ini/g70.ini"};
  std::unique_ptr<IniSink> sink = GetParam().make(disk_);
  std::string error;
  int put = 0;
  while (put < 300 && sink->Put(Job(put), &error)) ++put;
  EXPECT_GE(put, 70);
  if (put < 300) {
    EXPECT_EQ(error, "/ini/g70.ini: Disk full");
  }
  // Files go to the disk in groups: the failure is known once the group
  // that holds it was written, at the latest when the sink settles.
  std::string again;
  EXPECT_FALSE(sink->Settle(&again));
  EXPECT_EQ(again, "/ini/g70.ini: Disk full");
  // Whatever was put after the failure stays unwritten.
  EXPECT_FALSE(sink->Put(Job(999), &again));
  EXPECT_EQ(again, "/ini/g70.ini: Disk full");
  std::string finished;
  EXPECT_FALSE(sink->Finish(&finished));
  EXPECT_EQ(finished, "/ini/g70.ini: Disk full");
  EXPECT_EQ(sink->Written(), 70);
  // The games done with are those ahead of the failed one.
  EXPECT_EQ(sink->Tally().games, 70);
  EXPECT_EQ(disk_.FilesUnder("/ini/"), Paths(0, 70));
  EXPECT_EQ(disk_.written.back(), "/ini/g70.ini");
}

TEST_P(IniSinkTest, EndingWithoutFinishDoesNotHang) {
  std::unique_ptr<IniSink> sink = GetParam().make(disk_);
  std::string error;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(sink->Put(Job(i), &error));
  sink.reset();
  // Whatever got written was written whole and in order.
  EXPECT_THAT(disk_.FilesUnder("/ini/"),
              ElementsAreArray(Paths(0, static_cast<int>(disk_.written.size()))));
}

// A file handed over holds its name until it is in place.
TEST_P(IniSinkTest, AFileOnItsWayHoldsItsName) {
  std::unique_ptr<IniSink> sink = GetParam().make(disk_);
  std::string error;
  ASSERT_TRUE(sink->Put(Job(1), &error)) << error;
  EXPECT_TRUE(sink->Holds(Job(1).path) || disk_.FileExists(Job(1).path));
  EXPECT_FALSE(sink->Holds(Job(2).path));
  ASSERT_TRUE(sink->Settle(&error)) << error;
  EXPECT_FALSE(sink->Holds(Job(1).path));
  EXPECT_TRUE(disk_.FileExists(Job(1).path));
  EXPECT_TRUE(sink->Finish(&error)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Sinks, IniSinkTest,
    ::testing::Values(
        SinkKind{"AtOnce", [](Disk& d) { return MakeImmediateSink(d); }},
        SinkKind{"WriterThread",
                 [](Disk& d) { return MakeWriterThreadSink(d); }},
        SinkKind{"WriterThreadQueueOfOne",
                 [](Disk& d) { return MakeWriterThreadSink(d, 1); }}),
    [](const ::testing::TestParamInfo<SinkKind>& info) {
      return std::string(info.param.name);
    });

// The writer hands the disk its files in groups of at most a few hundred,
// and never two files of one name in a group (the second must see the
// first).
TEST(IniSinkGroupTest, FilesGoToTheDiskInFewGroups) {
  FakeDisk disk;
  disk.folders = {"/ini"};
  std::unique_ptr<IniSink> sink = MakeWriterThreadSink(disk);
  std::string error;
  constexpr int kJobs = 600;
  for (int i = 0; i < kJobs; ++i) {
    IniJob job;
    job.path = "/ini/g" + std::to_string(i % 550) + ".ini";
    job.contents = "resolution " + std::to_string(i) + "x1\r\n";
    job.keys.Add(GameKey::kResolution);  // the key that line sets
    job.options.overwrite = true;
    ASSERT_TRUE(sink->Put(std::move(job), &error)) << error;
  }
  ASSERT_TRUE(sink->Finish(&error)) << error;
  EXPECT_EQ(sink->Written(), kJobs);
  std::size_t total = 0;
  for (const std::size_t size : disk.groups) {
    EXPECT_LE(size, 256u);
    total += size;
  }
  EXPECT_EQ(total, static_cast<std::size_t>(kJobs));
  EXPECT_LE(disk.groups.size(), kJobs / 100u + 2);
  // The later of two files of one name wins.
  EXPECT_EQ(disk.files["/ini/g3.ini"], "resolution 553x1\r\n");
  EXPECT_EQ(disk.files["/ini/g100.ini"], "resolution 100x1\r\n");
}

}  // namespace
}  // namespace qv
