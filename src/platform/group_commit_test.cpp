// The commit's policy, over steps that only keep a record: what is flushed
// before which rename, and what a failure keeps from its name.

#include "platform/group_commit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A folder of files as names and contents, with a record of every step
// taken. A step fails where the test says so, for the file it names.
class FakeSteps : public CommitSteps {
 public:
  explicit FakeSteps(bool data_before_name)
      : data_before_name_(data_before_name) {}

  // What the test sets.
  std::set<std::string> refused_names;    // Prepare refuses them
  std::set<std::string> failing_flushes;  // their flush fails
  std::set<std::string> failing_renames;
  bool refuse_write_out = false;
  bool fail_written_out = false;
  // The files whose stamp no longer matches (changed since they were read).
  std::set<std::string> changed;

  // What the test reads.
  std::map<std::string, std::string> names;  // name -> contents
  std::set<std::string> temporaries;         // made, not yet renamed or removed

  // The steps in the order they came, each "<step> <name>".
  std::vector<std::string> Steps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
  }
  // The steps, of one kind, in order.
  std::vector<std::string> StepsOf(const std::string& kind) const {
    std::vector<std::string> of;
    for (const std::string& step : Steps()) {
      if (step.rfind(kind + " ", 0) == 0 || step == kind) of.push_back(step);
    }
    return of;
  }
  // Where the first step `step` stands, or -1.
  int IndexOf(const std::string& step) const {
    const std::vector<std::string> all = Steps();
    const auto at = std::find(all.begin(), all.end(), step);
    return at == all.end() ? -1 : static_cast<int>(at - all.begin());
  }

  bool DataBeforeName() const override { return data_before_name_; }

  std::unique_ptr<PendingFile> Prepare(const std::string& path,
                                       std::string* error) override;

  std::unique_ptr<PendingFile> PrepareOutput(const std::string& path) override {
    std::string error;
    return Prepare(path, &error);
  }

  bool FlushWrittenOut(const std::string& folder, std::string* error) override {
    Record("flush-written-out " + folder);
    if (!fail_written_out) return true;
    *error = "the cache flush failed";
    return false;
  }

  bool FlushFolder(const std::string& folder, std::string* /*error*/) override {
    Record("flush-folder " + folder);
    return true;
  }

  void Record(const std::string& step) {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back(step);
  }

  std::mutex& mutex() const { return mutex_; }

 private:
  const bool data_before_name_;
  mutable std::mutex mutex_;
  std::vector<std::string> steps_;
};

class FakePendingFile : public PendingFile {
 public:
  FakePendingFile(FakeSteps& steps, std::string path)
      : steps_(steps), path_(std::move(path)) {}

  bool Create(std::string* /*error*/) override {
    steps_.Record("create " + path_);
    std::lock_guard<std::mutex> lock(steps_.mutex());
    steps_.temporaries.insert(path_);
    return true;
  }
  bool Write(std::string_view contents, std::string* /*error*/) override {
    steps_.Record("write " + path_);
    contents_ = contents;
    return true;
  }
  Flushed Flush(FileFlush how, std::string* error) override {
    const bool write_out = how == FileFlush::kWriteOut;
    steps_.Record((write_out ? "write-out " : "full ") + path_);
    if (write_out && steps_.refuse_write_out) return Flushed::kRefused;
    if (steps_.failing_flushes.count(path_) != 0) {
      *error = "the flush failed";
      return Flushed::kFailed;
    }
    return Flushed::kDone;
  }
  bool Close(std::string* /*error*/) override {
    steps_.Record("close " + path_);
    return true;
  }
  bool StillTheSame(const FileStamp& /*stamp*/) override {
    steps_.Record("stamp " + path_);
    return steps_.changed.count(path_) == 0;
  }
  bool Rename(std::string* error) override {
    steps_.Record("rename " + path_);
    if (steps_.failing_renames.count(path_) != 0) {
      *error = "the rename failed";
      return false;
    }
    std::lock_guard<std::mutex> lock(steps_.mutex());
    steps_.temporaries.erase(path_);
    steps_.names[path_] = contents_;
    return true;
  }
  void Remove() override {
    steps_.Record("remove " + path_);
    std::lock_guard<std::mutex> lock(steps_.mutex());
    steps_.temporaries.erase(path_);
  }
  // Only another program's file is read back.
  std::intptr_t Handle() const override { return -1; }
  std::int64_t Size() override { return -1; }
  std::unique_ptr<ByteSource> ReadBack() override { return nullptr; }

 private:
  FakeSteps& steps_;
  const std::string path_;
  std::string contents_;
};

