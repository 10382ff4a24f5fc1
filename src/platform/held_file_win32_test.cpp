// A file that another program holds for a moment, on the real system: a
// helper program (tests/hold_file.cpp) opens a game's file, or the group's
// scratch file, without sharing its deletion, as a virus scanner does, and
// the Windows disk gets through by trying again; what lasts (a read-only
// file, a folder) is not waited for.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "platform/command_line.h"
#include "platform/disk.h"
#include "platform/disk_win32.h"
#include "platform/file_flushes_win32.h"
#include "platform/held_file_win32.h"
#include "platform/held_retry.h"
#include "platform/paths.h"
#include "platform/wide_text_win32.h"
#include "sample_data.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using ::testing::HasSubstr;

// The helper program holding `path` (sharing "none" or "read-write") until
// it is released or `hold_ms` have passed.
class Holder {
 public:
  Holder(const std::string& path, const std::string& share, int hold_ms) {
    const std::string program = std::string(QV_BIN_DIR) + "/hold_file.exe";
    std::wstring application;
    std::wstring command;
    if (!Widen(program, &application) ||
        !Widen(
            WindowsCommandLine(program, {path, share, std::to_string(hold_ms)}),
            &command)) {
      return;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE input_read = nullptr;
    HANDLE output_read = nullptr;
    HANDLE output_write = nullptr;
    if (!CreatePipe(&input_read, &input_, &inherit, 0)) return;
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    if (!CreatePipe(&output_read, &output_write, &inherit, 0)) {
      CloseHandle(input_read);
      return;
    }
    SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    startup.hStdOutput = output_write;
    startup.hStdError = output_write;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(
        application.c_str(), command.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    CloseHandle(input_read);
    CloseHandle(output_write);
    if (started) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
      // It holds the file once it says so.
      std::string said;
      char buffer[64];
      DWORD n = 0;
      while (said.find('\n') == std::string::npos &&
             ReadFile(output_read, buffer, sizeof buffer, &n, nullptr) &&
             n > 0) {
        said.append(buffer, n);
      }
      // A line, its end as the helper's C run time writes it.
      held_ = said.rfind("held", 0) == 0;
      said_ = said;
    }
    CloseHandle(output_read);
  }
  ~Holder() { Release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool held() const { return held_; }
  // What it said, when it did not hold the file.
  const std::string& said() const { return said_; }

  // Lets go of the file, and waits until it has.
  void Release() {
    if (input_ != nullptr) CloseHandle(input_);
    input_ = nullptr;
    if (process_ == nullptr) return;
    WaitForSingleObject(process_, 30000);
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE input_ = nullptr;
  HANDLE process_ = nullptr;
  bool held_ = false;
  std::string said_;
};

// The system's clock and sleep, counting the pauses; the first pause lets
// the holder go, so that a file is held exactly until the disk has met it
// held once.
class ReleasingWaiter : public HeldRetry::Waiter {
 public:
  ReleasingWaiter(std::atomic<int>* pauses, std::function<void()> on_first)
      : pauses_(*pauses), on_first_(std::move(on_first)) {}
  HeldRetry::Clock::time_point Now() override { return system_->Now(); }
  void Sleep(HeldRetry::Clock::duration pause) override {
    if (pauses_++ == 0 && on_first_) on_first_();
    system_->Sleep(pause);
  }

 private:
  const std::unique_ptr<HeldRetry::Waiter> system_ = MakeSystemWaiter();
  std::atomic<int>& pauses_;
  std::function<void()> on_first_;
};

// A clock that moves only by the pauses it is asked for, at once: a file
// held for good costs the test no time.
class InstantWaiter : public HeldRetry::Waiter {
 public:
  explicit InstantWaiter(std::atomic<int>* pauses) : pauses_(*pauses) {}
  HeldRetry::Clock::time_point Now() override { return now_; }
  void Sleep(HeldRetry::Clock::duration pause) override {
    ++pauses_;
    now_ += pause;
  }

 private:
  std::atomic<int>& pauses_;
  HeldRetry::Clock::time_point now_{};
};

// The system's flushes, with a write-out flush where the system has none
// (wine) doing nothing, so that a group has its scratch file; the full
// flush of that empty file is handed to `on_scratch` first.
class ScratchFlushes : public FileFlushes {
 public:
  explicit ScratchFlushes(std::function<void(HANDLE)> on_scratch)
      : system_(MakeSystemFlushes()), on_scratch_(std::move(on_scratch)) {}
  Flushed FlushWriteOut(void* handle, unsigned long* failure) override {
    const Flushed done = system_->FlushWriteOut(handle, failure);
    return done == Flushed::kRefused ? Flushed::kDone : done;
  }
  bool FlushFull(void* handle, unsigned long* failure) override {
    LARGE_INTEGER size;
    if (on_scratch_ && GetFileSizeEx(static_cast<HANDLE>(handle), &size) &&
        size.QuadPart == 0) {
      on_scratch_(static_cast<HANDLE>(handle));
    }
    return system_->FlushFull(handle, failure);
  }

 private:
  std::unique_ptr<FileFlushes> system_;
  std::function<void(HANDLE)> on_scratch_;
};

// The path of an open file, as the system names it.
std::string PathOf(HANDLE handle) {
  std::wstring path(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(handle, path.data(),
                                            static_cast<DWORD>(path.size()),
                                            FILE_NAME_NORMALIZED);
  path.resize(n < path.size() ? n : 0);
  return Narrow(path);
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".qv-", 0) == 0) names.push_back(name);
  }
  return names;
}

constexpr int kFiles = 5;
constexpr int kMiddle = 2;
std::string Name(int i) { return "g" + std::to_string(i) + ".ini"; }
std::string Old(int i) {
  return "## g" + std::to_string(i) + " ##\r\nmine\r\n";
}
std::string New(int i) {
  return "## g" + std::to_string(i) + " ##\r\n\r\nresolution 320x240\r\n";
}

// A folder of game files that are all there, for a disk to update.
struct GameFolder {
  TempFolder root;
  std::string folder = JoinPath(root.path(), "ini");
  std::vector<std::string> contents;
  std::vector<FileWrite> files;
  GameFolder() {
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
      test::WriteFile(Path(i), Old(i));
      contents.push_back(New(i));
    }
    for (int i = 0; i < kFiles; ++i) files.push_back({Path(i), contents[i]});
  }
  std::string Path(int i) const { return JoinPath(folder, Name(i)); }
};

