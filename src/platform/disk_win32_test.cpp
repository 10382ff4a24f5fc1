// The Windows disk on the real system: the disk's whole contract for every
// shape of path a Windows user meets, and its group commit, with its
// flushes counted (and made to fail) through the seam it flushes by.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "platform/disk.h"
#include "platform/disk_win32.h"
#include "platform/file_flushes_win32_fake.h"
#include "platform/held_end.h"
#include "platform/long_path.h"
#include "platform/paths.h"
#include "platform/stop_signals.h"
#include "platform/wide_text_win32.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::string_literals;

fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// The names in a folder, as UTF-8, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FromUtf8(folder))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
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
  test::CountedFlushes::Fault fault;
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
  test::WriteFile(JoinPath(folder, Name(kMiddle)), kOld);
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
  std::unique_ptr<Disk> disk =
      MakeWin32Disk(std::make_unique<test::CountedFlushes>(
          row.fault,
          row.fault == test::CountedFlushes::Fault::kFailFull
              ? 0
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
    if (expected == "{middle}")
      expected = JoinPath(folder, Name(kMiddle)) + ": ";
    EXPECT_THAT(done.error, HasSubstr(expected));
  }
  // The files ahead of the failure hold their bytes; the rest are absent,
  // but for what stood at the middle's name before, which is kept; no
  // temporary file is left.
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = JoinPath(folder, Name(i));
    if (static_cast<std::size_t>(i) < row.placed) {
      EXPECT_EQ(test::ReadFile(path), Bytes(i)) << Name(i);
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

using Fault = test::CountedFlushes::Fault;
const GroupCase kGroupCases[] = {
    // Every file's data written out, then one full flush for the group.
    {"OneFullFlushForTheGroup",
     Fault::kNone,
     {},
     kFiles,
     -1,
     "",
     kFiles,
     1,
     false},
    // A file system without the cheap flush: each file flushed whole, told
    // once.
    {"RefusedWriteOutFlushesEachFile",
     Fault::kRefuseWriteOut,
     {},
     kFiles,
     -1,
     "",
     -1,
     kFiles,
     true},
    // A failed flush of one file keeps the whole group from its names.
    {"WriteOutFailsInTheMiddle",
     Fault::kFailWriteOut,
     {},
     0,
     kMiddle,
     "{middle}",
     -1,
     0,
     false},
    {"FullFlushFails",
     Fault::kFailFull,
     {},
     0,
     0,
     "{folder}",
     kFiles,
     1,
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

INSTANTIATE_TEST_SUITE_P(Cases, GroupCommitTest,
                         ::testing::ValuesIn(kGroupCases),
                         [](const ::testing::TestParamInfo<GroupCase>& info) {
                           return std::string(info.param.name);
                         });

// A second stop that comes between a group's writes and its renames ends
// the program only once every file of the group is in place: no temporary
// file is left. The program that is stopped is this one, started again.
constexpr char kStopFolderVariable[] = "QV_GROUP_STOP_FOLDER";

TEST(GroupCommitStopTest, DISABLED_Child) {
  const char* folder = std::getenv(kStopFolderVariable);
  ASSERT_NE(folder, nullptr);
  std::atomic<int> write_outs{0};
  std::atomic<int> fulls{0};
  auto flushes = std::make_unique<test::CountedFlushes>(Fault::kNone, -1,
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
  const test::CliRun run =
      test::RunProgram(RunningExecutablePath(),
                       {"--gtest_also_run_disabled_tests",
                        "--gtest_filter=GroupCommitStopTest.DISABLED_Child"},
                       120);
  SetEnvironmentVariableW(name.c_str(), nullptr);
  EXPECT_EQ(run.exit_code, kStoppedExitStatus) << run.out << run.err;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back(Name(i));
    EXPECT_EQ(test::ReadFile(JoinPath(folder, Name(i))), Bytes(i));
  }
  EXPECT_THAT(NamesIn(folder), ElementsAreArray(names));
}

// ------------------------------------------------------- shapes of path

std::string ReadAll(ByteSource& source) {
  std::string out;
  char buffer[1024];
  std::string error;
  for (std::ptrdiff_t n;
       (n = source.Read(buffer, sizeof buffer, &error)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

struct PathShape {
  const char* name;
  // The folder to write in, from the test's folder (made first), and the
  // way to join to it.
  std::string subfolder;
  std::string (*spell)(const std::string& root, const std::string& rest);
};

void PrintTo(const PathShape& shape, std::ostream* os) { *os << shape.name; }

std::string Backslashed(const std::string& root, const std::string& rest) {
  std::string out = root + "\\" + rest;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string Slashed(const std::string& root, const std::string& rest) {
  std::string out = root + "/" + rest;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string LowerDrive(const std::string& root, const std::string& rest) {
  std::string out = Backslashed(root, rest);
  if (out.size() > 1 && out[1] == ':')
    out[0] = static_cast<char>(std::tolower(out[0]));
  return out;
}

// The extended-length form that long and share paths use.
std::string Extended(const std::string& root, const std::string& rest) {
  return "\\\\?\\" + Backslashed(root, rest);
}

class Win32DiskTest : public ::testing::TestWithParam<PathShape> {
 protected:
  void SetUp() override {
    fs::create_directories(
        FromUtf8(Backslashed(root_.path(), GetParam().subfolder)));
    folder_ = GetParam().spell(root_.path(), GetParam().subfolder);
  }
  std::string Path(const std::string& name) const {
    return JoinPath(folder_, name);
  }
  std::vector<std::string> Names() const {
    return NamesIn(Backslashed(root_.path(), GetParam().subfolder));
  }

  TempFolder root_;
  std::string folder_;
  std::unique_ptr<Disk> disk_ = MakeRealDisk();
  std::string error_;
};

TEST_P(Win32DiskTest, WritesReplacesAndReadsWhole) {
  const std::string path = Path("g\xc3\xa4me one.ini");
  EXPECT_TRUE(disk_->FolderExists(folder_)) << folder_;
  EXPECT_FALSE(disk_->FileExists(path));
  ASSERT_TRUE(disk_->WriteFileAtomically(path, std::string(5000, 'o'), &error_))
      << path << ": " << error_;
  ASSERT_TRUE(disk_->WriteFileAtomically(path, "new\r\n", &error_)) << error_;
  EXPECT_TRUE(disk_->FileExists(path));
  EXPECT_FALSE(disk_->FolderExists(path));
  std::unique_ptr<ByteSource> source = disk_->OpenForReading(path, &error_);
  ASSERT_TRUE(source) << error_;
  EXPECT_EQ(source->SizeHint(), 5);
  EXPECT_EQ(ReadAll(*source), "new\r\n");
  source.reset();
  EXPECT_THAT(Names(), ElementsAre("g\xc3\xa4me one.ini"));
  ASSERT_TRUE(disk_->RemoveFile(path, &error_)) << error_;
  EXPECT_THAT(Names(), IsEmpty());
}

// What was written is put on the disk: each file as it is made, and the
// folder at the end. A folder that is not there cannot be flushed.
TEST_P(Win32DiskTest, FlushesTheFolderItWroteInto) {
  ASSERT_TRUE(disk_->WriteFileAtomically(Path("a.ini"), "a\r\n", &error_))
      << error_;
  EXPECT_TRUE(disk_->FlushFolder(folder_, &error_))
      << folder_ << ": " << error_;
  EXPECT_FALSE(disk_->FlushFolder(Path("missing folder"), &error_));
  EXPECT_EQ(error_, kFileNotFound);
  EXPECT_THAT(Names(), ElementsAre("a.ini"));
}

TEST_P(Win32DiskTest, AReadOnlyFileIsKept) {
  const std::string path = Path("kept.ini");
  ASSERT_TRUE(disk_->WriteFileAtomically(path, "kept\r\n", &error_)) << error_;
  std::wstring wide;
  ASSERT_TRUE(Widen(path, &wide));
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(disk_->WriteFileAtomically(path, "new\r\n", &error_));
  EXPECT_EQ(error_, kFileAccessDenied);
  EXPECT_TRUE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY);
  std::unique_ptr<ByteSource> source = disk_->OpenForReading(path, &error_);
  ASSERT_TRUE(source) << error_;
  EXPECT_EQ(ReadAll(*source), "kept\r\n");
  source.reset();
  EXPECT_THAT(Names(), ElementsAre("kept.ini"));
}

TEST_P(Win32DiskTest, FaultsAreNamedAndLeaveNothingBehind) {
  // A file another program holds open without sharing cannot be read or
  // replaced; the old bytes stay.
  const std::string locked = Path("locked.ini");
  ASSERT_TRUE(disk_->WriteFileAtomically(locked, "old\r\n", &error_)) << error_;
  std::wstring wide;
  ASSERT_TRUE(Widen(locked, &wide));
  const HANDLE holder = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(disk_->OpenForReading(locked, &error_));
  EXPECT_EQ(error_, kFileAccessDenied);
  EXPECT_FALSE(disk_->WriteFileAtomically(locked, "new\r\n", &error_));
  EXPECT_FALSE(error_.empty());
  CloseHandle(holder);
  std::unique_ptr<ByteSource> source = disk_->OpenForReading(locked, &error_);
  ASSERT_TRUE(source) << error_;
  EXPECT_EQ(ReadAll(*source), "old\r\n");
  source.reset();

  struct Fault {
    std::string path;
    std::string text;
  };
  ASSERT_TRUE(Widen(Path("folder.ini"), &wide));
  ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
  const Fault faults[] = {
      {Path("missing folder\\x.ini"), kFileNotFound},
      {Path("folder.ini"), kIsAFolder},
      {Path("bad \xff name.ini"), kInvalidPathText},
  };
  for (const Fault& fault : faults) {
    EXPECT_FALSE(disk_->WriteFileAtomically(fault.path, "x", &error_))
        << fault.path;
    EXPECT_EQ(error_, fault.text) << fault.path;
  }
  EXPECT_FALSE(disk_->OpenForReading(Path("nothing.ini"), &error_));
  EXPECT_EQ(error_, kFileNotFound);
  EXPECT_FALSE(disk_->OpenForReading(Path("folder.ini"), &error_));
  EXPECT_EQ(error_, "Is a directory");
  EXPECT_FALSE(disk_->RemoveFile(Path("nothing.ini"), &error_));
  EXPECT_EQ(error_, kFileNotFound);
  EXPECT_THAT(Names(), ElementsAre("folder.ini", "locked.ini"));
}

// An existing file is read as bytes within a limit; anything else is not
// read.
TEST_P(Win32DiskTest, ReadsAnExistingFileAsBytes) {
  const std::string odd = "a\0b\rc\r\n\xff no end"s;
  const std::string path = Path("odd.ini");
  ASSERT_TRUE(disk_->WriteFileAtomically(path, odd, &error_)) << error_;
  std::string bytes;
  EXPECT_EQ(disk_->ReadExistingFile(path, odd.size(), &bytes, &error_),
            ExistingFile::kFile)
      << error_;
  EXPECT_EQ(bytes, odd);
  EXPECT_EQ(disk_->ReadExistingFile(path, odd.size() - 1, &bytes, &error_),
            ExistingFile::kTooLarge);
  EXPECT_EQ(disk_->ReadExistingFile(Path("nothing.ini"), 100, &bytes, &error_),
            ExistingFile::kNone);
  EXPECT_EQ(disk_->ReadExistingFile(Path("missing folder\\x.ini"), 100, &bytes,
                                    &error_),
            ExistingFile::kNone);
  std::wstring wide;
  ASSERT_TRUE(Widen(Path("folder.ini"), &wide));
  ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
  EXPECT_EQ(disk_->ReadExistingFile(Path("folder.ini"), 100, &bytes, &error_),
            ExistingFile::kFolder);

  // A read-only file is the owner's "leave it": it is not read.
  const std::string kept = Path("kept.ini");
  ASSERT_TRUE(disk_->WriteFileAtomically(kept, "cheat 1\r\n", &error_));
  ASSERT_TRUE(Widen(kept, &wide));
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(disk_->ReadExistingFile(kept, 1000, &bytes, &error_),
            ExistingFile::kReadOnly);
  EXPECT_THAT(Names(), ElementsAre("folder.ini", "kept.ini", "odd.ini"));
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A link named like a game's file is neither read nor written through: it
// is replaced by a file of its own, and a read-only file or a folder it
// points to stays as it was.
TEST_P(Win32DiskTest, ALinkIsReplacedNeverFollowed) {
  std::wstring file_target;
  std::wstring folder_target;
  ASSERT_TRUE(Widen(Path("target.txt"), &file_target));
  ASSERT_TRUE(Widen(Path("target folder"), &folder_target));
  ASSERT_TRUE(
      disk_->WriteFileAtomically(Path("target.txt"), "precious\r\n", &error_));
  ASSERT_TRUE(SetFileAttributesW(file_target.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(folder_target.c_str(), nullptr));
  struct Link {
    const char* name;
    const std::wstring* target;
    DWORD flags;
  };
  const Link links[] = {
      {"to file.ini", &file_target, 0},
      {"to folder.ini", &folder_target, SYMBOLIC_LINK_FLAG_DIRECTORY}};
  for (const Link& link : links) {
    std::wstring wide;
    ASSERT_TRUE(Widen(Path(link.name), &wide));
    if (!CreateSymbolicLinkW(
            wide.c_str(), link.target->c_str(),
            link.flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
      GTEST_SKIP() << "no symbolic links here";
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      GTEST_SKIP() << "links here look like what they point to, or nothing ("
                   << attributes << ", " << GetLastError() << ")";
    }
    std::string bytes;
    EXPECT_EQ(disk_->ReadExistingFile(Path(link.name), 100, &bytes, &error_),
              ExistingFile::kLink)
        << link.name;
    ASSERT_TRUE(disk_->WriteFileAtomically(Path(link.name), "new\r\n", &error_))
        << link.name << ": " << error_;
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) &
                  (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
              0u)
        << link.name;
  }
  std::unique_ptr<ByteSource> source =
      disk_->OpenForReading(Path("target.txt"), &error_);
  ASSERT_TRUE(source) << error_;
  EXPECT_EQ(ReadAll(*source), "precious\r\n");
  source.reset();
  EXPECT_NE(
      GetFileAttributesW(folder_target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  SetFileAttributesW(file_target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Win32DiskTest,
    ::testing::Values(
        PathShape{"Backslashes", "ini", Backslashed},
        PathShape{"ForwardSlashes", "ini", Slashed},
        PathShape{"SpacesAndLetters",
                  "my emu \xc3\xa9t\xc3\xa9\\\xe6\x97\xa5\xe6\x9c\xac ini",
                  Backslashed},
        PathShape{"LowerCaseDrive", "ini", LowerDrive},
        PathShape{"ExtendedLength", "deep\\er\\ini", Extended}),
    [](const ::testing::TestParamInfo<PathShape>& info) {
      return std::string(info.param.name);
    });

// A folder tree deeper than the classic 260 characters: the test's folder

}  // namespace
}  // namespace qv
