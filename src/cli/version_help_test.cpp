// --version and --help of both programs: they answer on standard output and
// exit 0, the window's without a display (the manual pages are made from
// them at build time).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "version.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

TEST(VersionHelpTest, BothProgramsAnswerWithoutADisplay) {
  struct Row {
    std::string program;
    std::string option;
    // The whole output for --version; for --help, texts it holds.
    std::string version;
    std::vector<std::string> help_holds;
  };
  const Row rows[] = {
      {CliPath(),
       "--version",
       std::string("quorvane-ini ") + kVersion + "\n",
       {}},
      {WindowProgramPath(),
       "--version",
       std::string("quorvane-tool ") + kVersion + "\n",
       {}},
      {CliPath(), "--help", "", {"--listing", "--version", "--report"}},
      {WindowProgramPath(), "--help", "", {"EMULATOR", "--version"}},
      {WindowProgramPath(), "-h", "", {"EMULATOR", "--help"}},
  };
  for (const Row& row : rows) {
    if (row.program == WindowProgramPath() && !QV_WINDOW_BUILT) continue;
    // No display to reach: the window program must not need one here.
    const CliRun run = RunProgram(
        "/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                         "QT_QPA_PLATFORM", row.program, row.option});
    const std::string what = row.program + " " + row.option;
    EXPECT_EQ(run.exit_code, 0) << what << run.err;
    EXPECT_EQ(run.err, "") << what;
    if (!row.version.empty()) {
      EXPECT_EQ(run.out, row.version) << what;
    }
    for (const std::string& text : row.help_holds) {
      EXPECT_THAT(run.out, HasSubstr(text)) << what;
    }
  }
}

}  // namespace
}  // namespace qv::test