struct HeldCase {
  const char* name;
  const char* share;
  bool scratch;  // the group's scratch file is held, else the middle game's
  bool group;    // the files written as a group, else the middle one alone
};

void PrintTo(const HeldCase& row, std::ostream* os) { *os << row.name; }

class HeldFileTest : public ::testing::TestWithParam<HeldCase> {};

// The old file is read for its owner's lines and replaced, as the run
// does, while another program holds it (or the group's scratch file) until
// the disk has met it held: the disk tries again, and every file ends up
// with its new bytes, with no temporary file left.
TEST_P(HeldFileTest, TheDiskWaitsForAMoment) {
  const HeldCase& row = GetParam();
  GameFolder games;
  std::unique_ptr<Holder> holder;
  if (!row.scratch) {
    holder = std::make_unique<Holder>(games.Path(kMiddle), row.share, 60000);
    ASSERT_TRUE(holder->held()) << holder->said();
  }
  std::atomic<int> pauses{0};
  std::unique_ptr<Disk> disk = MakeWin32Disk(
      std::make_unique<ScratchFlushes>([&](HANDLE scratch) {
        if (!row.scratch || holder) return;
        holder = std::make_unique<Holder>(PathOf(scratch), row.share, 60000);
        EXPECT_TRUE(holder->held()) << holder->said();
      }),
      std::make_unique<ReleasingWaiter>(&pauses, [&] {
        if (holder) holder->Release();
      }));

  std::string bytes;
  std::string error;
  EXPECT_EQ(
      disk->ReadExistingFile(games.Path(kMiddle), 1 << 18, &bytes, &error),
      ExistingFile::kFile)
      << error;
  EXPECT_EQ(bytes, Old(kMiddle));
  if (row.group) {
    const GroupWritten done = disk->WriteFilesAtomically(games.files);
    EXPECT_FALSE(done.failed) << done.error;
    EXPECT_EQ(done.placed, static_cast<std::size_t>(kFiles));
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(test::ReadFile(games.Path(i)), New(i)) << Name(i);
    }
  } else {
    EXPECT_TRUE(
        disk->WriteFileAtomically(games.Path(kMiddle), New(kMiddle), &error))
        << error;
    EXPECT_EQ(test::ReadFile(games.Path(kMiddle)), New(kMiddle));
  }
  EXPECT_GE(pauses.load(), 1) << "the file was never met held";
  EXPECT_THAT(TemporaryFilesIn(games.folder), ::testing::IsEmpty());
}

