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

using test::FakeDisk;
using ::testing::ElementsAreArray;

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
  for (int i = 0; i < kJobs; ++i)
    ASSERT_TRUE(sink->Put(Job(i), &error)) << error;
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
  EXPECT_EQ(sink->Tally().files, 70);
  EXPECT_EQ(disk_.FilesUnder("/ini/"), Paths(0, 70));
  EXPECT_EQ(disk_.written.back(), "/ini/g70.ini");
}

TEST_P(IniSinkTest, EndingWithoutFinishDoesNotHang) {
  std::unique_ptr<IniSink> sink = GetParam().make(disk_);
  std::string error;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(sink->Put(Job(i), &error));
  sink.reset();
  // Whatever got written was written whole and in order.
  EXPECT_THAT(
      disk_.FilesUnder("/ini/"),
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

// Taking the tool's lines out: files removed and files rewritten go in the
// jobs' order, and a failure ends it at its own file, counted up to it.
TEST_P(IniSinkTest, TakesTheToolsLinesOutInOrderUpToAFailure) {
  constexpr int kJobs = 300;
  // Four kinds of file, by the job's number: the tool's alone, the tool's
  // and the owner's, the owner's alone, none.
  const auto file_of = [](int i) -> std::string {
    const std::string tools = "## g" + std::to_string(i) +
                              " ##\r\n\r\nhwstretch 0\r\nresolution 1x1\r\n";
    const std::string owners = "cheat " + std::to_string(i) + "\r\n";
    switch (i % 4) {
      case 0:
        return tools;
      case 1:
        return tools + owners;
      default:
        return owners;
    }
  };
  struct Case {
    const char* what;
    int failing;  // the job whose file fails, or -1
  };
  for (const Case& c : {Case{"no failure", -1}, Case{"a removal fails", 72},
                        Case{"a rewrite fails", 73}}) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.folders = {"/ini"};
    for (int i = 0; i < kJobs; ++i) {
      if (i % 4 != 3) disk.files[Job(i).path] = file_of(i);
    }
    if (c.failing >= 0) disk.failing_writes = {Job(c.failing).path};
    std::vector<std::string> done;  // the files removed or rewritten, in order
    disk.before_remove = [&](const std::string& path) { done.push_back(path); };
    disk.before_replace = disk.before_remove;
    std::unique_ptr<IniSink> sink = GetParam().make(disk);
    std::string error;
    for (int i = 0; i < kJobs; ++i) {
      IniJob job;
      job.path = Job(i).path;
      job.game_name = "g" + std::to_string(i);
      job.options.remove = true;
      if (!sink->Put(std::move(job), &error)) break;
    }
    const bool finished = sink->Finish(&error);
    EXPECT_EQ(finished, c.failing < 0);
    const int ended = c.failing < 0 ? kJobs : c.failing;
    if (!finished) {
      EXPECT_EQ(error, Job(c.failing).path + ": Disk full");
    }
    const IniTally tally = sink->Tally();
    EXPECT_EQ(tally.files, ended);
    EXPECT_EQ(tally.removed, (ended + 3) / 4);
    EXPECT_EQ(tally.taken_out, (ended + 2) / 4);
    EXPECT_EQ(tally.no_tools_lines, (ended + 1) / 4);
    EXPECT_EQ(tally.written, 0);
    std::vector<std::string> order;
    for (int i = 0; i <= std::min(ended, kJobs - 1); ++i) {
      if (i % 4 < 2) order.push_back(Job(i).path);
    }
    EXPECT_THAT(done, ElementsAreArray(order));
    for (int i = 0; i < kJobs; ++i) {
      const std::string path = Job(i).path;
      if (i % 4 == 3 || (i < ended && i % 4 == 0)) {
        EXPECT_FALSE(disk.FileExists(path)) << path;
      } else if (i < ended && i % 4 == 1) {
        EXPECT_EQ(disk.files[path], "cheat " + std::to_string(i) + "\r\n");
      } else {
        EXPECT_EQ(disk.files[path], file_of(i)) << path;
      }
    }
  }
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
