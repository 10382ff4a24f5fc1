// Paths on the real Windows system: both separators, drives and shares.

#include "platform/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/disk.h"

namespace qv {
namespace {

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


}  // namespace
}  // namespace qv