const HeldCase kHeldCases[] = {
    // Held from reading too: the read waits.
    {"OldFileSharingNothing", "none", false, true},
    // Read at once; its replacement waits.
    {"OldFileSharingAllButDeletion", "read-write", false, true},
    {"OneFileAloneOverAHeldOldFile", "read-write", false, false},
    // The scratch file of the group's full flush: its removal waits.
    {"ScratchFileAtItsRemoval", "read-write", true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeldFileTest, ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) {
                           return std::string(info.param.name);
                         });

// A file held for good: after the call's two seconds (of a clock of the
// test's own), the group ends at it as it did before there was any
// waiting, its old file kept, the files ahead of it in place.
TEST(HeldFileForGoodTest, TheGroupEndsAtItAfterTheWait) {
  GameFolder games;
  Holder holder(games.Path(kMiddle), "read-write", 60000);
  ASSERT_TRUE(holder.held()) << holder.said();
  std::atomic<int> pauses{0};
  std::unique_ptr<Disk> disk =
      MakeWin32Disk(std::make_unique<ScratchFlushes>(nullptr),
                    std::make_unique<InstantWaiter>(&pauses));

  const GroupWritten done = disk->WriteFilesAtomically(games.files);

  EXPECT_TRUE(done.failed);
  EXPECT_EQ(done.failed_index, static_cast<std::size_t>(kMiddle));
  EXPECT_EQ(done.placed, static_cast<std::size_t>(kMiddle));
  EXPECT_THAT(done.error,
              HasSubstr(games.Path(kMiddle) + ": " + kFileAccessDenied));
  EXPECT_GT(pauses.load(), 1);
  holder.Release();
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(test::ReadFile(games.Path(i)), i < kMiddle ? New(i) : Old(i))
        << Name(i);
  }
  EXPECT_THAT(TemporaryFilesIn(games.folder), ::testing::IsEmpty());
}

