// A game INI file brought up to date through the Windows disk, and a run's
// files through the command line's writer: what the system is asked.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "generate/game_file.h"
#include "generate/ini_sink.h"
#include "platform/disk.h"
#include "platform/disk_win32.h"
#include "platform/file_flushes_win32_fake.h"
#include "platform/paths.h"
#include "platform/wide_text_win32.h"
#include "cli_runner.h"
#include "test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::CountedFlushes;
using test::TempFolder;

// One file's update keeps the owner's lines, with the system's line ends;
// a read-only file is the owner's "leave it": neither read nor written.
TEST(GameFileWin32Test, AnUpdateKeepsTheOwnersLinesAndALeftAloneFileStays) {
  TempFolder root;
  std::unique_ptr<Disk> disk = MakeRealDisk();
  std::string error;
  const std::string fresh =
      "## sf2 ##\r\n\r\nhwstretch 0\r\nresolution 384x224\r\n";
  const std::string sf2 = JoinPath(root.path(), "sf2.ini");
  ASSERT_TRUE(
      disk->WriteFileAtomically(sf2, "cheat 1\rresolution 1x1\r", &error));
  GameFileResult result;
  // Both set the classic keys of a game that is not stretched.
  const GameKeys keys = KeysWritten(KeySet::kClassic, false, false);
  ASSERT_TRUE(UpdateGameIni(*disk, sf2, "sf2", fresh, keys, IniOptions{}, false,
                            &result, &error))
      << error;
  EXPECT_EQ(test::ReadFileBytes(sf2), fresh + "cheat 1\r\n");
  std::wstring wide;
  ASSERT_TRUE(Widen(sf2, &wide));
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string other =
      "## sf2 ##\r\n\r\nhwstretch 1\r\nresolution 640x480\r\n";
  ASSERT_TRUE(UpdateGameIni(*disk, sf2, "sf2", other, keys, IniOptions{}, false,
                            &result, &error))
      << error;
  EXPECT_EQ(result.outcome, WriteOutcome::kReadOnly);
  EXPECT_EQ(test::ReadFileBytes(sf2), fresh + "cheat 1\r\n");
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A run's files through the command line's writer: the full flushes, the
// folder's at the end included, stay at one per hundred files and two.
TEST(WriterFlushesTest, FullFlushesPerRunStayFew) {
  constexpr int kGames = 500;
  TempFolder root;
  const std::string folder = JoinPath(root.path(), "ini");
  fs::create_directories(folder);
  std::atomic<int> write_outs{0};
  std::atomic<int> fulls{0};
  std::unique_ptr<Disk> disk = MakeWin32Disk(std::make_unique<CountedFlushes>(
      CountedFlushes::Fault::kNone, -1, &write_outs, &fulls));
  std::unique_ptr<IniSink> sink = MakeWriterThreadSink(*disk);
  std::string error;
  for (int i = 0; i < kGames; ++i) {
    IniJob job;
    job.game_name = "g" + std::to_string(i);
    job.path = JoinPath(folder, job.game_name + ".ini");
    job.contents = "## " + job.game_name + " ##\r\n";
    job.options.overwrite = true;
    ASSERT_TRUE(sink->Put(std::move(job), &error)) << error;
  }
  ASSERT_TRUE(sink->Finish(&error)) << error;
  ASSERT_TRUE(disk->FlushFolder(folder, &error)) << error;
  EXPECT_EQ(sink->Written(), kGames);
  EXPECT_EQ(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
      kGames);
  EXPECT_EQ(write_outs.load(), kGames);
  EXPECT_LE(fulls.load(), kGames / 100 + 2);
}

}  // namespace
}  // namespace qv
