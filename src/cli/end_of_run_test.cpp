/*
 * Checks the wording, the order of the lines and the exit codes of DescribeEndOfRun on results
 * filled in by hand, with no emulator run and no file touched. Most tests take the result of
 * Completed, change the few fields they are about and look for a line anywhere or at the end,
 * where the summary stands unless an error follows it. The tests of failed checks start from an
 * empty RunResult instead and compare the whole list, since there an extra line would be wrong
 * too.
 */
#include "cli/end_of_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stop_signals.h"

namespace qv {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A run with nothing to report but its summary: three games read and three files written, with the
// other counts left at their defaults. The paths are just text to be found again in the lines.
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
  // The third case pairs a stop with lost output, which has to win: the words and the exit code
  // are those of a failure, not of a stop.
  const Case cases[] = {
      {"failed", RunResult::Outcome::kFailed, false, "failed after 3 games",
       kExitFailed},
      {"stopped", RunResult::Outcome::kStopped, false, "stopped after 3 games",
       kStoppedExitStatus},
      {"standard output lost", RunResult::Outcome::kStopped, true,
       "failed after 3 games", kExitFailed},
      {"completed", RunResult::Outcome::kCompleted, false, "3 games read",
       kExitDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult result = Completed();
    result.outcome = c.outcome;
    // Set in every case, though only the failed one may print it. In the others the last line has
    // to be the summary, so a message printed there would fail the test.
    result.message = "/home/ann/.mame/b.ini: No space left on device";
    EndOfRunContext context;
    context.output_lost = c.output_lost;
    const EndOfRun end = DescribeEndOfRun(result, context);
    EXPECT_EQ(end.exit_code, c.exit_code);
    // Ends the test on an empty list, where the index below would wrap round.
    ASSERT_FALSE(end.lines.empty());
    const bool failed = c.outcome == RunResult::Outcome::kFailed;
    // A failed run ends with the summary and then the error, so its summary is second to last;
    // otherwise it is the last line.
    const std::string& summary = end.lines[end.lines.size() - (failed ? 2 : 1)];
    EXPECT_THAT(summary, StartsWith(c.first_words));
    if (failed) {
      EXPECT_EQ(end.lines.back(),
                "quorvane-ini: /home/ann/.mame/b.ini: No space left on device");
    }
  }
}

// One result is described three times while the context and the emulator change between the calls,
// so each step builds on the one before.
TEST(EndOfRunTest, TheSummaryNamesTheFolderAndADryRunsFilesToBeWritten) {
  RunResult result = Completed();
  EndOfRunContext context;
  EXPECT_THAT(DescribeEndOfRun(result, context).lines.back(),
              AllOf(HasSubstr("3 files written"),
                    HasSubstr("; current keys; INI files in /home/ann/.mame")));
  context.dry_run = true;
  EXPECT_THAT(DescribeEndOfRun(result, context).lines.back(),
              AllOf(HasSubstr("3 files to be written"),
                    HasSubstr("; INI files would go to /home/ann/.mame")));
  // A dry run of a listing file alone goes nowhere.
  result.emulator.clear();
  // With dry_run still set, no --ini-dir and now no emulator, all three reasons to name a folder
  // are gone.
  EXPECT_THAT(DescribeEndOfRun(result, context).lines.back(),
              Not(HasSubstr("INI files")));
}

TEST(EndOfRunTest, AFolderTheEmulatorDoesNotReadIsAWarning) {
  RunResult result = Completed();
  result.ini_folder = "/home/ann/ini";
  result.folder_read = RunResult::FolderRead::kNotRead;
  result.read_folders = {"/home/ann/.mame", "/etc/mame"};
  // Both values of `quiet` must give the warning. The quiet run has no summary line, which is why
  // the whole list is searched and not its end.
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
  // Seven files counted but only two named, so the line must make up the difference: 7 - 2 = 5
  // more.
  result.summary.shadowed = 7;
  result.summary.shadowed_named = {"/emu/a.ini", "/emu/b.ini"};
  const EndOfRun end = DescribeEndOfRun(result, {});
  EXPECT_THAT(
      end.lines,
      Contains(AllOf(StartsWith("quorvane-ini: warning: for 7 games"),
                     HasSubstr(": /emu/a.ini, /emu/b.ini and 5 more"))));
  // The summary gives the full count, not the number of names.
  EXPECT_THAT(end.lines.back(),
              HasSubstr("7 read from a folder the emulator reads first"));
}

TEST(EndOfRunTest, AMadeFolderIsNoted) {
  RunResult result = Completed();
  result.folder_made = true;
  EXPECT_THAT(DescribeEndOfRun(result, {}).lines,
              Contains("quorvane-ini: note: made /home/ann/.mame, the folder "
                       "where the emulator reads game INI files"));
  // A dry run makes nothing, so the same folder_made has to read as "would make".
  EndOfRunContext dry;
  dry.dry_run = true;
  EXPECT_THAT(DescribeEndOfRun(result, dry).lines,
              Contains(StartsWith("quorvane-ini: note: would make ")));
}

// The steps share one result and one context, and what an earlier step set stays set. The last
// step relies on this: emulator_defaulted and the message are still there, yet a folder's failure
// must show neither.
TEST(EndOfRunTest, ChecksNameThePathTheCauseAndWhatToDo) {
  RunResult result;
  result.outcome = RunResult::Outcome::kCheckFailed;
  result.failed_check = RunResult::Check::kExecutable;
  result.message = "Error: Can't find Mame executable.";
  result.checked_path = "mame";
  result.check_reason = "not found in /usr/bin, /bin";
  EndOfRunContext context;
  // The exact list shows that an emulator that was named gets no advice on installing one.
  EXPECT_THAT(DescribeEndOfRun(result, context).lines,
              ElementsAre("quorvane-ini: mame: not found in /usr/bin, /bin "
                          "(Error: Can't find Mame executable.)"));
  context.emulator_defaulted = true;
  const EndOfRun end = DescribeEndOfRun(result, context);
  EXPECT_EQ(end.exit_code, kExitFailed);
  // Stops the test before lines[1] is read if the second line is missing.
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

// --remove counts what it did with the files (in a dry run: would do), and
// names the files it left alone, each on a line of its own.
TEST(EndOfRunTest, RemoveCountsTheFilesRemovedKeptAndLeftAlone) {
  RunResult result = Completed();
  // Without a key set the summary goes straight from the time to the folder, which the ending
  // checked below depends on.
  result.keys.reset();
  result.summary.written = 0;
  result.summary.games = 9;
  result.summary.removed = 4;
  result.summary.taken_out = 2;
  result.summary.no_tools_lines = 1;
  result.summary.passed_over = 1;
  // One file in each list gives one line each, the read-only one first, and the summary makes
  // three.
  result.summary.read_only = {"/home/ann/.mame/r.ini"};
  result.summary.links = {"/home/ann/.mame/l.ini"};
  struct Case {
    bool dry_run;
    const char* counts;
  };
  // The numbers are the same in both cases; only the words for what was done, or would be, differ.
  const Case cases[] = {
      {false,
       "9 games read, 4 files removed, 2 kept lines of their own (rewritten "
       "without the tool's), 1 without the tool's lines (left alone), 1 "
       "passed over, 1 read-only, 1 links in "},
      {true,
       "9 games read, 4 files to be removed, 2 to keep lines of their own "
       "(to be rewritten without the tool's), 1 without the tool's lines "
       "(left alone), 1 passed over, 1 read-only, 1 links in "},
  };
  for (const Case& c : cases) {
    EndOfRunContext context;
    context.remove = true;
    context.dry_run = c.dry_run;
    const EndOfRun end = DescribeEndOfRun(result, context);
    EXPECT_EQ(end.exit_code, kExitDone);
    ASSERT_EQ(end.lines.size(), 3u);
    EXPECT_EQ(end.lines[0],
              "quorvane-ini: /home/ann/.mame/r.ini: read-only; left alone");
    EXPECT_EQ(end.lines[1],
              "quorvane-ini: /home/ann/.mame/l.ini: a link, not the tool's; "
              "left alone, not followed");
    // The start and the end are compared separately, leaving out the seconds between them.
    EXPECT_THAT(end.lines[2], StartsWith(c.counts));
    // The folder the files are in, a dry run's too; no key set.
    EXPECT_THAT(end.lines[2], EndsWith(" s; INI files in /home/ann/.mame"));
  }
}

// A missing folder holds nothing of the tool's: --remove does not ask for
// it to be made.
TEST(EndOfRunTest, RemoveFromAMissingFolderNamesItAlone) {
  RunResult result;
  result.outcome = RunResult::Outcome::kCheckFailed;
  result.failed_check = RunResult::Check::kIniFolder;
  result.checked_path = "/home/ann/.mame";
  result.check_reason = "does not exist";
  EndOfRunContext context;
  // Without this the same result would get a second line, telling the user to make the folder or
  // name another.
  context.remove = true;
  const EndOfRun end = DescribeEndOfRun(result, context);
  EXPECT_EQ(end.exit_code, kExitFailed);
  EXPECT_THAT(end.lines,
              ElementsAre("quorvane-ini: /home/ann/.mame: the folder where "
                          "the emulator reads game INI files does not exist"));
}

// Run with `quiet` to show that this warning gets through it. The second match looks for words
// that come from the shared text kDashesIgnored, not from the opening written in DescribeEndOfRun.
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
