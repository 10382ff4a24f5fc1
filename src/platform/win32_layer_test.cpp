// The Windows layer on the real system: text at the edge, paths, and the
// disk with the shapes of path and the faults a Windows user meets.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "emulator_fixture.h"
#include "generate/game_file.h"
#include "platform/disk.h"
#include "platform/long_path.h"
#include "platform/paths.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::CliRun;
using testing::InstallFakeEmulator;
using testing::RunCli;
using testing::TempFolder;
using namespace std::string_literals;

// Going through char8_t makes the path read the bytes as UTF-8. From a plain std::string, Windows
// would read them in the active code page.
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

// Reads in pieces of 1024 bytes until Read returns zero or less. An error ends the loop just as
// the end of the data does, and its text is dropped, so callers notice a failed read only by
// comparing the bytes.
std::string ReadAll(ByteSource& source) {
  std::string out;
  char buffer[1024];
  std::string error;
  for (std::ptrdiff_t n; (n = source.Read(buffer, sizeof buffer, &error)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(Win32TextTest, Utf8RoundTripsAndBadBytesAreRejected) {
  // The four-byte character goes through a UTF-16 surrogate pair and must come back as the same
  // four bytes.
  const std::string good[] = {"", "plain", "caf\xc3\xa9",
                              "\xe6\x97\xa5\xe6\x9c\xac",
                              "\xf0\x9f\x98\x80 beyond the first plane"};
  for (const std::string& text : good) {
    std::wstring wide;
    ASSERT_TRUE(Widen(text, &wide)) << text;
    EXPECT_EQ(Narrow(wide), text);
  }
  EXPECT_EQ(Narrow(L"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
  // The last entry needs its explicit length of 3. Built from the literal alone, it would stop at
  // the NUL and be the valid text "a".
  const std::string bad[] = {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80",
                             std::string("a\0b", 3)};
  for (const std::string& text : bad) {
    // Old contents must not survive a refused conversion, or a caller could go on with the wrong
    // name.
    std::wstring wide = L"left over";
    EXPECT_FALSE(Widen(text, &wide)) << ::testing::PrintToString(text);
    EXPECT_TRUE(wide.empty());
  }
}

TEST(Win32TextTest, ErrorCodesGiveTheSharedTexts) {
  struct Row {
    DWORD code;
    std::string text;
  };
  // Two codes for each shared text: a missing file and a missing folder read the same, and so do
  // denied access and a file in use.
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kFileNotFound},
      {ERROR_ACCESS_DENIED, kFileAccessDenied},
      {ERROR_SHARING_VIOLATION, kFileAccessDenied},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Win32ErrorText(row.code), row.text) << row.code;
  }
  // Others get the system's own words.
  for (const DWORD code : {ERROR_DISK_FULL, ERROR_BAD_EXE_FORMAT}) {
    const std::string text = Win32ErrorText(code);
    // Must hold before the call to back() below, which is undefined on an empty string.
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, kFileNotFound);
    EXPECT_NE(text, kFileAccessDenied);
    EXPECT_NE(text.back(), '\n');
  }
}

TEST(Win32PathsTest, BothSeparatorsDrivesAndShares) {
  struct Folder {
    const char* path;
    const char* folder;
  };
  // The cut falls at the last separator of either kind, and that separator goes too:
  // "emu/sub\\mame.exe" gives "emu/sub". At the root of a drive only "C:" is left.
  const Folder folders[] = {
      {"C:\\emu\\mame.exe", "C:\\emu"},
      {"C:/emu/mame.exe", "C:/emu"},
      {"C:\\mame.exe", "C:"},
      {"\\\\server\\share\\emu\\mame.exe", "\\\\server\\share\\emu"},
      {"emu/sub\\mame.exe", "emu/sub"},
      {"emu\\sub/mame.exe", "emu\\sub"},
      {"D:\\my emu \xc3\xa9\\mame.exe", "D:\\my emu \xc3\xa9"},
  };
  for (const Folder& row : folders) {
    EXPECT_EQ(FolderOf(row.path), row.folder) << row.path;
  }
  struct Join {
    const char* folder;
    const char* joined;
  };
  // A folder spelled with forward slashes alone is joined with one; the others get a backslash,
  // and a trailing separator is not doubled. "C:" must become "C:\\ini", since "C:ini" would mean
  // the current folder of that drive.
  const Join joins[] = {
      {"C:\\emu", "C:\\emu\\ini"},
      {"C:/emu", "C:/emu/ini"},
      {"C:", "C:\\ini"},
      {"C:\\", "C:\\ini"},
      {"emu/sub\\x", "emu/sub\\x\\ini"},
      {"\\\\server\\share", "\\\\server\\share\\ini"},
  };
  for (const Join& row : joins) {
    EXPECT_EQ(JoinPath(row.folder, "ini"), row.joined) << row.folder;
  }
  const std::string self = RunningExecutablePath();
  // Ties the test to the name of its own program: renaming the test executable breaks this line.
  EXPECT_TRUE(self.ends_with("qv_tests.exe")) << self;
  EXPECT_EQ(ProgramFolder(), FolderOf(self));
  EXPECT_TRUE(MakeRealDisk()->FolderExists(ProgramFolder())) << self;
}

// One shape of path for the disk's whole contract.
struct PathShape {
  // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  // The folder to write in, from the test's folder (made first), and the
  // way to join to it.
  std::string subfolder;
  // Builds the spelling handed to the disk. It changes only how the path is written, not which
  // folder it means.
  std::string (*spell)(const std::string& root, const std::string& rest);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathShape. Without it a failing test would print the raw bytes of the struct.
void PrintTo(const PathShape& shape, std::ostream* os) { *os << shape.name; }

// Changes the separators of the root as well as of the rest: "C:/t" and "a/b" give "C:\\t\\a\\b".
std::string Backslashed(const std::string& root, const std::string& rest) {
  std::string out = root + "\\" + rest;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// The mirror of Backslashed: "C:\\t" and "a\\b" give "C:/t/a/b".
std::string Slashed(const std::string& root, const std::string& rest) {
  std::string out = root + "/" + rest;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string LowerDrive(const std::string& root, const std::string& rest) {
  std::string out = Backslashed(root, rest);
  // Touches only a path that starts with a drive letter; a share path has a backslash in second
  // place and stays as it is.
  if (out.size() > 1 && out[1] == ':') out[0] = static_cast<char>(std::tolower(out[0]));
  return out;
}

// The extended-length form that long and share paths use.
std::string Extended(const std::string& root, const std::string& rest) {
  // Windows does not turn forward slashes into backslashes behind this prefix, so the path has to
  // be built with Backslashed. It also has to be absolute.
  return "\\\\?\\" + Backslashed(root, rest);
}

// Runs the disk's contract once for each shape of path. The disk sees the folder only as folder_
// spells it, while setup and Names() reach the same folder through its plain backslashed path. A
// file that the disk put elsewhere because of the spelling would therefore be missing from
// Names().
class Win32DiskTest : public ::testing::TestWithParam<PathShape> {
 protected:
  void SetUp() override {
    // Made through std::filesystem and before any test body runs, so the setup does not lean on
    // the disk under test.
    fs::create_directories(FromUtf8(Backslashed(root_.path(), GetParam().subfolder)));
    folder_ = GetParam().spell(root_.path(), GetParam().subfolder);
  }
  std::string Path(const std::string& name) const {
    return JoinPath(folder_, name);
  }
  // Lists everything in the folder, so an exact match also shows that no temporary file was left.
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
  // The first text is 5000 bytes and the second only 5, so a replacement that wrote over the old
  // bytes without shortening the file would show in the size and the contents below.
  ASSERT_TRUE(disk_->WriteFileAtomically(path, std::string(5000, 'o'), &error_))
      << path << ": " << error_;
  ASSERT_TRUE(disk_->WriteFileAtomically(path, "new\r\n", &error_)) << error_;
  EXPECT_TRUE(disk_->FileExists(path));
  EXPECT_FALSE(disk_->FolderExists(path));
  std::unique_ptr<ByteSource> source = disk_->OpenForReading(path, &error_);
  ASSERT_TRUE(source) << error_;
  // Three letters, a carriage return and a line feed: the line end is counted and kept as written.
  EXPECT_EQ(source->SizeHint(), 5);
  EXPECT_EQ(ReadAll(*source), "new\r\n");
  // Lets go of the file before it is removed; on Windows a handle still open can stand in the way
  // of that.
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
  EXPECT_TRUE(disk_->FlushFolder(folder_, &error_)) << folder_ << ": " << error_;
  // The error must name the missing folder, not merely report that the flush failed.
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
  // Moving a new file over the old one must not get round the attribute: the write has to fail
  // with attribute and bytes both unchanged.
  EXPECT_FALSE(disk_->WriteFileAtomically(path, "new\r\n", &error_));
  EXPECT_EQ(error_, kFileAccessDenied);
  EXPECT_TRUE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY);
  std::unique_ptr<ByteSource> source = disk_->OpenForReading(path, &error_);
  ASSERT_TRUE(source) << error_;
  EXPECT_EQ(ReadAll(*source), "kept\r\n");
  source.reset();
  // The refused write must also have cleaned up whatever it made on the way.
  EXPECT_THAT(Names(), ElementsAre("kept.ini"));
}

TEST_P(Win32DiskTest, FaultsAreNamedAndLeaveNothingBehind) {
  // A file another program holds open without sharing cannot be read or
  // replaced; the old bytes stay.
  const std::string locked = Path("locked.ini");
  ASSERT_TRUE(disk_->WriteFileAtomically(locked, "old\r\n", &error_)) << error_;
  std::wstring wide;
  ASSERT_TRUE(Widen(locked, &wide));
  // A share mode of 0 refuses other opens until this handle is closed, even from the same process.
  const HANDLE holder = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(disk_->OpenForReading(locked, &error_));
  EXPECT_EQ(error_, kFileAccessDenied);
  EXPECT_FALSE(disk_->WriteFileAtomically(locked, "new\r\n", &error_));
  // Only the presence of a message is checked here, while the refused read above must give the
  // exact text.
  EXPECT_FALSE(error_.empty());
  CloseHandle(holder);
  // Opens now that the holder is closed, which shows that the refusal came from the sharing and
  // that the failed write changed nothing.
  std::unique_ptr<ByteSource> source = disk_->OpenForReading(locked, &error_);
  ASSERT_TRUE(source) << error_;
  EXPECT_EQ(ReadAll(*source), "old\r\n");
  source.reset();

  struct Fault {
    std::string path;
    std::string text;
  };
  ASSERT_TRUE(Widen(Path("folder.ini"), &wide));
  // A folder with the name of an ini file, to stand where the disk expects a file.
  ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
  // Three causes with three texts: the parent folder is missing, a folder has the name, or the
  // name is not UTF-8.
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
  // Only the two entries made on purpose remain, so none of the refused writes left a file.
  EXPECT_THAT(Names(), ElementsAre("folder.ini", "locked.ini"));
}

// An existing file is read as bytes within a limit; anything else is not
// read; a read-only file is left alone, and one file's update keeps the
// owner's lines, as on every system.
TEST_P(Win32DiskTest, ReadsAnExistingFileAsBytes) {
  // The s suffix keeps the NUL inside the string; without it the text would end after "a". The
  // lone carriage return, the byte that is not UTF-8 and the missing last line end must all come
  // back unchanged.
  const std::string odd = "a\0b\rc\r\n\xff no end"s;
  const std::string path = Path("odd.ini");
  ASSERT_TRUE(disk_->WriteFileAtomically(path, odd, &error_)) << error_;
  std::string bytes;
  // The limit is inclusive: the file has 15 bytes, so a limit of 15 reads it and 14 gives
  // kTooLarge.
  EXPECT_EQ(disk_->ReadExistingFile(path, odd.size(), &bytes, &error_),
            ExistingFile::kFile)
      << error_;
  EXPECT_EQ(bytes, odd);
  EXPECT_EQ(disk_->ReadExistingFile(path, odd.size() - 1, &bytes, &error_),
            ExistingFile::kTooLarge);
  EXPECT_EQ(disk_->ReadExistingFile(Path("nothing.ini"), 100, &bytes, &error_),
            ExistingFile::kNone);
  // A missing parent folder counts as no file, the same answer as for a missing name.
  EXPECT_EQ(disk_->ReadExistingFile(Path("missing folder\\x.ini"), 100, &bytes,
                                    &error_),
            ExistingFile::kNone);
  std::wstring wide;
  ASSERT_TRUE(Widen(Path("folder.ini"), &wide));
  ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
  EXPECT_EQ(disk_->ReadExistingFile(Path("folder.ini"), 100, &bytes, &error_),
            ExistingFile::kFolder);

  const std::string fresh = "## sf2 ##\r\n\r\nhwstretch 0\r\nresolution 384x224\r\n";
  const std::string sf2 = Path("sf2.ini");
  // The old file ends its lines with bare carriage returns, so the update has to split on those to
  // find its two settings.
  ASSERT_TRUE(disk_->WriteFileAtomically(sf2, "cheat 1\rresolution 1x1\r", &error_));
  GameFileResult result;
  ASSERT_TRUE(UpdateGameIni(*disk_, sf2, "sf2", fresh, IniOptions{}, false,
                            &result, &error_))
      << error_;
  EXPECT_EQ(disk_->ReadExistingFile(sf2, 1000, &bytes, &error_),
            ExistingFile::kFile);
  // "resolution 1x1" gives way to the new resolution, while "cheat 1", which the new text does not
  // set, is carried over to the end and gets a full CRLF.
  EXPECT_EQ(bytes, fresh + "cheat 1\r\n");
  ASSERT_TRUE(Widen(sf2, &wide));
  // A read-only file is the owner's "leave it": neither read nor written.
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(disk_->ReadExistingFile(sf2, 1000, &bytes, &error_),
            ExistingFile::kReadOnly);
  const std::string other = "## sf2 ##\r\n\r\nhwstretch 1\r\nresolution 640x480\r\n";
  // Returns true although nothing is written: a read-only file is reported through the outcome,
  // not as an error.
  ASSERT_TRUE(UpdateGameIni(*disk_, sf2, "sf2", other, IniOptions{}, false,
                            &result, &error_))
      << error_;
  EXPECT_EQ(result.outcome, WriteOutcome::kReadOnly);
  EXPECT_THAT(Names(), ElementsAre("folder.ini", "odd.ini", "sf2.ini"));
  // Made writable again at the end, because Windows refuses an ordinary delete of a read-only
  // file.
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
  ASSERT_TRUE(disk_->WriteFileAtomically(Path("target.txt"), "precious\r\n",
                                         &error_));
  // Read-only, so that a write going through the link would be refused instead of replacing the
  // link.
  ASSERT_TRUE(SetFileAttributesW(file_target.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(folder_target.c_str(), nullptr));
  struct Link {
    const char* name;
    const std::wstring* target;
    DWORD flags;
  };
  // Windows keeps file links and folder links apart, so the link to a folder needs its own flag.
  const Link links[] = {{"to file.ini", &file_target, 0},
                        {"to folder.ini", &folder_target,
                         SYMBOLIC_LINK_FLAG_DIRECTORY}};
  for (const Link& link : links) {
    std::wstring wide;
    ASSERT_TRUE(Widen(Path(link.name), &wide));
    // Creating links takes a privilege or developer mode. Without either the test is skipped, as
    // this says nothing about the disk.
    if (!CreateSymbolicLinkW(wide.c_str(), link.target->c_str(),
                             link.flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
      GTEST_SKIP() << "no symbolic links here";
    }
    // GetFileAttributesW describes the link itself, not its target, so a real link shows the
    // reparse bit here.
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
    // Both bits must be clear: the name now belongs to a plain file, neither a link nor a folder.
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
  // Replacing the folder link must not have removed the folder behind it.
  EXPECT_NE(GetFileAttributesW(folder_target.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            0u);
  SetFileAttributesW(file_target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Two shapes go beyond separators: one has spaces and letters outside ASCII in its folder names,
// the other lies several folders deep behind the extended prefix.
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
// and six names of 49 letters, over 300 in all.
class DeepTreeTest : public ::testing::Test {
 protected:
  // Builds the tree, then puts in it what a run reads: a catalogue of two sizes and a listing of
  // two games with just those sizes. The tests therefore expect two ini files, alpha and beta.
  void SetUp() override {
    deep_ = root_.path();
    for (int i = 0; i < 6; ++i) {
      // A separator, "deep", one digit and 44 letters make 50 characters a level, so six levels
      // add 300 to the root.
      deep_ += "\\deep" + std::to_string(i) + std::string(44, 'f');
    }
    ASSERT_GT(deep_.size(), 300u);
    // CreateDirectoryW makes one level at a time, so the path is cut at each separator in turn.
    // The first cut is the root itself, which exists already. The last level has no separator
    // after it and is made after the loop.
    for (std::size_t at = root_.path().size() + 1; at != std::string::npos;
         at = deep_.find('\\', at + 1)) {
      MakeFolder(deep_.substr(0, at));
    }
    MakeFolder(deep_);
    MakeFolder(Deep("ini"));
    WriteDeep("catalogue.txt", "h width height\r\n320 240\r\n640 480\r\n");
    WriteDeep("listing.txt",
              "game (\n\tname alpha\n\tvideo ( screen raster orientation "
              "horizontal x 320 y 240 aspectx 4 aspecty 3 freq 60 )\n)\n"
              "game (\n\tname beta\n\tvideo ( screen raster orientation "
              "horizontal x 640 y 480 aspectx 4 aspecty 3 freq 60 )\n)\n");
  }
  std::string Deep(const std::string& name) const { return deep_ + "\\" + name; }
  // Accepts a folder that is already there, which the first step of SetUp relies on. GetLastError
  // has to be asked right after the failed call, before another call can change it.
  static void MakeFolder(const std::string& path) {
    std::wstring wide;
    ASSERT_TRUE(WidenPath(path, &wide, nullptr)) << path;
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS)
        << path;
  }
  void WriteDeep(const std::string& name, const std::string& bytes) {
    std::wstring wide;
    ASSERT_TRUE(WidenPath(Deep(name), &wide, nullptr));
    // Opened without sharing, so it must be closed again before a run can read the file.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Deep(name);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
    CloseHandle(file);
  }
  // The names in the deep ini folder, sorted.
  std::vector<std::string> IniNames() const {
    std::wstring pattern;
    EXPECT_TRUE(WidenPath(Deep("ini"), &pattern, nullptr));
    pattern += L"\\*";
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    // A search that cannot start gives an empty list, which looks the same as an empty folder.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = Narrow(found.cFileName);
      // The search also returns the entries for the folder itself and its parent.
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder root_;
  std::string deep_;
};

// The whole run from a saved listing: catalogue, listing and ini folder all
// in the deep tree, with either separator. The second run reads the files
// the first wrote, through the other separator, and finds them up to date.
TEST_F(DeepTreeTest, TheRunWorksInAThreeHundredCharacterTree) {
  // The order matters: the first pass writes the two files and the second must find them.
  for (bool slashed : {false, true}) {
    std::string folder = deep_;
    if (slashed) std::replace(folder.begin(), folder.end(), '\\', '/');
    // The last separator is a forward slash on both passes, so the first run gets paths that mix
    // the two kinds.
    const CliRun run =
        RunCli({"--listing", folder + "/listing.txt", "--ini-dir",
                folder + "/ini", "--catalogue", folder + "/catalogue.txt"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The second pass must count both games as up to date, which it can do only by finding and
    // reading the files under their other spelling.
    EXPECT_THAT(run.err, HasSubstr(slashed ? "0 files written, 0 left alone, "
                                             "0 passed over, 2 up to date"
                                           : "2 files written"))
        << run.err;
    EXPECT_THAT(IniNames(), ElementsAre("alpha.ini", "beta.ini"));
  }
}

// The emulator in the deep tree: it starts (from its short form where the
// system has one), or the run says why it cannot (wine starts no program
// from a path over 260 characters); it is never called missing.
TEST_F(DeepTreeTest, AnEmulatorThereIsNeverCalledMissing) {
  const std::string mame = InstallFakeEmulator(
      Deep("mame.exe"), "-listinfo out " + Deep("listing.txt") + "\n");
  // No --ini-dir is given, so the files are expected in the ini folder beside the emulator.
  const CliRun run =
      RunCli({"--mame", mame, "--catalogue", Deep("catalogue.txt")});
  EXPECT_THAT(run.err, Not(HasSubstr(kFileNotFound)));
  if (run.exit_code == 0) {
    EXPECT_THAT(run.err, HasSubstr("2 files written"));
    EXPECT_THAT(IniNames(), ElementsAre("alpha.ini", "beta.ini"));
  } else {
    // The other permitted ending: exit code 1, the reason with the full path, and no ini file
    // written.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(std::string("Can't start the emulator ") +
                                   mame + ": " + kPathTooLongToStart));
    EXPECT_THAT(IniNames(), IsEmpty());
  }
}

// A path even the extended form cannot carry is named with the reason, by
// the disk and by the run, never as a file that is not there.
TEST_F(DeepTreeTest, APathWindowsCannotTakeIsNamed) {
  struct Case {
    std::string path;
    PathFault fault;
  };
  // Grows by 201 characters a step, a separator and a name of 200, until it passes kLongestPath.
  // Each added name stays under the 255 characters Windows allows for one, so only the total is
  // too long.
  std::string longest = deep_;
  while (longest.size() <= kLongestPath) longest += "\\" + std::string(200, 'x');
  // A refused character must be caught in a folder's name as well as in the file's own.
  const Case cases[] = {
      {longest + "\\mame.exe", PathFault::kTooLong},
      {Deep("what?.exe"), PathFault::kRefusedCharacter},
      {Deep("a|b\\mame.exe"), PathFault::kRefusedCharacter},
  };
  const std::unique_ptr<Disk> disk = MakeRealDisk();
  for (const Case& c : cases) {
    const std::string text = PathFaultText(c.fault);
    // PathProblem, reading and writing must agree on the text. None of these files exists, so a
    // disk that simply tried the path could report it as missing instead.
    EXPECT_EQ(disk->PathProblem(c.path), text);
    std::string error;
    EXPECT_FALSE(disk->OpenForReading(c.path, &error));
    EXPECT_EQ(error, text);
    EXPECT_FALSE(disk->WriteFileAtomically(c.path, "x", &error));
    EXPECT_EQ(error, text);
    // A command line carries at most 32,767 characters in all.
    if (c.path.size() > 30000) continue;
    const CliRun run = RunCli({"--mame", c.path});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.path + ": " + text));
    EXPECT_THAT(run.err, Not(HasSubstr(kFileNotFound)));
  }
  // An empty text means the path can be used. This test never makes mame.exe, so the answer is
  // about the path, not about whether a file is there.
  EXPECT_EQ(disk->PathProblem(Deep("mame.exe")), "");
}

}  // namespace
}  // namespace qv
