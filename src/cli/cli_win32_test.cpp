// The command line on Windows in a folder tree deeper than the classic 260
// characters.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli_runner.h"
#include "emulator_fixture.h"
#include "generate/game_file.h"
#include "platform/disk.h"
#include "platform/long_path.h"
#include "platform/wide_text_win32.h"

namespace qv {
namespace {

using test::CliRun;
using test::InstallFakeEmulator;
using test::RunCli;
using test::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class DeepTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    deep_ = root_.path();
    for (int i = 0; i < 6; ++i) {
      deep_ += "\\deep" + std::to_string(i) + std::string(44, 'f');
    }
    ASSERT_GT(deep_.size(), 300u);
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
  std::string Deep(const std::string& name) const {
    return deep_ + "\\" + name;
  }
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
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Deep(name);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
    CloseHandle(file);
  }
  std::string ReadDeep(const std::string& name) {
    std::wstring wide;
    EXPECT_TRUE(WidenPath(Deep(name), &wide, nullptr));
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << Deep(name);
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
  }
  // The names in the deep ini folder, sorted.
  std::vector<std::string> IniNames() const {
    std::wstring pattern;
    EXPECT_TRUE(WidenPath(Deep("ini"), &pattern, nullptr));
    pattern += L"\\*";
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = Narrow(found.cFileName);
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
  for (bool slashed : {false, true}) {
    std::string folder = deep_;
    if (slashed) std::replace(folder.begin(), folder.end(), '\\', '/');
    const CliRun run =
        RunCli({"--listing", folder + "/listing.txt", "--ini-dir",
                folder + "/ini", "--catalogue", folder + "/catalogue.txt"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(slashed ? "0 files written, 0 left alone, "
                                             "0 passed over, 2 up to date"
                                           : "2 files written"))
        << run.err;
    EXPECT_THAT(IniNames(), ElementsAre("alpha.ini", "beta.ini"));
  }
}

// The owner's files come out as on Linux: a UTF-16 file stays UTF-16, with
// the tool's lines and the owner's in it, and a file that the tool's lines
// would make too large is counted as that alone.
TEST_F(DeepTreeTest, OwnersFilesKeepTheirEncodingAndHaveOneOutcomeEach) {
  const auto utf16 = [](std::string_view ascii) {
    std::string out;
    for (const char c : ascii) out.append({c, '\0'});
    return out;
  };
  const auto run_into = [&](const std::string& folder) {
    return RunCli({"--listing", Deep("listing.txt"), "--ini-dir", Deep(folder),
                   "--catalogue", Deep("catalogue.txt"), "--keys", "current"});
  };
  // The tool's lines, as it writes them into a folder of no files.
  MakeFolder(Deep("fresh"));
  ASSERT_EQ(run_into("fresh").exit_code, 0);
  const std::string tools = ReadDeep("fresh\\alpha.ini");
  ASSERT_THAT(tools, HasSubstr("## alpha ##\r\n"));

  WriteDeep("ini\\alpha.ini",
            "\xFF\xFE" + utf16("ctrlr abc\r\nresolution 1x1\r\n"));
  const std::string full = std::string(kMaxGameIniBytes - 2, 'x') + "\r\n";
  WriteDeep("ini\\beta.ini", full);
  const CliRun run = run_into("ini");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("1 files written, 0 left alone, 0 passed "
                                 "over, 0 up to date, 1 with lines of their "
                                 "own kept, 1 too large to update"))
      << run.err;
  EXPECT_EQ(ReadDeep("ini\\beta.ini"), full);
  EXPECT_EQ(ReadDeep("ini\\alpha.ini"),
            "\xFF\xFE" + utf16(tools + "ctrlr abc\r\n"));
}

// --remove on Windows: a UTF-16 file of the owner's comes back as it was,
// still UTF-16; a read-only file is left alone and named; the tool's own
// file goes.
TEST_F(DeepTreeTest, RemoveGivesBackTheOwnersFilesAndLeavesReadOnlyOnes) {
  const auto utf16 = [](std::string_view ascii) {
    std::string out;
    for (const char c : ascii) out.append({c, '\0'});
    return out;
  };
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--listing",   Deep("listing.txt"),
                                     "--ini-dir",   Deep("ini"),
                                     "--catalogue", Deep("catalogue.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  };
  const std::string owners = "\xFF\xFE" + utf16("ctrlr abc\r\nvolume -10\r\n");
  WriteDeep("ini\\alpha.ini", owners);
  WriteDeep("ini\\mame.ini", "rompath roms\r\n");
  ASSERT_EQ(run({}).exit_code, 0);
  ASSERT_NE(ReadDeep("ini\\alpha.ini"), owners);
  const std::string beta = ReadDeep("ini\\beta.ini");
  std::wstring wide;
  ASSERT_TRUE(WidenPath(Deep("ini\\beta.ini"), &wide, nullptr));
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));

  const CliRun removed = run({"--remove"});
  EXPECT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_THAT(removed.err,
              HasSubstr(Deep("ini") + "\\beta.ini: read-only; left alone"));
  EXPECT_THAT(removed.err,
              HasSubstr("2 games read, 0 files removed, 1 kept lines of their "
                        "own (rewritten without the tool's), 0 without the "
                        "tool's lines (left alone), 0 passed over, 1 "
                        "read-only"))
      << removed.err;
  EXPECT_EQ(ReadDeep("ini\\alpha.ini"), owners);
  EXPECT_EQ(ReadDeep("ini\\beta.ini"), beta);
  EXPECT_EQ(ReadDeep("ini\\mame.ini"), "rompath roms\r\n");

  // Writable again, the tool's own file goes.
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
  const CliRun again = run({"--remove"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("2 games read, 1 files removed, 0 kept"))
      << again.err;
  EXPECT_THAT(IniNames(), ElementsAre("alpha.ini", "mame.ini"));
  EXPECT_EQ(ReadDeep("ini\\alpha.ini"), owners);
}

// The emulator in the deep tree: it starts (from its short form where the
// system has one), or the run says why it cannot (wine starts no program
// from a path over 260 characters); it is never called missing.
TEST_F(DeepTreeTest, AnEmulatorThereIsNeverCalledMissing) {
  const std::string mame = InstallFakeEmulator(
      Deep("mame.exe"), "-listinfo out " + Deep("listing.txt") + "\n");
  const CliRun run =
      RunCli({"--mame", mame, "--catalogue", Deep("catalogue.txt")});
  EXPECT_THAT(run.err, Not(HasSubstr(kFileNotFound)));
  if (run.exit_code == 0) {
    EXPECT_THAT(run.err, HasSubstr("2 files written"));
    EXPECT_THAT(IniNames(), ElementsAre("alpha.ini", "beta.ini"));
  } else {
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
  std::string longest = deep_;
  while (longest.size() <= kLongestPath)
    longest += "\\" + std::string(200, 'x');
  const Case cases[] = {
      {longest + "\\mame.exe", PathFault::kTooLong},
      {Deep("what?.exe"), PathFault::kRefusedCharacter},
      {Deep("a|b\\mame.exe"), PathFault::kRefusedCharacter},
  };
  const std::unique_ptr<Disk> disk = MakeRealDisk();
  for (const Case& c : cases) {
    const std::string text = PathFaultText(c.fault);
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
  EXPECT_EQ(disk->PathProblem(Deep("mame.exe")), "");
}

}  // namespace
}  // namespace qv
