#include "cli/end_of_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stop_signals.h"

namespace qv {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

RunResult Completed() {
  RunResult result;
  result.outcome = RunResult::Outcome::kCompleted;
  result.emulator = "/usr/games/mame";
  result.ini_folder = "/home/ann/.mame";
  result.keys = KeySet::kCurrent;
  result.summary.games = 3;
  result.summary.written = 3;
  return result;
}

// The error that ends a run is its last line, and nothing before it reads
// as success.
TEST(EndOfRunTest, AnErrorIsTheLastLineAndTheSummarySaysTheRunFailed) {
  struct Case {
    const char* what;
    RunResult::Outcome outcome;
    bool output_lost;
    const char* first_words;
    int exit_code;
  };
  const Case cases[] = {
      {"failed", RunResult::Outcome::kFailed, false, "failed after 3 games",
       kExitFailed},
      {"stopped", RunResult::Outcome::kStopped, false,
       "stopped after 3 games", kStoppedExitStatus},
      {"standard output lost", RunResult::Outcome::kStopped, true,
       "failed after 3 games", kExitFailed},
      {"completed", RunResult::Outcome::kCompleted, false, "3 games read",
       kExitDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult result = Completed();
    result.outcome = c.outcome;
    result.message = "/home/ann/.mame/b.ini: No space left on device";
    EndOfRunContext context;
    context.output_lost = c.output_lost;
    const EndOfRun end = DescribeEndOfRun(result, context);
    EXPECT_EQ(end.exit_code, c.exit_code);
    ASSERT_FALSE(end.lines.empty());
    const bool failed = c.outcome == RunResult::Outcome::kFailed;
    const std::string& summary =
        end.lines[end.lines.size() - (failed ? 2 : 1)];
    EXPECT_THAT(summary, StartsWith(c.first_words));
    if (failed) {
      EXPECT_EQ(end.lines.back(),
                "quorvane-ini: /home/ann/.mame/b.ini: No space left on device");
    }
  }
}

TEST(EndOfRunTest, TheSummaryNamesTheFolderAndADryRunsFilesToBeWritten) {
  RunResult result = Completed();
  EndOfRunContext context;
  EXPECT_THAT(DescribeEndOfRun(result, context).lines.back(),
              AllOf(HasSubstr("3 files written"),
                    HasSubstr("; current keys; INI files in /home/ann/.mame")));
  context.dry_run = true;
  EXPECT_THAT(
      DescribeEndOfRun(result, context).lines.back(),
      AllOf(HasSubstr("3 files to be written"),
            HasSubstr("; INI files would go to /home/ann/.mame")));
  // A dry run of a listing file alone goes nowhere.
  result.emulator.clear();
  EXPECT_THAT(DescribeEndOfRun(result, context).lines.back(),
              Not(HasSubstr("INI files")));
}

TEST(EndOfRunTest, AFolderTheEmulatorDoesNotReadIsAWarning) {
  RunResult result = Completed();
  result.ini_folder = "/home/ann/ini";
  result.folder_read = RunResult::FolderRead::kNotRead;
  result.read_folders = {"/home/ann/.mame", "/etc/mame"};
  for (const bool quiet : {false, true}) {
    EndOfRunContext context;
    context.quiet = quiet;
    EXPECT_THAT(DescribeEndOfRun(result, context).lines,
                Contains("quorvane-ini: warning: the emulator /usr/games/mame "
                         "does not read game INI files from /home/ann/ini; it "
                         "reads them from /home/ann/.mame; /etc/mame"));
  }
}

TEST(EndOfRunTest, FilesTheEmulatorReadsFirstAreCountedAndNamed) {
  RunResult result = Completed();
  result.summary.shadowed = 7;
  result.summary.shadowed_named = {"/emu/a.ini", "/emu/b.ini"};
  const EndOfRun end = DescribeEndOfRun(result, {});
  EXPECT_THAT(end.lines,
              Contains(AllOf(StartsWith("quorvane-ini: warning: for 7 games"),
                             HasSubstr(": /emu/a.ini, /emu/b.ini and 5 more"))));
  EXPECT_THAT(end.lines.back(),
              HasSubstr("7 read from a folder the emulator reads first"));
}

TEST(EndOfRunTest, AMadeFolderIsNoted) {
  RunResult result = Completed();
  result.folder_made = true;
  EXPECT_THAT(DescribeEndOfRun(result, {}).lines,
              Contains("quorvane-ini: note: made /home/ann/.mame, the folder "
                       "where the emulator reads game INI files"));
  EndOfRunContext dry;
  dry.dry_run = true;
  EXPECT_THAT(DescribeEndOfRun(result, dry).lines,
              Contains(StartsWith("quorvane-ini: note: would make ")));
}

TEST(EndOfRunTest, ChecksNameThePathTheCauseAndWhatToDo) {
  RunResult result;
  result.outcome = RunResult::Outcome::kCheckFailed;
  result.failed_check = RunResult::Check::kExecutable;
  result.message = "Error: Can't find Mame executable.";
  result.checked_path = "mame";
  result.check_reason = "not found in /usr/bin, /bin";
  EndOfRunContext context;
  EXPECT_THAT(DescribeEndOfRun(result, context).lines,
              ElementsAre("quorvane-ini: mame: not found in /usr/bin, /bin "
                          "(Error: Can't find Mame executable.)"));
  context.emulator_defaulted = true;
  const EndOfRun end = DescribeEndOfRun(result, context);
  EXPECT_EQ(end.exit_code, kExitFailed);
  ASSERT_EQ(end.lines.size(), 2u);
  EXPECT_THAT(end.lines[1], HasSubstr("sudo apt-get install mame"));

  result.failed_check = RunResult::Check::kIniFolder;
  result.checked_path = "/emu/ini";
  result.check_reason = "does not exist";
  context.ini_dir_given = true;
  EXPECT_THAT(DescribeEndOfRun(result, context).lines,
              ElementsAre("quorvane-ini: /emu/ini: the ini folder given with "
                          "--ini-dir does not exist"));
}

TEST(EndOfRunTest, DashesTheEmulatorIgnoresAreAWarning) {
  RunResult result = Completed();
  result.dashes_ignored = true;
  EndOfRunContext quiet;
  quiet.quiet = true;
  EXPECT_THAT(DescribeEndOfRun(result, quiet).lines,
              Contains(AllOf(StartsWith("quorvane-ini: warning: with --dashes"),
                             HasSubstr("ignores such lines"))));
}

}  // namespace
}  // namespace qv