std::unique_ptr<PendingFile> FakeSteps::Prepare(const std::string& path,
                                                std::string* error) {
  Record("prepare " + path);
  if (refused_names.count(path) != 0) {
    *error = kFileAccessDenied;
    return nullptr;
  }
  return std::make_unique<FakePendingFile>(*this, path);
}

constexpr int kFiles = 6;

std::string Name(int i) { return "ini/g" + std::to_string(i) + ".ini"; }

// The group's files: file i holds "i".
struct Group {
  std::vector<std::string> bytes;
  std::vector<FileStamp> stamps;
  std::vector<FileWrite> files;

  explicit Group(int count = kFiles) : stamps(count) {
    for (int i = 0; i < count; ++i) bytes.push_back(std::to_string(i));
    for (int i = 0; i < count; ++i) {
      files.push_back(FileWrite{Name(i), bytes[i], &stamps[i]});
    }
  }
};

std::vector<std::string> Renames(int from, int to) {
  std::vector<std::string> renames;
  for (int i = from; i < to; ++i) renames.push_back("rename " + Name(i));
  return renames;
}

// Where data must be on disk before its name: every file written out and
// closed, then one flush for the group, then the renames in order, each
// right after its stamp was looked at.
TEST(GroupCommitPolicyTest, DataBeforeNamesFlushesOnceThenRenamesInOrder) {
  FakeSteps steps(/*data_before_name=*/true);
  GroupCommit commit(steps);
  Group group;

  const GroupWritten done = commit.Write(group.files);

  EXPECT_FALSE(done.failed) << done.error;
  EXPECT_EQ(done.placed, static_cast<std::size_t>(kFiles));
  EXPECT_EQ(steps.StepsOf("write-out").size(),
            static_cast<std::size_t>(kFiles));
  EXPECT_THAT(steps.StepsOf("full"), IsEmpty());
  EXPECT_THAT(steps.StepsOf("flush-written-out"),
              ElementsAre("flush-written-out ini"));
  EXPECT_EQ(steps.StepsOf("rename"), Renames(0, kFiles));
  const int flush = steps.IndexOf("flush-written-out ini");
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_LT(steps.IndexOf("write-out " + Name(i)),
              steps.IndexOf("close " + Name(i)));
    EXPECT_LT(steps.IndexOf("close " + Name(i)), flush);
    EXPECT_EQ(steps.IndexOf("stamp " + Name(i)) + 1,
              steps.IndexOf("rename " + Name(i)));
    EXPECT_EQ(steps.names[Name(i)], group.bytes[i]);
  }
  EXPECT_GT(steps.IndexOf("rename " + Name(0)), flush);
  EXPECT_THAT(steps.temporaries, IsEmpty());
  EXPECT_EQ(commit.FlushNote(), "");
}

// Where one flush at the end puts data and names on disk together, each
// file takes its name as soon as it is written, and none is flushed on its
// own.
TEST(GroupCommitPolicyTest, NamesFirstRenamesEachFileAsItIsWritten) {
  FakeSteps steps(/*data_before_name=*/false);
  GroupCommit commit(steps);
  Group group(3);

  const GroupWritten done = commit.Write(group.files);

  EXPECT_FALSE(done.failed) << done.error;
  EXPECT_EQ(done.placed, 3u);
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) {
    for (const char* step :
         {"prepare ", "create ", "write ", "close ", "stamp ", "rename "}) {
      expected.push_back(step + Name(i));
    }
  }
  EXPECT_EQ(steps.Steps(), expected);
}

// A file alone is flushed whole, with no flush of the group after it.
TEST(GroupCommitPolicyTest, AFileAloneIsFlushedWhole) {
  FakeSteps steps(/*data_before_name=*/true);
  GroupCommit commit(steps);
  std::string error;

  EXPECT_EQ(commit.Put(Name(0), "0", nullptr, &error), Replaced::kPlaced)
      << error;

  EXPECT_THAT(
      steps.Steps(),
      ElementsAre("prepare " + Name(0), "create " + Name(0), "write " + Name(0),
                  "full " + Name(0), "close " + Name(0), "rename " + Name(0)));
}

// Where the system has no write-out flush, each file is flushed whole, the
// group needs no flush of its own, and the disk says so.
TEST(GroupCommitPolicyTest, RefusedWriteOutFlushesEachFileWhole) {
  FakeSteps steps(/*data_before_name=*/true);
  steps.refuse_write_out = true;
  GroupCommit commit(steps);
  Group group;

  const GroupWritten done = commit.Write(group.files);

  EXPECT_FALSE(done.failed) << done.error;
  EXPECT_EQ(steps.StepsOf("full").size(), static_cast<std::size_t>(kFiles));
  EXPECT_THAT(steps.StepsOf("flush-written-out"), IsEmpty());
  EXPECT_EQ(steps.StepsOf("rename"), Renames(0, kFiles));
  EXPECT_NE(commit.FlushNote(), "");
}

