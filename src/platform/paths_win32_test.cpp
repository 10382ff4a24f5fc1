// Paths on the real Windows system: both separators, drives and shares.

#include "platform/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "test_support.h"

namespace qv {
namespace {

using test::Variables;

TEST(Win32PathsTest, BothSeparatorsDrivesAndShares) {
  struct Folder {
    const char* path;
    const char* folder;
  };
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
  EXPECT_TRUE(self.ends_with("qv_tests.exe")) << self;
  EXPECT_EQ(ProgramFolder(), FolderOf(self));
  EXPECT_TRUE(MakeRealDisk()->FolderExists(ProgramFolder())) << self;
}

// As the emulator expands the folders of its paths on Windows: the system's
// own rule, %NAME%, an unknown name left as written.
TEST(Win32PathsTest, VariablesExpandAsTheSystemExpandsThem) {
  const VariableLookup variable =
      Variables({{"USERPROFILE", "C:\\Users\\ann"}, {"GAMES", "D:\\games"}});
  struct Row {
    const char* text;
    const char* expanded;
  };
  const Row rows[] = {
      {"%USERPROFILE%\\mame", "C:\\Users\\ann\\mame"},
      {"%GAMES%\\ini;ini", "D:\\games\\ini;ini"},
      {"%UNSET%\\ini", "%UNSET%\\ini"},
      {"100%", "100%"},
      {"%UNSET%GAMES%", "%UNSET%GAMES%"},
      {"%%", "%%"},
      {"$HOME\\ini", "$HOME\\ini"},
      {"~\\ini", "~\\ini"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExpandVariables(row.text, variable), row.expanded) << row.text;
  }
}

TEST(Win32PathsTest, AProgramNamedAloneIsLookedUpAsTheCommandPromptDoes) {
  const ProgramSearch search = SystemProgramSearch(Variables(
      {{"PATH", "C:\\Windows;;\"D:\\My Games\";"}, {"PATHEXT", ".COM;.EXE"}}));
  // The current folder first, then the PATH.
  EXPECT_EQ(search.folders,
            (std::vector<std::string>{".", "C:\\Windows", "D:\\My Games"}));
  EXPECT_EQ(search.extensions, (std::vector<std::string>{".COM", ".EXE"}));
  EXPECT_EQ(ProgramCandidates("mame", search),
            (std::vector<std::string>{
                ".\\mame.COM", ".\\mame.EXE", "C:\\Windows\\mame.COM",
                "C:\\Windows\\mame.EXE", "D:\\My Games\\mame.COM",
                "D:\\My Games\\mame.EXE"}));
  EXPECT_EQ(ProgramCandidates("mame.exe", search).front(), ".\\mame.exe");
  EXPECT_EQ(SystemProgramSearch(Variables({})).extensions,
            (std::vector<std::string>{".COM", ".EXE", ".BAT", ".CMD"}));
}

TEST(Win32PathsTest, FullPathsAndFolderParts) {
  EXPECT_TRUE(IsAbsolutePath("C:\\mame"));
  EXPECT_TRUE(IsAbsolutePath("c:/mame"));
  EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
  EXPECT_FALSE(IsAbsolutePath("C:mame"));
  EXPECT_FALSE(IsAbsolutePath("\\mame"));
  EXPECT_FALSE(IsAbsolutePath("ini"));
  EXPECT_TRUE(HasFolderPart("C:mame.exe"));
  EXPECT_TRUE(HasFolderPart("emu/mame.exe"));
  EXPECT_FALSE(HasFolderPart("mame.exe"));
  EXPECT_EQ(FullPath("C:/Games/MAME/ini"), "C:\\Games\\MAME\\ini");
  EXPECT_TRUE(IsAbsolutePath(FullPath("ini")));
  EXPECT_EQ(HomeFolder(Variables({{"USERPROFILE", "C:\\Users\\ann"}})),
            "C:\\Users\\ann");
}

}  // namespace
}  // namespace qv
