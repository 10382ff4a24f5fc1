// Temporary files that killed runs left behind, on Windows: removed only
// where their process is gone and no process holds them, never where the
// process still runs.

#include "platform/temp_file.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator_fixture.h"
#include "platform/disk.h"
#include "platform/wide_text_win32.h"
#include "test_support.h"

namespace qv {
namespace {

using ::testing::ElementsAreArray;

// The fake emulator, started with `script`; its handle is held until the
// end, so that its number is not taken by another process meanwhile.
class Started {
 public:
  Started(const test::TempDir& dir, const std::string& name,
          const std::string& script) {
    const std::string program = test::InstallFakeEmulator(
        dir.Join(test::ProgramFileName(name)), script);
    std::wstring wide;
    WidenPath(program, &wide, nullptr);
    std::wstring command = L"\"" + wide + L"\" -run";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(wide.c_str(), command.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info_)) {
      CloseHandle(info_.hThread);
    }
  }
  ~Started() {
    if (info_.hProcess == nullptr) return;
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, INFINITE);
    CloseHandle(info_.hProcess);
  }
  bool ok() const { return info_.hProcess != nullptr; }
  DWORD pid() const { return info_.dwProcessId; }
  void WaitForItsEnd() const { WaitForSingleObject(info_.hProcess, INFINITE); }

 private:
  PROCESS_INFORMATION info_{};
};

TEST(LeftoverTemporaryFilesTest, OnlyThoseOfProcessesGoneAndLetGoGo) {
  test::TempDir dir;
  test::TempDir programs;
  const Started live(programs, "live", "* hang\n");
  const Started gone(programs, "gone", "* exit 0\n");
  ASSERT_TRUE(live.ok() && gone.ok());
  gone.WaitForItsEnd();
  const auto name = [](DWORD pid, int n) {
    return TemporaryFileName(pid, static_cast<std::uint64_t>(n));
  };
  const std::vector<std::string> kept = {
      name(GetCurrentProcessId(), 0),  // this very process's
      name(live.pid(), 0),
      name(live.pid(), 3),
      "listing.txt",
      name(gone.pid(), 0) + ".x",
  };
  for (const std::string& file : kept)
    test::WriteFileBytes(dir.Join(file), "x");
  const std::vector<std::string> left = {name(gone.pid(), 0),
                                         name(gone.pid(), 9)};
  for (const std::string& file : left) {
    test::WriteFileBytes(dir.Join(file), std::string(1000, 'l'));
  }
  // A file of a process that is gone, still held open by another (as the
  // emulator holds the listing it writes), stays until it is let go.
  const std::string held = name(gone.pid(), 4);
  test::WriteFileBytes(dir.Join(held), "held");
  std::wstring wide;
  WidenPath(dir.Join(held), &wide, nullptr);
  const HANDLE holder =
      CreateFileW(wide.c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  std::unique_ptr<Disk> disk = MakeRealDisk();
  EXPECT_EQ(disk->RemoveLeftovers(dir.path()), left.size());
  std::vector<std::string> after = kept;
  after.push_back(held);
  std::sort(after.begin(), after.end());
  EXPECT_THAT(dir.Names(), ElementsAreArray(after));

  CloseHandle(holder);
  EXPECT_EQ(disk->RemoveLeftovers(dir.path()), 1u);
  after.erase(std::find(after.begin(), after.end(), held));
  EXPECT_THAT(dir.Names(), ElementsAreArray(after));
}

}  // namespace
}  // namespace qv
