// The Windows disk's group commit, on the real system, with its flushes
// counted (and made to fail) through the seam it flushes by.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "generate/ini_sink.h"
#include "platform/disk.h"
#include "platform/file_flushes.h"
#include "platform/held_end.h"
#include "platform/paths.h"
#include "platform/stop_signals.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::TempFolder;

// The system's flushes, counted; a file of `failing_size` bytes (a group's
// scratch file has none) fails the flush it is given. Where the system has
// no write-out flush (wine), this one stands in for it, doing nothing:
// what is counted is what the disk asks for.
class CountedFlushes : public FileFlushes {
 public:
  enum class Fault { kNone, kRefuseWriteOut, kFailWriteOut, kFailFull };

  CountedFlushes(Fault fault, std::int64_t failing_size,
                 std::atomic<int>* write_outs, std::atomic<int>* fulls)
      : system_(MakeSystemFlushes()),
        fault_(fault),
        failing_size_(failing_size),
        write_outs_(*write_outs),
        fulls_(*fulls) {}

  // Called on each full flush of an empty file, before it is made.
  std::function<void()> on_empty_full;

  WriteOut FlushWriteOut(void* handle, unsigned long* failure) override {
    ++write_outs_;
    if (fault_ == Fault::kRefuseWriteOut) return WriteOut::kRefused;
    if (fault_ == Fault::kFailWriteOut && SizeOf(handle) == failing_size_) {
      *failure = ERROR_WRITE_FAULT;
      return WriteOut::kFailed;
    }
    const WriteOut done = system_->FlushWriteOut(handle, failure);
    return done == WriteOut::kRefused ? WriteOut::kDone : done;
  }

  bool FlushFull(void* handle, unsigned long* failure) override {
    ++fulls_;
    const std::int64_t size = SizeOf(handle);
    if (size == 0 && on_empty_full) on_empty_full();
    if (fault_ == Fault::kFailFull && size == failing_size_) {
      *failure = ERROR_WRITE_FAULT;
      return false;
    }
    return system_->FlushFull(handle, failure);
  }

 private:
  static std::int64_t SizeOf(void* handle) {
    LARGE_INTEGER size;
    if (GetFileType(static_cast<HANDLE>(handle)) != FILE_TYPE_DISK ||
        !GetFileSizeEx(static_cast<HANDLE>(handle), &size)) {
      return -1;
    }
    return size.QuadPart;
  }

