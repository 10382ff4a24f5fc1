// Ctrl-C in a console on Windows, end to end: quorvane-ini.exe, started in
// this program's console while its emulator is busy, is sent Ctrl-C through
// the console. It runs only where there is a console to send it through (a
// terminal under wine); QV_CONSOLE_EXPECTED=1 makes a missing console a
// failure instead of a skip.

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "emulator_fixture.h"
#include "platform/command_line.h"
#include "platform/wide_text_win32.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// This program lives through the Ctrl-C it sends: a handler of its own
// takes it (ignoring Ctrl-C instead would be inherited by the child).
BOOL WINAPI TakeIt(DWORD) { return TRUE; }

class ConsoleStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetConsoleWindow() == nullptr) {
      const char* expected = std::getenv("QV_CONSOLE_EXPECTED");
      if (expected != nullptr && std::string(expected) == "1") {
        FAIL() << "no console, though one was expected";
      }
      GTEST_SKIP() << "no console to send Ctrl-C through";
    }
    SetConsoleCtrlHandler(TakeIt, TRUE);
  }
  void TearDown() override { SetConsoleCtrlHandler(TakeIt, FALSE); }
};

struct Started {
  HANDLE process = nullptr;
  std::string err_path;
};

// Starts quorvane-ini.exe in this console, its standard error to a file.
Started StartCli(const std::vector<std::string>& args, const std::string& err) {
  Started started;
  started.err_path = err;
  std::wstring application;
  std::wstring command;
  std::wstring err_wide;
  if (!Widen(CliPath(), &application) ||
      !Widen(WindowsCommandLine(CliPath(), args), &command) ||
      !Widen(err, &err_wide)) {
    return started;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE err_file =
      CreateFileW(err_wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = nul;
  startup.hStdError = err_file;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(application.c_str(), command.data(), nullptr, nullptr,
                     TRUE, 0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    started.process = info.hProcess;
  }
  CloseHandle(err_file);
  CloseHandle(nul);
  return started;
}

// Waits until `path` holds something, for at most `seconds`.
bool WaitForFile(const std::string& path, int seconds) {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (ReadFile(path).empty()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Ctrl-C while the emulator makes its listing, into the listing file or
// as XML read as it comes: the emulator dies of it (it shares the
// console), the run ends as stopped, exit code 130, and nothing is left
// behind. A second Ctrl-C, sent at once, ends the program at once, with
// the same code. The emulator has many games to list, the XML without its
// end (it is still writing it when Ctrl-C comes): Windows ends a program
// killed by Ctrl-C with a status of its own, but wine with 0, and the run
// must see the stop either way.
TEST_F(ConsoleStopTest, CtrlCStopsTheRunAndTheEmulator) {
  std::string listing;
  std::string xml = "<?xml version=\"1.0\"?>\n<mame build=\"test\">\n";
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "g" + std::to_string(i);
    listing += "game (\n\tname " + name +
               "\n\tvideo ( screen raster orientation horizontal x 320 y "
               "240 )\n)\n";
    xml += "<machine name=\"" + name +
           "\"><display type=\"raster\" rotate=\"0\" width=\"320\" "
           "height=\"240\"/></machine>\n";
  }
  struct Row {
    const char* what;
    const char* script;  // {listing}, {xml}, {started} name files
  };
  const Row rows[] = {
      {"-listinfo into its file",
       "-listinfo out {listing}\n-listinfo log {started}\n-listinfo hang\n"},
      {"-listxml as it comes",
       "-listinfo exit 6\n-listxml log {started}\n-listxml out {xml}\n"
       "-listxml hang\n"},
  };
  for (const Row& row : rows) {
    for (const int presses : {1, 2}) {
      SCOPED_TRACE(std::string(row.what) + ", Ctrl-C x" +
                   std::to_string(presses));
      TempFolder root;
      const std::string emu = root / "emu";
      fs::create_directories(FromUtf8(emu + "/ini"));
      const std::string started_log = root / "started.log";
      WriteFile(root / "listing.txt", listing);
      WriteFile(root / "listing.xml", xml);
      std::string script = row.script;
      const std::pair<std::string, std::string> names[] = {
          {"{listing}", root / "listing.txt"},
          {"{xml}", root / "listing.xml"},
          {"{started}", started_log}};
      for (const auto& [key, value] : names) {
        for (std::size_t at; (at = script.find(key)) != std::string::npos;) {
          script.replace(at, key.size(), value);
        }
      }
      const std::string mame =
          InstallFakeEmulator(emu + "/" + ProgramFileName("mame"), script);
      WriteFile(root / "catalogue.txt", "h width height\n320 240\n");

      const Started cli =
          StartCli({"--mame", mame, "--catalogue", root / "catalogue.txt",
                    "--keys", "classic"},
                   root / "err.txt");
      ASSERT_NE(cli.process, nullptr) << presses;
      ASSERT_TRUE(WaitForFile(started_log, 30)) << "the emulator never ran";
      for (int i = 0; i < presses; ++i) {
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
      }
      ASSERT_EQ(WaitForSingleObject(cli.process, 30000), WAIT_OBJECT_0)
          << "still running after Ctrl-C";
      DWORD code = 0;
      GetExitCodeProcess(cli.process, &code);
      CloseHandle(cli.process);
      const std::string err = ReadFile(cli.err_path);
      EXPECT_EQ(code, 130u) << presses << ": " << err;
      if (presses == 1) {
        EXPECT_THAT(err, HasSubstr("stopped")) << err;
      }
      // Whole lines only, "stopped" on one of its own, also when the second
      // Ctrl-C ends the program while the run's end is being told.
      std::istringstream told(err);
      for (std::string line; std::getline(told, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("stopped after ", 0) == 0) {
          // The summary of a stopped run.
          EXPECT_THAT(line, HasSubstr(" games read, ")) << err;
        } else if (line.find("stopped") != std::string::npos) {
          EXPECT_EQ(line, "quorvane-ini: stopped") << err;
        } else {
          EXPECT_TRUE(line.rfind("quorvane-ini: ", 0) == 0 ||
                      line.find(" games read, ") != std::string::npos)
              << "a line cut short or mixed: " << line;
        }
      }
      EXPECT_THAT(err, ::testing::Not(HasSubstr("Completed")));
      // Nothing left behind, and the emulator is gone: its program can be
      // removed.
      for (const auto& entry :
           fs::recursive_directory_iterator(FromUtf8(emu))) {
        const std::u8string name = entry.path().filename().u8string();
        EXPECT_NE(name.rfind(u8".qv-", 0), 0u)
            << "left behind: " << std::string(name.begin(), name.end());
      }
      std::error_code removed;
      for (int attempt = 0; attempt < 50; ++attempt) {
        if (fs::remove(FromUtf8(mame), removed)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      EXPECT_FALSE(removed) << "the emulator still runs: " << removed.message();
    }
  }
}

}  // namespace
}  // namespace qv::test