// What lasts is not waited for: a read-only game file is told as such at
// once (not read), and the disk refuses it at once in a group, kept as it
// was.
TEST(HeldFileForGoodTest, AReadOnlyFileIsNotWaitedFor) {
  GameFolder games;
  std::wstring wide;
  ASSERT_TRUE(Widen(games.Path(kMiddle), &wide));
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
  std::atomic<int> pauses{0};
  std::unique_ptr<Disk> disk =
      MakeWin32Disk(std::make_unique<ScratchFlushes>(nullptr),
                    std::make_unique<InstantWaiter>(&pauses));

  std::string bytes;
  std::string error;
  EXPECT_EQ(
      disk->ReadExistingFile(games.Path(kMiddle), 1 << 18, &bytes, &error),
      ExistingFile::kReadOnly)
      << error;
  const GroupWritten done = disk->WriteFilesAtomically(games.files);

  EXPECT_EQ(done.failed_index, static_cast<std::size_t>(kMiddle));
  EXPECT_THAT(done.error, HasSubstr(kFileAccessDenied));
  EXPECT_EQ(test::ReadFile(games.Path(kMiddle)), Old(kMiddle));
  EXPECT_EQ(pauses.load(), 0);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file to be removed while another program holds it without sharing
// its deletion: the removal waits for it, and then removes the file read;
// held for good, the file stays and the removal fails after the wait.
TEST(HeldFileForRemovalTest, TheRemovalWaitsForAMomentOnly) {
  for (const bool for_good : {false, true}) {
    SCOPED_TRACE(for_good ? "held for good" : "held for a moment");
    GameFolder games;
    const std::string path = games.Path(kMiddle);
    Holder holder(path, "read-write", 60000);
    ASSERT_TRUE(holder.held()) << holder.said();
    std::atomic<int> pauses{0};
    std::unique_ptr<HeldRetry::Waiter> waiter;
    if (for_good) {
      waiter = std::make_unique<InstantWaiter>(&pauses);
    } else {
      waiter =
          std::make_unique<ReleasingWaiter>(&pauses, [&] { holder.Release(); });
    }
    std::unique_ptr<Disk> disk = MakeWin32Disk(
        std::make_unique<ScratchFlushes>(nullptr), std::move(waiter));
    std::string bytes;
    std::string error;
    FileStamp stamp;
    ASSERT_EQ(disk->ReadExistingFile(path, 1 << 18, &bytes, &error, &stamp),
              ExistingFile::kFile)
        << error;
    EXPECT_EQ(disk->RemoveUnchangedFile(path, stamp, &error),
              for_good ? Replaced::kFailed : Replaced::kPlaced)
        << error;
    EXPECT_GE(pauses.load(), 1) << "the file was never met held";
    holder.Release();
    EXPECT_EQ(fs::exists(fs::u8path(path)), for_good);
    for (int i = 0; i < kFiles; ++i) {
      if (i == kMiddle) continue;
      EXPECT_EQ(test::ReadFile(games.Path(i)), Old(i));
    }
  }
}

// Which errors are another program's moment, by what stands at the name.
TEST(HeldForAMomentTest,
     ADeniedAccessIsAMomentUnlessTheFileIsReadOnlyOrAFolder) {
  TempFolder root;
  const std::string plain = root / "plain.ini";
  const std::string read_only = root / "read-only.ini";
  const std::string folder = root / "folder.ini";
  test::WriteFile(plain, "x");
  test::WriteFile(read_only, "x");
  fs::create_directories(folder);
  std::wstring wide;
  Widen(read_only, &wide);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
  struct Case {
    unsigned long code;
    std::string path;
    bool moment;
  };
  const Case cases[] = {
      {ERROR_SHARING_VIOLATION, plain, true},
      {ERROR_LOCK_VIOLATION, plain, true},
      {ERROR_ACCESS_DENIED, plain, true},
      // A file whose removal is under way: no attributes to be had.
      {ERROR_ACCESS_DENIED, root / "going.ini", true},
      {ERROR_ACCESS_DENIED, read_only, false},
      {ERROR_ACCESS_DENIED, folder, false},
      {ERROR_FILE_NOT_FOUND, plain, false},
      {ERROR_DISK_FULL, plain, false},
  };
  for (const Case& c : cases) {
    std::wstring path;
    Widen(c.path, &path);
    EXPECT_EQ(HeldForAMoment(c.code, path), c.moment)
        << c.code << " at " << c.path;
  }
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The whole command line over an ini folder where another program holds
// a game's file for half a second from before the run: the run gets
// through and the file holds its new bytes, the owner's line kept. (Where
// the run reaches the file only after it is let go, this shows nothing
// more than an ordinary run; the disk's tests above meet it held for sure.)
TEST(HeldFileRunTest, TheRunGetsThroughAFileHeldForAMoment) {
  TempFolder root;
  const std::string ini = root / "ini";
  fs::create_directories(ini);
  test::WriteFile(root / "catalogue.txt", test::kFourModeCatalogue);
  test::WriteFile(root / "listing.txt", test::kThreeGameListing);
  const std::string mine = "# tuned by hand\r\n";
  test::WriteFile(ini + "/beta.ini", mine);
  Holder holder(ini + "/beta.ini", "none", 500);
  ASSERT_TRUE(holder.held()) << holder.said();

  const test::CliRun run = test::RunCli(
      {"--listing", root / "listing.txt", "--ini-dir", ini, "--catalogue",
       root / "catalogue.txt", "--keys", "classic"});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(test::ReadFile(ini + "/beta.ini"),
            std::string(test::kBetaIni) + mine);
  EXPECT_EQ(test::ReadFile(ini + "/alpha.ini"), test::kAlphaIni);
  EXPECT_EQ(test::ReadFile(ini + "/gamma.ini"), test::kGammaIni);
  EXPECT_THAT(TemporaryFilesIn(ini), ::testing::IsEmpty());
}

}  // namespace
}  // namespace qv