  std::unique_ptr<FileFlushes> system_;
  const Fault fault_;
  const std::int64_t failing_size_;
  std::atomic<int>& write_outs_;
  std::atomic<int>& fulls_;
};

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A group's file: game i's, of a size of its own (the fault picks a file by
// its size).
std::string Bytes(int i) { return std::string(100 + i, 'a' + i % 26); }
std::string Name(int i) { return "g" + std::to_string(100 + i) + ".ini"; }

constexpr int kFiles = 10;
constexpr int kMiddle = 4;
const std::string kOld = "old\r\n";

struct GroupCase {
  const char* name;
  CountedFlushes::Fault fault;
  // Before the group: what stands at the middle file's name, from the
  // group's folder.
  std::function<void(const std::string& folder)> prepare;
  // The group's files in place afterwards, from the first on.
  std::size_t placed;
  // -1: none failed; else the file the failure belongs to.
  int failed_index;
  const char* error_has;  // "" for none; "{folder}", "{middle}" stand in
  int write_outs;         // -1: not checked
  int fulls;
  bool note;  // the disk tells how it flushed
};

void PrintTo(const GroupCase& row, std::ostream* os) { *os << row.name; }

void MakeMiddle(const std::string& folder, DWORD attributes) {
  std::wstring wide;
  Widen(JoinPath(folder, Name(kMiddle)), &wide);
  testing::WriteFile(JoinPath(folder, Name(kMiddle)), kOld);
  SetFileAttributesW(wide.c_str(), attributes);
}

class GroupCommitTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupCommitTest, FilesTakeTheirNamesInOrderOrNotAtAll) {
  const GroupCase& row = GetParam();
  TempFolder root;
  const std::string folder = JoinPath(root.path(), "ini");
  fs::create_directories(folder);
  if (row.prepare) row.prepare(folder);
  std::atomic<int> write_outs{0};
  std::atomic<int> fulls{0};
  std::unique_ptr<Disk> disk = MakeWin32Disk(std::make_unique<CountedFlushes>(
      row.fault,
      row.fault == CountedFlushes::Fault::kFailFull ? 0
                                                    : Bytes(kMiddle).size(),
      &write_outs, &fulls));
  std::vector<FileWrite> files;
  std::vector<std::string> bytes;
  for (int i = 0; i < kFiles; ++i) bytes.push_back(Bytes(i));
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(FileWrite{JoinPath(folder, Name(i)), bytes[i]});
  }

  const GroupWritten done = disk->WriteFilesAtomically(files);

  EXPECT_EQ(done.placed, row.placed) << done.error;
  EXPECT_EQ(done.failed, row.failed_index >= 0) << done.error;
  if (row.failed_index >= 0) {
    EXPECT_EQ(done.failed_index, static_cast<std::size_t>(row.failed_index));
    std::string expected = row.error_has;
    if (expected == "{folder}") expected = folder + ": ";
    if (expected == "{middle}") expected = JoinPath(folder, Name(kMiddle)) + ": ";
    EXPECT_THAT(done.error, HasSubstr(expected));
  }
  // The files ahead of the failure hold their bytes; the rest are absent,
  // but for what stood at the middle's name before, which is kept; no
  // temporary file is left.
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = JoinPath(folder, Name(i));
    if (static_cast<std::size_t>(i) < row.placed) {
      EXPECT_EQ(testing::ReadFile(path), Bytes(i)) << Name(i);
      names.push_back(Name(i));
    } else if (i == kMiddle && row.prepare) {
      names.push_back(Name(i));
    }
  }
  EXPECT_THAT(NamesIn(folder), ElementsAreArray(names));
  if (row.write_outs >= 0) {
    EXPECT_EQ(write_outs.load(), row.write_outs);
  }
  EXPECT_EQ(fulls.load(), row.fulls);
  EXPECT_EQ(!disk->FlushNote().empty(), row.note) << disk->FlushNote();
  // A read-only file was kept as it was.
  std::wstring wide;
  Widen(JoinPath(folder, Name(kMiddle)), &wide);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

using Fault = CountedFlushes::Fault;
const GroupCase kGroupCases[] = {
    // Every file's data written out, then one full flush for the group.
    {"OneFullFlushForTheGroup", Fault::kNone, {}, kFiles, -1, "", kFiles, 1,
     false},
    // A file system without the cheap flush: each file flushed whole, told
    // once.
    {"RefusedWriteOutFlushesEachFile", Fault::kRefuseWriteOut, {}, kFiles, -1,
     "", -1, kFiles, true},
    // A failed flush of one file keeps the whole group from its names.
    {"WriteOutFailsInTheMiddle", Fault::kFailWriteOut, {}, 0, kMiddle,
     "{middle}", -1, 0, false},
    {"FullFlushFails", Fault::kFailFull, {}, 0, 0, "{folder}", kFiles, 1,
     false},
    // A file that may not be replaced ends the group at its place: the
    // files ahead of it take their names.
    {"ReadOnlyInTheMiddle", Fault::kNone,
     [](const std::string& folder) {
       MakeMiddle(folder, FILE_ATTRIBUTE_READONLY);
     },
     kMiddle, kMiddle, kFileAccessDenied, kMiddle, 1, false},
    {"FolderInTheMiddle", Fault::kNone,
     [](const std::string& folder) {
       fs::create_directories(JoinPath(folder, Name(kMiddle)));
     },
     kMiddle, kMiddle, kIsAFolder, kMiddle, 1, false},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupCommitTest, ::testing::ValuesIn(kGroupCases),
    [](const ::testing::TestParamInfo<GroupCase>& info) {
      return std::string(info.param.name);
    });