struct FailureCase {
  const char* what;
  bool data_before_name;
  // Sets the fault up.
  void (*fault)(FakeSteps& steps);
  std::size_t placed;
  std::size_t failed_index;
  const char* error;  // what the error starts with
  int renames;        // how many renames were tried
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class GroupCommitFailureTest : public ::testing::TestWithParam<FailureCase> {};

// A failure leaves the files ahead of it in place (or none, where the data
// may not be on disk), the rest absent, and no temporary file behind.
TEST_P(GroupCommitFailureTest, KeepsWhatFailedFromItsName) {
  const FailureCase& c = GetParam();
  FakeSteps steps(c.data_before_name);
  c.fault(steps);
  GroupCommit commit(steps);
  Group group;

  const GroupWritten done = commit.Write(group.files);

  EXPECT_TRUE(done.failed);
  EXPECT_EQ(done.placed, c.placed);
  EXPECT_EQ(done.failed_index, c.failed_index);
  EXPECT_THAT(done.error, ::testing::StartsWith(c.error));
  EXPECT_EQ(steps.StepsOf("rename"), Renames(0, c.renames));
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(steps.names.count(Name(i)),
              static_cast<std::size_t>(i) < c.placed ? 1u : 0u)
        << Name(i);
  }
  EXPECT_THAT(steps.temporaries, IsEmpty());
}

const FailureCase kFailureCases[] = {
    {"AFailedFlushKeepsTheWholeGroupFromItsNames", true,
     [](FakeSteps& steps) { steps.failing_flushes.insert(Name(3)); }, 0, 3,
     "ini/g3.ini: the flush failed", 0},
    {"AFailedGroupFlushKeepsTheWholeGroupFromItsNames", true,
     [](FakeSteps& steps) { steps.fail_written_out = true; }, 0, 0,
     "ini: the cache flush failed", 0},
    {"AFailedRenameEndsTheGroup", true,
     [](FakeSteps& steps) { steps.failing_renames.insert(Name(2)); }, 2, 2,
     "ini/g2.ini: the rename failed", 3},
    {"AFailedRenameEndsTheFilesRenamedAsTheyCome", false,
     [](FakeSteps& steps) { steps.failing_renames.insert(Name(2)); }, 2, 2,
     "ini/g2.ini: the rename failed", 3},
    {"AFileThatMayNotBeReplacedEndsTheGroupAtItsPlace", true,
     [](FakeSteps& steps) { steps.refused_names.insert(Name(4)); }, 4, 4,
     "ini/g4.ini: File access denied", 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, GroupCommitFailureTest,
                         ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.what);
                         });

// A file that changed since it was read is left as it is, its temporary
// file removed; the files around it take their names.
TEST(GroupCommitPolicyTest, AChangedFileIsLeftAlone) {
  for (const bool data_before_name : {true, false}) {
    FakeSteps steps(data_before_name);
    steps.changed.insert(Name(2));
    GroupCommit commit(steps);
    Group group;

    const GroupWritten done = commit.Write(group.files);

    EXPECT_FALSE(done.failed) << done.error;
    EXPECT_EQ(done.placed, static_cast<std::size_t>(kFiles));
    EXPECT_THAT(done.changed, ElementsAre(2u));
    EXPECT_EQ(steps.names.count(Name(2)), 0u);
    EXPECT_EQ(steps.IndexOf("stamp " + Name(2)) + 1,
              steps.IndexOf("remove " + Name(2)));
    EXPECT_EQ(steps.IndexOf("rename " + Name(2)), -1);
    EXPECT_EQ(steps.names.size(), static_cast<std::size_t>(kFiles - 1));
    EXPECT_THAT(steps.temporaries, IsEmpty());
  }
  FakeSteps steps(true);
  steps.changed.insert(Name(0));
  GroupCommit commit(steps);
  std::string error;
  const FileStamp stamp;
  EXPECT_EQ(commit.Put(Name(0), "0", &stamp, &error), Replaced::kChanged);
  EXPECT_THAT(steps.temporaries, IsEmpty());
}

// A single write's failure comes back as its cause alone.
TEST(GroupCommitPolicyTest, APutTellsTheCauseAlone) {
  FakeSteps steps(true);
  steps.failing_renames.insert(Name(0));
  GroupCommit commit(steps);
  std::string error;
  EXPECT_EQ(commit.Put(Name(0), "0", nullptr, &error), Replaced::kFailed);
  EXPECT_EQ(error, "the rename failed");
  EXPECT_THAT(steps.temporaries, IsEmpty());
}

}  // namespace
}  // namespace qv