// A run's files through the command line's writer: the full flushes, the
// folder's at the end included, stay at one per hundred files and two.
TEST(GroupCommitCountTest, FullFlushesPerRunStayFew) {
  constexpr int kGames = 500;
  TempFolder root;
  const std::string folder = JoinPath(root.path(), "ini");
  fs::create_directories(folder);
  std::atomic<int> write_outs{0};
  std::atomic<int> fulls{0};
  std::unique_ptr<Disk> disk = MakeWin32Disk(std::make_unique<CountedFlushes>(
      Fault::kNone, -1, &write_outs, &fulls));
  std::unique_ptr<IniSink> sink = MakeWriterThreadSink(*disk);
  std::string error;
  for (int i = 0; i < kGames; ++i) {
    IniJob job;
    job.game_name = "g" + std::to_string(i);
    job.path = JoinPath(folder, job.game_name + ".ini");
    job.contents = "## " + job.game_name + " ##\r\n";
    job.options.overwrite = true;
    job.games_read = i + 1;
    ASSERT_TRUE(sink->Put(std::move(job), &error)) << error;
  }
  ASSERT_TRUE(sink->Finish(&error)) << error;
  ASSERT_TRUE(disk->FlushFolder(folder, &error)) << error;
  EXPECT_EQ(sink->Written(), kGames);
  EXPECT_EQ(NamesIn(folder).size(), static_cast<std::size_t>(kGames));
  EXPECT_EQ(write_outs.load(), kGames);
  EXPECT_LE(fulls.load(), kGames / 100 + 2);
}

// A second stop that comes between a group's writes and its renames ends
// the program only once every file of the group is in place: no temporary
// file is left. The program that is stopped is this one, started again.
constexpr char kStopFolderVariable[] = "QV_GROUP_STOP_FOLDER";

TEST(GroupCommitStopTest, DISABLED_Child) {
  const char* folder = std::getenv(kStopFolderVariable);
  ASSERT_NE(folder, nullptr);
  std::atomic<int> write_outs{0};
  std::atomic<int> fulls{0};
  auto flushes = std::make_unique<CountedFlushes>(Fault::kNone, -1,
                                                  &write_outs, &fulls);
  flushes->on_empty_full = [] {
    std::thread([] { EndProgramWhenNotHeld(kStoppedExitStatus); }).detach();
    Sleep(300);
  };
  std::unique_ptr<Disk> disk = MakeWin32Disk(std::move(flushes));
  std::vector<std::string> bytes;
  for (int i = 0; i < kFiles; ++i) bytes.push_back(Bytes(i));
  std::vector<FileWrite> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(FileWrite{JoinPath(folder, Name(i)), bytes[i]});
  }
  disk->WriteFilesAtomically(files);
  // Only the end may end this program.
  Sleep(60000);
  FAIL() << "the stop never ended the program";
}

TEST(GroupCommitStopTest, AStopBetweenWriteAndRenameLeavesNoTemporaryFile) {
  TempFolder root;
  const std::string folder = JoinPath(root.path(), "ini");
  fs::create_directories(folder);
  std::wstring name;
  std::wstring value;
  Widen(kStopFolderVariable, &name);
  Widen(folder, &value);
  SetEnvironmentVariableW(name.c_str(), value.c_str());
  const testing::CliRun run = testing::RunProgram(
      RunningExecutablePath(),
      {"--gtest_also_run_disabled_tests",
       "--gtest_filter=GroupCommitStopTest.DISABLED_Child"},
      120);
  SetEnvironmentVariableW(name.c_str(), nullptr);
  EXPECT_EQ(run.exit_code, kStoppedExitStatus) << run.out << run.err;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back(Name(i));
    EXPECT_EQ(testing::ReadFile(JoinPath(folder, Name(i))), Bytes(i));
  }
  EXPECT_THAT(NamesIn(folder), ElementsAreArray(names));
}

}  // namespace
}  // namespace qv
