/*
 * Drives whole runs of the generator against a fake disk, a fake process runner and a recording
 * host, then compares result, files and messages. A test arranges options_, catalogue_, disk_,
 * runner_ or host_ before it calls Go(); one test calls qv::Run itself to bring its own host. The
 * fakes keep their state between runs, so a second run in a test meets the files and logs of the
 * first. Unless replaced, the listing holds games a, b and c, whose expected files are kA, kB and
 * kC. Suites with a bool parameter repeat their tests with and without the writer thread,
 * expecting equal results.
 */
#include "generate/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

#include "generate/game_file.h"
#include "generate/ini_sink.h"
#include "platform/paths.h"
#include "sample_data.h"
#include "generate/run_test_fixture.h"
#include "test_support.h"

namespace qv {
namespace {

using test::Block;
using test::ExitedWith;
using test::FakeDisk;
using test::FakeProcessRunner;
using test::kA;
using test::kB;
using test::kC;
using test::OptionAnswer;
using test::RecordingHost;
using test::RunTest;
using test::ThreeGames;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST_F(RunTest, WritesEveryGameByteForByte) {
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  // Reading through operator[] creates a missing entry with empty text, so a file that was not
  // written shows up here as a mismatch with kA. Tests that expect a file to be absent use count()
  // or IniFiles() for that reason.
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"], kA);
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], kB);
  EXPECT_EQ(disk_.files["/emu/ini/c.ini"], kC);
  // The full list is compared, so an extra file left in the folder fails the test as well as a
  // missing one.
  EXPECT_THAT(IniFiles(), ElementsAre("/emu/ini/a.ini", "/emu/ini/b.ini",
                                      "/emu/ini/c.ini"));
  EXPECT_EQ(result.ini_folder, "/emu/ini");
  EXPECT_EQ(result.summary.games, 3);
  EXPECT_EQ(result.summary.written, 3);
  EXPECT_EQ(result.summary.left_alone, 0);
  EXPECT_EQ(result.summary.passed_over, 0);
  EXPECT_TRUE(result.warning.empty()) << result.warning;
}

TEST_F(RunTest, ShowsItsStagesAndEndsWithCompleted) {
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  ASSERT_FALSE(host_.statuses.empty());
  EXPECT_EQ(host_.statuses.back(), "Completed...");
  // Gives the index of the first status equal to the text, or the number of statuses when it is
  // not there. A missing text therefore sorts after all the others and breaks the chain of
  // comparisons below.
  const auto at = [&](const std::string& text) {
    return std::find(host_.statuses.begin(), host_.statuses.end(), text) -
           host_.statuses.begin();
  };
  const auto n = static_cast<std::ptrdiff_t>(host_.statuses.size());
  EXPECT_LT(at("Creating Mame - ListInfo DAT File"), at("a"));
  EXPECT_LT(at("Opening/Creating - MAME Listinfo DAT File"), at("a"));
  EXPECT_LT(at("a"), at("b"));
  EXPECT_LT(at("b"), at("c"));
  // Closes the chain: "c" must be present and must not be the last status. Without this line a
  // missing "c" would get index n and still pass as coming after "b".
  EXPECT_LT(at("c"), n - 1);
  EXPECT_THAT(host_.statuses, Contains("Creating Mame - ListInfo DAT File"));
  EXPECT_THAT(host_.statuses,
              Contains("Opening/Creating - MAME Listinfo DAT File"));
  // One 2 ms pause per game block.
  EXPECT_EQ(host_.SleepsOf(2), 3);
}

TEST_F(RunTest, StartsTheEmulatorOnceWithOnlyListinfo) {
  // Both listing names are on the disk beforehand, since they are treated differently:
  // listinfo.txt has to be deleted, while listinfo2.txt has to be replaced by the new output
  // without a removal.
  disk_.files["/emu/listinfo.txt"] = "stale";
  disk_.files["/emu/listinfo2.txt"] = "previous listing";
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  ASSERT_EQ(runner_.calls.size(), 1u);
  EXPECT_EQ(runner_.calls[0].program, "/emu/mame");
  EXPECT_THAT(runner_.calls[0].args, ElementsAre("-listinfo"));
  EXPECT_FALSE(runner_.calls[0].streamed);
  // The runner is told where the emulator's output goes, so no redirection appears among the
  // arguments, which hold -listinfo alone.
  EXPECT_EQ(runner_.calls[0].output_path, "/emu/listinfo2.txt");
  // The old listing file goes, the new one stays.
  EXPECT_EQ(disk_.files.count("/emu/listinfo.txt"), 0u);
  EXPECT_THAT(disk_.removed, Contains("/emu/listinfo.txt"));
  EXPECT_THAT(disk_.removed, Not(Contains("/emu/listinfo2.txt")));
  EXPECT_EQ(disk_.files["/emu/listinfo2.txt"], ThreeGames());
}

TEST_F(RunTest, PathWithSpacesAndShellCharactersIsPassedAsItIs) {
  // Both the folder and the file name hold a space, and the folder also holds characters a shell
  // would act on. The run must hand the path over unquoted and unescaped, and must cut the folder
  // off at the last slash.
  const std::string exe = "/my emus/$HOME; rm -rf & \"x\"/mame 0.37";
  const std::string folder = "/my emus/$HOME; rm -rf & \"x\"";
  // The checks before a run look for the program and for the ini folder beside it, so this path
  // needs its own entries on the disk; the fixture's /emu entries do not help it.
  disk_.files[exe] = "an emulator";
  disk_.folders.insert(folder);
  disk_.folders.insert(folder + "/ini");
  options_.executable_path = exe;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  ASSERT_EQ(runner_.calls.size(), 1u);
  EXPECT_EQ(runner_.calls[0].program, exe);
  EXPECT_THAT(runner_.calls[0].args, ElementsAre("-listinfo"));
  EXPECT_EQ(runner_.calls[0].output_path, folder + "/listinfo2.txt");
  EXPECT_EQ(disk_.files[folder + "/ini/a.ini"], kA);
  EXPECT_EQ(result.ini_folder, folder + "/ini");
}

// One arrangement that the checks before a run must turn down, with the texts expected in the
// result. The message and caption are compared whole, the reason as a substring.
struct CheckCase {
  std::string what;
  std::string executable;
  // False takes /emu/ini off the disk. Rows that are meant to fail on the executable keep it, so
  // that the ini folder cannot be the cause.
  bool ini_folder_exists;
  std::string message;
  std::string caption;
  // What the box adds on a line of its own: why (a part of it).
  std::string reason;
  // False marks /emu/mame as not runnable, whatever path the row types. It stands last with a
  // default so that rows that do not need it can leave it out.
  bool runnable = true;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. A failing row is then printed by its name instead of as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

class RunCheckTest : public RunTest,
                     public ::testing::WithParamInterface<CheckCase> {};

// Plants traces that a run going past its checks would disturb: a stale listing, the output files
// and a status line. After the failed check each must be as it was, and the emulator must not have
// been started.
TEST_P(RunCheckTest, FailsWithTheBoxAndTouchesNothing) {
  const CheckCase& c = GetParam();
  options_.executable_path = c.executable;
  // Serves the row that types plain "mame": the executable is found in the current folder, so the
  // run gets as far as the ini folder check and fails there. JoinPath gives the path the system's
  // own separator.
  disk_.files[JoinPath(".", "mame")] = "an emulator in the current folder";
  // A run that passes its checks deletes this file, so its survival shows that the checks come
  // before the first change to the disk.
  disk_.files["/emu/listinfo.txt"] = "stale";
  if (!c.ini_folder_exists) disk_.folders.erase("/emu/ini");
  if (!c.runnable) disk_.not_runnable.insert("/emu/mame");
  host_.statuses.push_back("before");
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kCheckFailed);
  EXPECT_EQ(result.message, c.message);
  EXPECT_EQ(result.caption, c.caption);
  // The reason is kept apart from the message because several causes share one message: a missing
  // file, a folder and a file that may not be run all give "Can't find Mame executable."
  EXPECT_THAT(result.check_reason, HasSubstr(c.reason));
  EXPECT_THAT(runner_.calls, IsEmpty());
  EXPECT_THAT(disk_.removed, IsEmpty());
  EXPECT_EQ(disk_.files.count("/emu/listinfo.txt"), 1u);
  EXPECT_THAT(IniFiles(), IsEmpty());
  EXPECT_THAT(disk_.written, IsEmpty());
  // The status line keeps what it had.
  EXPECT_THAT(host_.statuses, ElementsAre("before"));
}

// The rows fall into two groups by caption: "File not found" for the executable and "Folder not
// found" for the ini folder. The trailing space row works because /emu/mame exists: trimming
// "/emu/mame " would find it, and the check would pass.
INSTANTIATE_TEST_SUITE_P(
    Table, RunCheckTest,
    ::testing::Values(
        CheckCase{"missing executable", "/emu/mame2", true,
                  "Error: Can't find Mame executable.", "File not found",
                  "does not exist"},
        CheckCase{"empty path", "", true, "Error: Can't find Mame executable.",
                  "File not found", "no emulator named"},
        CheckCase{"a folder", "/emu", true,
                  "Error: Can't find Mame executable.", "File not found",
                  "is a folder"},
        CheckCase{"a file that may not be run", "/emu/mame", true,
                  "Error: Can't find Mame executable.", "File not found",
                  "cannot be run", /*runnable=*/false},
        CheckCase{"trailing space is not trimmed", "/emu/mame ", true,
                  "Error: Can't find Mame executable.", "File not found",
                  "does not exist"},
        CheckCase{"a name found nowhere", "mame2", true,
                  "Error: Can't find Mame executable.", "File not found",
                  "not found in "},
        CheckCase{"no ini folder", "/emu/mame", false, MissingIniFolderText(),
                  "Folder not found", "does not exist"},
        CheckCase{"no separator: the current folder has no ini folder", "mame",
                  true, MissingIniFolderText(), "Folder not found",
                  "does not exist"}));

// A name without a folder is looked up as a shell does: each folder of the
// search in turn, with each of the system's extensions, the first program
// found winning.
struct LookupCase {
  std::string what;
  std::string typed;
  // Written in the rows as two lists: the folders in the order they are searched, then the
  // extensions to try. An empty second list means the name is looked up as typed.
  ProgramSearch search;
  std::vector<std::string> files;  // on the disk; "!" before: not runnable
  std::string found;               // "" when none is found
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

// A path in the current folder, written with the system's separator.
std::string Native(const std::string& path) {
  // rfind with position 0 can match at the start only, which makes it a prefix test. "./mame.EXE"
  // becomes JoinPath(".", "mame.EXE"), while "/usr/games/mame" comes back unchanged.
  return path.rfind("./", 0) == 0 ? JoinPath(".", path.substr(2)) : path;
}

class ProgramLookupTest : public RunTest,
                          public ::testing::WithParamInterface<LookupCase> {};

// Puts the row's files on the disk, types the name and follows the program found through the
// result, the process call and the ini folder. A row with an empty `found` expects the executable
// check to fail instead.
TEST_P(ProgramLookupTest, FindsTheProgramAShellWouldStart) {
  const LookupCase& c = GetParam();
  options_.executable_path = c.typed;
  options_.surroundings.program_search = c.search;
  for (const std::string& file : c.files) {
    // The mark is cut off before the path is used: "!/usr/local/bin/mame" puts /usr/local/bin/mame
    // on the disk and marks it as not runnable.
    const bool runnable = file[0] != '!';
    const std::string path = Native(runnable ? file : file.substr(1));
    disk_.files[path] = "a program";
    if (!runnable) disk_.not_runnable.insert(path);
    disk_.folders.insert(FolderOf(path));
    // Each program gets an ini folder beside it, so picking the wrong one shows up as a wrong path
    // below and not as a missing folder.
    disk_.folders.insert(JoinPath(FolderOf(path), "ini"));
  }
  const RunResult result = Go();
  if (c.found.empty()) {
    EXPECT_EQ(result.outcome, RunResult::Outcome::kCheckFailed);
    // The outcome alone would not do: a missing ini folder gives kCheckFailed too. This pins the
    // failure to the lookup of the program.
    EXPECT_EQ(result.failed_check, RunResult::Check::kExecutable);
    EXPECT_THAT(runner_.calls, IsEmpty());
    return;
  }
  const std::string found = Native(c.found);
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.emulator, found);
  ASSERT_FALSE(runner_.calls.empty());
  EXPECT_EQ(runner_.calls[0].program, found);
  // The ini folder follows the program that was found, not the typed name, which has no folder of
  // its own.
  EXPECT_EQ(result.ini_folder, JoinPath(FolderOf(found), "ini"));
}

// The row with ./mame.EXE and /emu/mame.COM fixes the nesting of the search: .COM comes before
// .EXE, but "." comes before /emu, so all extensions are tried in one folder before the next
// folder. In the last row the program exists, but in a folder the search does not name.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramLookupTest,
    ::testing::Values(
        LookupCase{"the first folder that has it",
                   "mame",
                   {{"/usr/local/bin", "/usr/games"}, {}},
                   {"/usr/games/mame", "/opt/mame"},
                   "/usr/games/mame"},
        LookupCase{"earlier folders win",
                   "mame",
                   {{"/usr/local/bin", "/usr/games"}, {}},
                   {"/usr/games/mame", "/usr/local/bin/mame"},
                   "/usr/local/bin/mame"},
        LookupCase{"a file that may not be run is passed by",
                   "mame",
                   {{"/usr/local/bin", "/usr/games"}, {}},
                   {"!/usr/local/bin/mame", "/usr/games/mame"},
                   "/usr/games/mame"},
        LookupCase{"the current folder only when the search names it",
                   "mame",
                   {{"/usr/bin"}, {}},
                   {"./mame"},
                   ""},
        LookupCase{"the current folder first, as the command prompt looks",
                   "mame",
                   {{".", "/emu"}, {".COM", ".EXE"}},
                   {"./mame.EXE", "/emu/mame.COM"},
                   "./mame.EXE"},
        LookupCase{"each extension in each folder in turn",
                   "mame",
                   {{".", "/emu"}, {".COM", ".EXE"}},
                   {"/emu/mame.EXE"},
                   "/emu/mame.EXE"},
        LookupCase{"a name with an extension is taken as it is",
                   "mame.exe",
                   {{".", "/emu"}, {".COM", ".EXE"}},
                   {"/emu/mame.exe"},
                   "/emu/mame.exe"},
        LookupCase{"found nowhere",
                   "mame",
                   {{"/usr/bin", "/bin"}, {}},
                   {"/usr/games/mame"},
                   ""}));

// With overwrite off an existing file is kept whole and not merged. It counts as left_alone and
// not as written, so the three games split into 2 and 1.
TEST_F(RunTest, OverwriteOffLeavesExistingFilesByteForByte) {
  options_.ini.overwrite = false;
  disk_.files["/emu/ini/b.ini"] = "-hwstretch 0\nmy own settings\n";
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], "-hwstretch 0\nmy own settings\n");
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"], kA);
  EXPECT_EQ(disk_.files["/emu/ini/c.ini"], kC);
  EXPECT_EQ(result.summary.games, 3);
  EXPECT_EQ(result.summary.written, 2);
  EXPECT_EQ(result.summary.left_alone, 1);
}

// A re-run with the same options finds every file up to date: nothing is
// written; the owner's lines stay, counted apart.
class RerunTest : public RunTest, public ::testing::WithParamInterface<bool> {};

// Three runs share one disk: the first writes all files, the second must find nothing to do, and
// the third changes one option and must write all of them again. The owner's line in b.ini has to
// survive each of them.
TEST_P(RerunTest, SameOptionsWriteNoFile) {
  options_.writer_thread = GetParam();
  // The file starts with a line of the owner's and none of the tool's. The first run puts its own
  // block in front of it, which gives kB followed by "cheat 1".
  disk_.files["/emu/ini/b.ini"] = "cheat 1\r\n";
  const RunResult first = Go();
  ASSERT_EQ(first.outcome, RunResult::Outcome::kCompleted) << first.message;
  EXPECT_EQ(first.summary.written, 3);
  EXPECT_EQ(first.summary.owners_lines, 1);
  EXPECT_EQ(first.summary.owners_lines_up_to_date, 0);
  EXPECT_THAT(first.summary.owners_lines_named, ElementsAre("/emu/ini/b.ini"));
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], kB + "cheat 1\r\n");

  const std::map<std::string, std::string> before = disk_.files;
  // The fake's logs grow from run to run, so they are emptied here to show the second run alone.
  disk_.written.clear();
  disk_.flushed.clear();
  const RunResult again = Go();
  ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted) << again.message;
  // Comparing the contents would not notice a file rewritten with the same bytes; the empty log
  // does.
  EXPECT_THAT(disk_.written, IsEmpty());
  // Completed means on disk, also for what an earlier run left unflushed.
  EXPECT_THAT(disk_.flushed, ElementsAre("/emu/ini"));
  EXPECT_EQ(disk_.files, before);
  EXPECT_EQ(again.summary.written, 0);
  EXPECT_EQ(again.summary.up_to_date, 3);
  EXPECT_EQ(again.summary.owners_lines, 1);
  // The one that kept its lines was among those up to date.
  EXPECT_EQ(again.summary.owners_lines_up_to_date, 1);

  // Other options: every file changes, the owner's line stays.
  options_.ini.add_dashes = true;
  const RunResult other = Go();
  ASSERT_EQ(other.outcome, RunResult::Outcome::kCompleted) << other.message;
  EXPECT_EQ(other.summary.written, 3);
  EXPECT_EQ(other.summary.up_to_date, 0);
  EXPECT_EQ(other.summary.owners_lines, 1);
  EXPECT_EQ(other.summary.owners_lines_up_to_date, 0);
  // The dash goes in front of the tool's keys only. The owner's "cheat 1" keeps its form and its
  // place after the block.
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"],
            "## b ##\r\n\r\n-hwstretch 1\r\n-effect sharp\r\n"
            "-resolution 320x240\r\ncheat 1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sinks, RerunTest, ::testing::Bool());

// The files that kept lines of the owner's are counted, and the first few
// named in game order, whichever sink writes them and however it groups them.
class OwnersLinesTest : public RunTest,
                        public ::testing::WithParamInterface<bool> {};

// Lists nine games, a to i, of which all but c already have a file with an owner's line. The count
// must cover all eight, while the names stop at kOwnersLinesNamed and keep the order of the
// listing.
TEST_P(OwnersLinesTest, FirstFewNamedInGameOrder) {
  options_.writer_thread = GetParam();
  std::string listing = "emulator ( name mame )\n\n";
  std::vector<std::string> kept;
  for (char name = 'a'; name <= 'i'; ++name) {
    listing += Block(std::string(1, name), "x 256 y 224");
    // Every game but "c" has a line of the owner's.
    if (name == 'c') continue;
    const std::string path = std::string("/emu/ini/") + name + ".ini";
    disk_.files[path] = "cheat 1\r\n";
    kept.push_back(path);
  }
  runner_.listing = listing;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.summary.owners_lines,
            static_cast<std::int64_t>(kept.size()));
  // Cuts the expected names to the limit. resize() would pad with empty names if fewer files than
  // the limit had been set up, so the listing must stay long enough when the limit is raised.
  kept.resize(kOwnersLinesNamed);
  EXPECT_EQ(result.summary.owners_lines_named, kept);
}

INSTANTIATE_TEST_SUITE_P(Sinks, OwnersLinesTest, ::testing::Bool());

// Gives each game a different existing file: a.ini already holds the exact bytes, b.ini needs a
// merge, and c.ini is one byte over the size limit. The dry run must sort them into three outcomes
// without writing.
TEST_F(RunTest, DryRunTellsWhatExistingFilesWouldComeTo) {
  options_.dry_run = true;
  disk_.files["/emu/ini/a.ini"] = kA;
  disk_.files["/emu/ini/b.ini"] = "cheat 1\r\n";
  disk_.files["/emu/ini/c.ini"] = std::string(kMaxGameIniBytes + 1, '#');
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_THAT(disk_.written, IsEmpty());
  ASSERT_EQ(host_.reports.size(), 3u);
  EXPECT_EQ(host_.reports[0].outcome, WriteOutcome::kUpToDate);
  // In a dry run kWritten means that a real run would write the file; the empty write log above
  // shows that nothing was.
  EXPECT_EQ(host_.reports[1].outcome, WriteOutcome::kWritten);
  EXPECT_TRUE(host_.reports[1].owners_lines);
  EXPECT_EQ(host_.reports[2].outcome, WriteOutcome::kTooLarge);
  EXPECT_EQ(result.summary.up_to_date, 1);
  EXPECT_EQ(result.summary.owners_lines, 1);
  EXPECT_THAT(result.summary.too_large, ElementsAre("/emu/ini/c.ini"));
}

// Each file has one outcome: one that the tool's lines would make too
// large is named as too large and nowhere as one that kept lines of the
// owner's, with either sink and in a dry run.
enum class Sink { kImmediate, kWriterThread, kDryRun };

class OneOutcomeTest : public RunTest,
                       public ::testing::WithParamInterface<Sink> {};

TEST_P(OneOutcomeTest, FileThatWouldGrowTooLargeIsOnlyTooLarge) {
  // One parameter sets two options. The dry run case leaves the writer thread off, so each value
  // stands for a single way of handling the files.
  options_.writer_thread = GetParam() == Sink::kWriterThread;
  options_.dry_run = GetParam() == Sink::kDryRun;
  disk_.files["/emu/ini/b.ini"] = "cheat 1\r\n";
  // Comes to exactly kMaxGameIniBytes: the filler is two bytes short and the line end supplies
  // them. The file is not over the limit by itself, but adding even one line of the tool's takes
  // it over.
  const std::string owners = std::string(kMaxGameIniBytes - 2, 'x') + "\r\n";
  disk_.files["/emu/ini/c.ini"] = owners;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(disk_.files["/emu/ini/c.ini"], owners);
  EXPECT_THAT(result.summary.too_large, ElementsAre("/emu/ini/c.ini"));
  // b.ini is the counterpart: it keeps an owner's line and fits, so it must be counted. A count of
  // 2 would mean that c.ini had been given two outcomes.
  EXPECT_EQ(result.summary.owners_lines, 1);
  EXPECT_THAT(result.summary.owners_lines_named, ElementsAre("/emu/ini/b.ini"));
  if (GetParam() == Sink::kDryRun) {
    ASSERT_EQ(host_.reports.size(), 3u);
    EXPECT_EQ(host_.reports[2].outcome, WriteOutcome::kTooLarge);
    EXPECT_FALSE(host_.reports[2].owners_lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, OneOutcomeTest,
                         ::testing::Values(Sink::kImmediate,
                                           Sink::kWriterThread, Sink::kDryRun));

TEST_F(RunTest, FileTooLargeIsLeftAloneAndNamed) {
  options_.writer_thread = true;
  // One byte over the limit as it stands, so no merge is needed to find it too large. The run goes
  // on, and a.ini and c.ini make up the two written files.
  const std::string big = std::string(kMaxGameIniBytes + 1, '#');
  disk_.files["/emu/ini/b.ini"] = big;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], big);
  EXPECT_EQ(result.summary.written, 2);
  EXPECT_THAT(result.summary.too_large, ElementsAre("/emu/ini/b.ini"));
}

TEST_F(RunTest, OptionsReachTheMatcherAndTheWriter) {
  // Sets one option for choosing the mode and two for the lines written, then reads the effect of
  // all three out of the files. An option lost on its way through the run would change the
  // expected text.
  options_.monitor_vertical = true;
  options_.ini.add_dashes = true;
  options_.ini.d3d = true;
  runner_.listing = Block("a", "x 256 y 224") + Block("b", "x 512 y 448");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  // On a vertical monitor a 256x224 game needs 381 (then 340) by 256: 384x288.
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"],
            "## a ##\r\n\r\n-hwstretch 0\r\n-resolution 384x288\r\n");
  // 512x448 needs 762 by 512: nothing fits, 1024x768 is tall, stretched.
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"],
            "## b ##\r\n\r\n-hwstretch 1\r\n-effect sharp\r\n-direct3d 1\r\n"
            "-d3dfilter none\r\n-d3deffect sharp\r\n-resolution 320x240\r\n");
}

TEST_F(RunTest, NoticeFor256x264NamesTheGame) {
  // Leaves two modes to choose from, 100x100 and 256x264. Both games are larger than the first, so
  // both come to 256x264 and bring a notice.
  catalogue_.entries = {{"100", "100", ""}, {"256", "264", ""}};
  runner_.listing = Block("odd", "x 256 y 256") + Block("a", "x 200 y 200");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_THAT(host_.notices, ElementsAre("odd", "a"));
  // The file for the 256x256 game holds a stretched 320x240, although the catalogue has no such
  // entry: the notice takes the place of writing 256x264 into the file.
  EXPECT_EQ(
      disk_.files["/emu/ini/odd.ini"],
      "## odd ##\r\n\r\nhwstretch 1\r\neffect sharp\r\nresolution 320x240\r\n");
}

TEST_F(RunTest, UnsafeNamesArePassedOverAndCounted) {
  // Of the seven names only "a" gets a file. It stands next to last, which shows that names passed
  // over do not end the run, and "." after it shows that a good name does not end the checking.
  runner_.listing = Block("..", "x 256 y 224") +
                    Block("../evil", "x 256 y 224") +
                    Block("a:b", "x 256 y 224") + Block("x\\y", "x 256 y 224") +
                    Block("trailing ", "x 256 y 224") +
                    Block("a", "x 256 y 224") + Block(".", "x 256 y 224");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  // The host hears of the names in listing order. For the block named "trailing " it gets an empty
  // string.
  EXPECT_THAT(host_.passed_over,
              ElementsAre("..", "../evil", "a:b", "x\\y", "", "."));
  EXPECT_EQ(result.summary.games, 7);
  EXPECT_EQ(result.summary.passed_over, 6);
  EXPECT_EQ(result.summary.written, 1);
  EXPECT_THAT(disk_.written, ElementsAre("/emu/ini/a.ini"));
  EXPECT_THAT(IniFiles(), ElementsAre("/emu/ini/a.ini"));
}

TEST_F(RunTest, StopInsideAGameEndsTheRunAndKeepsEarlierFiles) {
  // The host asks for the stop once the status "b" is shown, which is after a.ini is done and
  // before b.ini is written. The run must not finish the game it is in.
  host_.stop_on_status = "b";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kStopped);
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"], kA);
  EXPECT_THAT(IniFiles(), ElementsAre("/emu/ini/a.ini"));
  EXPECT_THAT(host_.statuses, Not(Contains("Completed...")));
  // No status may follow the one that brought the stop, neither a later game nor a closing text.
  EXPECT_EQ(host_.statuses.back(), "b");
}

TEST_F(RunTest, StopSetBeforeTheRunIsSeenAtTheFirstGameBlock) {
  host_.stop = true;
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kStopped);
  EXPECT_THAT(IniFiles(), IsEmpty());
}

// The stop is looked at when a game block comes up. This listing has a header and no games, so
// there is no point at which the run would notice the stop, and it completes.
TEST_F(RunTest, StopWithNoGameBlockLeftStillCompletes) {
  host_.stop = true;
  options_.listing_path = "/data/list.txt";
  disk_.files["/data/list.txt"] = "emulator ( name mame )\n";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
}

TEST_F(RunTest, WriteFailureEndsTheRunAndKeepsEarlierFiles) {
  // The write fails at the second of three games. Only a.ini may exist afterwards: b.ini leaves
  // nothing behind, and c is not tried.
  disk_.failing_writes.insert("/emu/ini/b.ini");
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(result.message, HasSubstr("b.ini"));
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"], kA);
  EXPECT_THAT(IniFiles(), ElementsAre("/emu/ini/a.ini"));
  EXPECT_THAT(host_.statuses, Not(Contains("Completed...")));
  EXPECT_EQ(result.summary.written, 1);
}

// Existing files, written at once and by the writer thread.
class ExistingFileRunTest : public RunTest,
                            public ::testing::WithParamInterface<bool> {};

// A read-only file is the owner's "leave this one alone": it is kept and
// named, and the run goes on.

TEST_P(ExistingFileRunTest, ReadOnlyIniFileIsLeftAloneAndTheRunGoesOn) {
  options_.writer_thread = GetParam();
  disk_.files["/emu/ini/b.ini"] = "locked";
  // The file also lacks the tool's lines, so the run has a reason to write it. It is the read-only
  // mark that must hold it back, and the file is listed under read_only instead of being counted
  // as written.
  disk_.read_only.insert("/emu/ini/b.ini");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], "locked");
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"], kA);
  EXPECT_EQ(disk_.files["/emu/ini/c.ini"], kC);
  EXPECT_EQ(result.summary.written, 2);
  EXPECT_THAT(result.summary.read_only, ElementsAre("/emu/ini/b.ini"));
}

// An edit made to a file while the writer held its merged copy is kept:
// the file is read and merged again, in a group of files too.
TEST_P(ExistingFileRunTest, FileEditedBeforeItsRenameKeepsTheEdit) {
  options_.writer_thread = GetParam();
  disk_.files["/emu/ini/b.ini"] = "cheat 1\r\n";
  // The hook runs before each replace, including the one after the second merge. The flag limits
  // it to a single edit; otherwise each new attempt would meet another change to the file.
  bool edited = false;
  disk_.before_replace = [&](const std::string& path) {
    if (path != "/emu/ini/b.ini" || edited) return;
    edited = true;
    // Changes the file behind the writer's back, after it was read for merging. Replacing it with
    // the merged copy now would lose "cheat 2".
    disk_.files[path] += "cheat 2\r\n";
  };
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_TRUE(edited);
  // "cheat 2" can only be here if the file was read again after the edit, and each owner's line
  // must appear once even though the merge ran twice.
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], kB + "cheat 1\r\ncheat 2\r\n");
  EXPECT_EQ(result.summary.written, 3);
  EXPECT_EQ(result.summary.owners_lines, 1);
  // The second attempt succeeded, so the file counts as written and is not named among the changed
  // ones.
  EXPECT_THAT(result.summary.changed, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sinks, ExistingFileRunTest, ::testing::Bool());

// A dry run makes the run's own checks on each file and comes to the run's
// verdict: the same outcome, message and files named.
struct VerdictCase {
  // Also becomes part of the test's name through the generator at the end of the table. GoogleTest
  // accepts letters, digits and underscores there, so this must hold no spaces, unlike the texts
  // in the other tables.
  std::string what;
  // Sets up the disk once, before the dry run; the real run then meets the same state.
  std::function<void(test::FakeDisk&)> arrange;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.what; }

class DryRunVerdictTest : public RunTest,
                          public ::testing::WithParamInterface<VerdictCase> {};

// The dry run has to go first: it leaves the disk as it was, whereas a real run would leave files
// behind and the second verdict would be about a different disk. The two results are compared with
// each other, so a row need not say what the verdict is.
TEST_P(DryRunVerdictTest, DryRunComesToTheRunsVerdict) {
  GetParam().arrange(disk_);
  options_.dry_run = true;
  const RunResult dry = Go();
  EXPECT_THAT(disk_.written, IsEmpty());
  options_.dry_run = false;
  const RunResult run = Go();
  EXPECT_EQ(dry.outcome, run.outcome);
  EXPECT_EQ(dry.message, run.message);
  EXPECT_EQ(dry.summary.read_only, run.summary.read_only);
  EXPECT_EQ(dry.summary.left_alone, run.summary.left_alone);
  EXPECT_EQ(dry.summary.up_to_date, run.summary.up_to_date);
}

// Each row makes trouble for b.ini, the middle one of the three games, so there is a game before
// it and one after it whose handling may differ between the two runs.
INSTANTIATE_TEST_SUITE_P(
    Table, DryRunVerdictTest,
    ::testing::Values(VerdictCase{"ReadOnlyFile",
                                  [](test::FakeDisk& disk) {
                                    disk.files["/emu/ini/b.ini"] =
                                        "cheat 1\r\n";
                                    disk.read_only.insert("/emu/ini/b.ini");
                                  }},
                      VerdictCase{"FolderInTheFilesPlace",
                                  [](test::FakeDisk& disk) {
                                    disk.folders.insert("/emu/ini/b.ini");
                                  }},
                      VerdictCase{"UnreadableFile",
                                  [](test::FakeDisk& disk) {
                                    disk.files["/emu/ini/b.ini"] =
                                        "cheat 1\r\n";
                                    disk.unreadable.insert("/emu/ini/b.ini");
                                  }}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) {
      return info.param.what;
    });

TEST_F(RunTest, MissingStretchEntryEndsTheRun) {
  // The entry is needed only when a game has to be stretched. Game a fits a mode and gets its
  // file; game b, at 512x448, is the first to need the entry, and the run ends there.
  options_.stretch.non_interlace_entry = "";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(result.message, HasSubstr("List index out of bounds (1)"));
  EXPECT_EQ(result.failure, RunResult::Failure::kStretchEntry);
  EXPECT_EQ(disk_.files["/emu/ini/a.ini"], kA);
  EXPECT_EQ(disk_.files.count("/emu/ini/b.ini"), 0u);
}

// Reads the chosen modes from the reports, since a dry run leaves no files to compare: b goes from
// 512x448 to a stretched 320x240, and the vertical game c gets 384x288 without stretching.
TEST_F(RunTest, DryRunReportsAndWritesNothing) {
  options_.dry_run = true;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_THAT(disk_.written, IsEmpty());
  EXPECT_THAT(IniFiles(), IsEmpty());
  ASSERT_EQ(host_.reports.size(), 3u);
  EXPECT_EQ(host_.reports[1].game.name, "b");
  EXPECT_EQ(host_.reports[1].game.width, 512);
  EXPECT_EQ(host_.reports[1].game.height, 448);
  EXPECT_TRUE(host_.reports[1].stretch);
  EXPECT_EQ(host_.reports[1].width, 320);
  EXPECT_EQ(host_.reports[1].height, 240);
  EXPECT_TRUE(host_.reports[2].game.vertical);
  EXPECT_FALSE(host_.reports[2].stretch);
  EXPECT_EQ(host_.reports[2].width, 384);
  EXPECT_EQ(host_.reports[2].height, 288);
}

TEST_F(RunTest, ReportsEachGameAsItIsDone) {
  // Reports are sent in a real run too, with the outcome of each file: a.ini is there already and
  // is left alone, b.ini is new and is written.
  options_.ini.overwrite = false;
  disk_.files["/emu/ini/a.ini"] = "mine";
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  ASSERT_EQ(host_.reports.size(), 3u);
  EXPECT_EQ(host_.reports[0].game.name, "a");
  EXPECT_EQ(host_.reports[0].outcome, WriteOutcome::kLeftAlone);
  EXPECT_EQ(host_.reports[1].outcome, WriteOutcome::kWritten);
}

TEST_F(RunTest, CompletionWaitsForTheFlushOfTheIniFolder) {
  std::vector<std::string> statuses_at_flush;
  std::vector<std::string> files_at_flush;
  // Copies the statuses and the file list at the moment of the flush. Looking at them after the
  // run could not show which came first.
  disk_.on_flush = [&](const std::string&) {
    statuses_at_flush = host_.statuses;
    files_at_flush = IniFiles();
  };
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  // Shows that the hook ran exactly once and for the ini folder. Without a flush both copies would
  // stay empty, and the check that "Completed..." is not among the statuses would pass for no
  // reason.
  EXPECT_THAT(disk_.flushed, ElementsAre("/emu/ini"));
  // Every file was written before the flush, and "Completed..." came after.
  EXPECT_EQ(files_at_flush, IniFiles());
  EXPECT_EQ(files_at_flush.size(),
            static_cast<std::size_t>(result.summary.written));
  EXPECT_THAT(statuses_at_flush, Not(Contains("Completed...")));
  EXPECT_EQ(host_.statuses.back(), "Completed...");
}

struct FlushCase {
  std::string what;
  std::string ini_folder;  // "" for the folder beside the emulator
  bool dry_run = false;
  bool files_exist = false;  // every game's file is there, overwrite off
  // The folders the run must flush, in order; an empty list means that no flush is allowed.
  std::vector<std::string> flushed;
};

void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.what; }

class RunFlushTest : public RunTest,
                     public ::testing::WithParamInterface<FlushCase> {};

TEST_P(RunFlushTest, FlushesTheFolderOfACompletedRun) {
  const FlushCase& c = GetParam();
  options_.ini_folder = c.ini_folder;
  // A folder given by option is not made by the fixture, so it is put on the disk here. Otherwise
  // the run would end at the check of the ini folder.
  if (!c.ini_folder.empty()) disk_.folders.insert(c.ini_folder);
  options_.dry_run = c.dry_run;
  if (c.files_exist) {
    options_.ini.overwrite = false;
    for (const char* game : {"a", "b", "c"}) {
      disk_.files[std::string("/emu/ini/") + game + ".ini"] = "mine";
    }
  }
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(disk_.flushed, c.flushed);
}

// The last row still expects a flush although that run writes nothing: a completed run promises
// that the files are on disk, including those of an earlier run. A dry run makes no such promise.
INSTANTIATE_TEST_SUITE_P(
    Table, RunFlushTest,
    ::testing::Values(
        FlushCase{"files written", "", false, false, {"/emu/ini"}},
        FlushCase{"into the folder given", "/out", false, false, {"/out"}},
        FlushCase{"a dry run writes nothing", "", true, false, {}},
        FlushCase{"every file left alone", "", false, true, {"/emu/ini"}}));

TEST_F(RunTest, FailedFlushFailsTheRunNamingTheFolderAndTheCause) {
  // All three files are written before the flush fails, so the count stays at 3 while the outcome
  // is a failure: they exist, but the run cannot say that they are on disk.
  disk_.flush_error = "Input/output error";
  const RunResult result = Go();
  EXPECT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(result.message, HasSubstr("/emu/ini"));
  EXPECT_THAT(result.message, HasSubstr("Input/output error"));
  EXPECT_THAT(host_.statuses, Not(Contains("Completed...")));
  EXPECT_EQ(result.summary.written, 3);
}

// Games g000 to g(n-1), each 256x224, with every name in `unsafe` replaced by
// a name that cannot be a file name.
std::string NumberedGames(int n, std::vector<int> unsafe = {}) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char name[16];
    // Three padded digits keep the order by name equal to the order by number, up to g999. The
    // tests rely on this when they compare a sorted file list with the listing.
    std::snprintf(name, sizeof name, "g%03d", i);
    const bool bad = std::find(unsafe.begin(), unsafe.end(), i) != unsafe.end();
    // The colon is what makes the name unusable: number 20 becomes "g020:bad", which is passed
    // over. The game still takes its place in the listing, so later numbers do not shift.
    text += Block(bad ? std::string(name) + ":bad" : name, "x 256 y 224");
  }
  return text;
}

// The paths of games `from` up to but not including `to`: (0, 60) ends with g059.ini. Names made
// unusable in the listing are not left out, so a caller has to erase them.
std::vector<std::string> NumberedFiles(int from, int to) {
  std::vector<std::string> files;
  for (int i = from; i < to; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/emu/ini/g%03d.ini", i);
    files.push_back(name);
  }
  return files;
}

// Notes, for every message about a game, which files were on the disk.
class SnapshotHost : public RecordingHost {
 public:
  // Keeps a reference to the disk, which therefore has to outlive the host.
  explicit SnapshotHost(FakeDisk& disk) : disk_(disk) {}
  void Notice256x264(const std::string& name) override {
    // The base class is called first so that the usual lists stay filled; the count of files is
    // added to that.
    RecordingHost::Notice256x264(name);
    seen.push_back(disk_.FilesUnder("/emu/ini/").size());
  }
  void GamePassedOver(const std::string& name, bool class_name) override {
    RecordingHost::GamePassedOver(name, class_name);
    seen.push_back(disk_.FilesUnder("/emu/ini/").size());
  }
  // One entry for each message, with notices and passed over names in a single sequence, so it
  // shows the order across both kinds.
  std::vector<std::size_t> seen;

 private:
  FakeDisk& disk_;
};

class RunWriterTest : public RunTest,
                      public ::testing::WithParamInterface<bool> {
 protected:
  // GoogleTest sets the parameter before it builds the fixture, so GetParam() may be used here.
  // The choice then holds for each run a test makes.
  RunWriterTest() { options_.writer_thread = GetParam(); }
};

// The counts have to add up the same way with either writer: g000 to g060 are 61 games, less g020
// passed over and g060 failed, which leaves 59 written. The 139 games after it must leave no
// trace, even if the listing has been read further by then.
TEST_P(RunWriterTest, WriteFailureEndsTheRunAtItsGame) {
  runner_.listing = NumberedGames(200, {20});
  disk_.failing_writes = {"/emu/ini/g060.ini"};
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_EQ(result.message, "/emu/ini/g060.ini: Disk full");
  EXPECT_EQ(result.summary.games, 61);
  EXPECT_EQ(result.summary.written, 59);
  EXPECT_EQ(result.summary.passed_over, 1);
  std::vector<std::string> files = NumberedFiles(0, 60);
  // The list starts at g000, so index 20 is g020, the name passed over.
  files.erase(files.begin() + 20);
  EXPECT_EQ(IniFiles(), files);
  // The fake logs the failing write as well, so the last entry shows that no write was tried after
  // it.
  EXPECT_EQ(disk_.written.back(), "/emu/ini/g060.ini");
}

TEST_P(RunWriterTest, MessagesAboutAGameComeAfterTheFilesBeforeIt) {
  // Every game runs in 256x264 here, so each one brings a notice.
  catalogue_.entries = {{"100", "100", ""}, {"256", "264", ""}};
  runner_.listing = NumberedGames(80, {30, 31});
  disk_.failing_writes = {"/emu/ini/g050.ini"};
  SnapshotHost host(disk_);
  // Go() uses the fixture's own host, so the run is started directly here to pass the one that
  // counts files.
  const RunResult result = qv::Run(options_, catalogue_, disk_, runner_, host);
  ASSERT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_EQ(result.message, "/emu/ini/g050.ini: Disk full");
  // The notices up to the failing game's own, none after it.
  ASSERT_EQ(host.notices.size(), 49u);
  EXPECT_EQ(host.notices.back(), "g050");
  EXPECT_EQ(host.passed_over.size(), 2u);
  std::vector<std::size_t> expected;
  // Each game up to the failing one brings one message, and at that moment the files of all games
  // before it must be on the disk, no more and no fewer. The two passed over add no file: games
  // 30, 31 and 32 all see 30 files, game 33 sees 31, and game 50 sees 48.
  for (int i = 0, files = 0; i <= 50; ++i) {
    expected.push_back(static_cast<std::size_t>(files));
    if (i != 30 && i != 31) ++files;
  }
  EXPECT_EQ(host.seen, expected);
}

TEST_P(RunWriterTest, StopKeepsTheFilesOfEveryGameReadBeforeIt) {
  runner_.listing = NumberedGames(150);
  // The stop comes while g100 is being handled, so g000 to g099 must all be on the disk. Files
  // still waiting for the writer thread at that moment have to be finished, not dropped.
  host_.stop_on_status = "g100";
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kStopped) << result.message;
  EXPECT_EQ(IniFiles(), NumberedFiles(0, 100));
  EXPECT_EQ(result.summary.written, 100);
}

TEST_P(RunWriterTest, AFailedWriteComesBeforeALaterReadError) {
  // Without an emulator the listing comes from a file, and the ini folder has to be named because
  // there is no program to look beside.
  options_.executable_path.clear();
  options_.listing_path = "/data/list.txt";
  options_.ini_folder = "/emu/ini";
  disk_.files["/data/list.txt"] = NumberedGames(100);
  // The fake hands out the file's text and then fails, so the error comes after the last of the
  // 100 games. A reader running ahead may meet it before the write of g010 fails, yet the earlier
  // game must decide the result.
  disk_.read_errors["/data/list.txt"] = "Read error";
  disk_.failing_writes = {"/emu/ini/g010.ini"};
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_EQ(result.message, "/emu/ini/g010.ini: Disk full");
  EXPECT_EQ(IniFiles(), NumberedFiles(0, 10));

  // Without the failed write, the read error is the run's end, and every
  // game before it has its file (the first ten already had theirs).
  disk_.failing_writes.clear();
  const RunResult read = Go();
  ASSERT_EQ(read.outcome, RunResult::Outcome::kFailed);
  EXPECT_THAT(read.message, HasSubstr("Read error"));
  EXPECT_EQ(IniFiles(), NumberedFiles(0, 100));
  // The ten files of the first run are found unchanged, so only 90 of the 100 are written, and the
  // read error does not hide either count.
  EXPECT_EQ(read.summary.written, 90);
  EXPECT_EQ(read.summary.up_to_date, 10);
}

TEST_P(RunWriterTest, NoOverwriteLeavesAFileOfThisRunAlone) {
  // The second block of a name finds the first one's file, even while that
  // file may still be on its way.
  options_.ini.overwrite = false;
  // The second block for g005 has another size, which would give a stretched mode. That makes it
  // possible to tell from the file which block was written.
  runner_.listing = NumberedGames(40) + Block("g005", "x 512 y 448");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.summary.written, 40);
  EXPECT_EQ(result.summary.left_alone, 1);
  // The first block, at 256x224, gives "hwstretch 0"; the second, at 512x448, would have given 1.
  // The first one's file has to stay.
  EXPECT_THAT(disk_.files["/emu/ini/g005.ini"], HasSubstr("hwstretch 0"));
}

// --remove: the tool's lines come out of the files of the listing's games,
// and nothing else changes; no mode is chosen, so a catalogue without a
// stretch entry does not matter.
TEST_P(RunWriterTest, RemoveTakesTheToolsLinesOutOfTheListingsGames) {
  runner_.listing = ThreeGames() + Block("vector", "x 256 y 224");
  // An ordinary run makes the files that are taken back later. The game "vector" is passed over
  // here, as it is in the runs below, so its file has to be planted by hand.
  ASSERT_EQ(Go().outcome, RunResult::Outcome::kCompleted);
  // A line of the owner's at the end of b.ini keeps that file from being deleted: the tool's lines
  // go, and this one stays with its bare line end.
  disk_.files["/emu/ini/b.ini"] += "cheat 1\n";
  // Files of no game of this listing, or of one passed over.
  const std::string kZ = "## z ##\r\n\r\nhwstretch 0\r\nresolution 1x1\r\n";
  disk_.files["/emu/ini/z.ini"] = kZ;
  disk_.files["/emu/ini/vector.ini"] =
      "## vector ##\r\n\r\nhwstretch 0\r\nresolution 1x1\r\n";
  disk_.files["/emu/ini/mame.ini"] = "rompath roms\n";
  // Serves twice: the dry run must leave the whole disk equal to this copy, and the real removal
  // must leave the three unrelated files equal to theirs.
  const std::map<std::string, std::string> before = disk_.files;
  options_.ini.remove = true;
  // In an ordinary run an empty entry ends the run at game b. The removal has to complete all the
  // same, which shows that it chooses no mode.
  options_.stretch.non_interlace_entry.clear();
  disk_.flushed.clear();

  options_.dry_run = true;
  const RunResult dry = Go();
  ASSERT_EQ(dry.outcome, RunResult::Outcome::kCompleted) << dry.message;
  EXPECT_EQ(disk_.files, before);
  EXPECT_THAT(disk_.flushed, IsEmpty());
  // What the dry run said of each game of its own.
  ASSERT_GE(host_.reports.size(), 3u);
  std::vector<WriteOutcome> said;
  // Reports from the first run are still in the list, so only the last three are looked at. The
  // passed over game adds none, which makes them a, b and c: two files of the tool's lines alone
  // are removed, and b.ini has its lines taken out.
  for (auto it = host_.reports.end() - 3; it != host_.reports.end(); ++it) {
    said.push_back(it->outcome);
  }
  EXPECT_THAT(said, ElementsAre(WriteOutcome::kRemoved, WriteOutcome::kTakenOut,
                                WriteOutcome::kRemoved));

  options_.dry_run = false;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  // Dry run and real run must give the same counts: four games are two removed, one taken out and
  // one passed over. No key set is chosen, since no keys are written.
  for (const RunResult& r : {dry, result}) {
    EXPECT_EQ(r.summary.games, 4);
    EXPECT_EQ(r.summary.removed, 2);
    EXPECT_EQ(r.summary.taken_out, 1);
    EXPECT_EQ(r.summary.no_tools_lines, 0);
    EXPECT_EQ(r.summary.passed_over, 1);
    EXPECT_EQ(r.summary.written, 0);
    EXPECT_FALSE(r.keys);
  }
  EXPECT_THAT(IniFiles(), ElementsAre("/emu/ini/b.ini", "/emu/ini/mame.ini",
                                      "/emu/ini/vector.ini", "/emu/ini/z.ini"));
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], "cheat 1\n");
  for (const char* kept :
       {"/emu/ini/mame.ini", "/emu/ini/vector.ini", "/emu/ini/z.ini"}) {
    EXPECT_EQ(disk_.files[kept], before.at(kept)) << kept;
  }
  // The removals are put on disk before the run calls them done.
  EXPECT_THAT(disk_.flushed, ElementsAre("/emu/ini"));

  // A second time, only the owner's file is there, and left alone.
  const RunResult again = Go();
  ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted) << again.message;
  // The files of a and c are gone by now and are counted nowhere; b.ini is there without any lines
  // of the tool's, which is the single count that remains.
  EXPECT_EQ(again.summary.removed, 0);
  EXPECT_EQ(again.summary.taken_out, 0);
  EXPECT_EQ(again.summary.no_tools_lines, 1);
  EXPECT_EQ(disk_.files["/emu/ini/b.ini"], "cheat 1\n");
}

TEST_P(RunWriterTest, AFailedRemovalEndsTheRunAtItsGame) {
  runner_.listing = NumberedGames(200, {20});
  // Fills the folder with 199 files, all but that of g020, so that the second run has something to
  // remove.
  ASSERT_EQ(Go().outcome, RunResult::Outcome::kCompleted);
  options_.ini.remove = true;
  // In the fake a path listed here refuses removal as well as writing.
  disk_.failing_writes = {"/emu/ini/g060.ini"};
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kFailed);
  EXPECT_EQ(result.message, "/emu/ini/g060.ini: Disk full");
  EXPECT_EQ(result.summary.games, 61);
  EXPECT_EQ(result.summary.removed, 59);
  EXPECT_EQ(result.summary.passed_over, 1);
  // The removals run in listing order and stop at the failure, so g060 and all later files are
  // still there. The 59 removed are g000 to g059 without g020, which never had a file.
  EXPECT_EQ(IniFiles(), NumberedFiles(60, 200));
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndOnAWriterThread, RunWriterTest,
                         ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The text becomes the end of the test's name, so that a failure tells
                           // which writer was in use instead of showing 0 or 1.
                           return info.param ? "WriterThread" : "AtOnce";
                         });

// --- Where the files go: the folders the emulator reads
// -----------------------

// A test of the folders the emulator reads: its option list names them.
class IniPathRunTest : public RunTest {
 protected:
  IniPathRunTest() {
    options_.surroundings.home = "/home/ann";
    // Stands in for the environment: HOME is the only variable that is set, and any other name is
    // answered as not set. The tests thus do not depend on the machine they run on.
    options_.surroundings.variable =
        [](const std::string& name) -> std::optional<std::string> {
      if (name == "HOME") return std::string("/home/ann");
      return std::nullopt;
    };
    // /home/ann/.mame is left out on purpose, so that a run has to make it, while /etc/mame is
    // there but cannot be written to.
    disk_.folders.insert({"/home", "/home/ann", "/etc/mame"});
    disk_.not_writable.insert("/etc/mame");
  }
  // Makes the emulator answer its option query with this inipath. It must be called before Go(),
  // which is when the answer is read.
  void InipathIs(const std::string& inipath) {
    runner_.option_list =
        OptionAnswer("switchres 0\ninipath   " + inipath + "\n");
  }
};

// Debian's emulator reads $HOME/.mame, then /etc/mame: a fresh ~/.mame is
// made and the files go there, named in the result.
TEST_F(IniPathRunTest, TheFilesGoWhereTheEmulatorReadsThem) {
  // The expected paths start with a slash and no drive, which is not an absolute path on Windows,
  // so the test has no meaning there.
  if (!IsAbsolutePath("/home/ann")) GTEST_SKIP() << "POSIX paths";
  InipathIs("$HOME/.mame;/etc/mame");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.ini_folder, "/home/ann/.mame");
  EXPECT_TRUE(result.folder_made);
  EXPECT_EQ(result.folder_read, RunResult::FolderRead::kRead);
  EXPECT_THAT(result.read_folders, ElementsAre("/home/ann/.mame", "/etc/mame"));
  EXPECT_TRUE(disk_.FolderExists("/home/ann/.mame"));
  EXPECT_EQ(disk_.FilesUnder("/home/ann/.mame/").size(), 3u);
  // The ini folder beside the emulator exists in this setup as well, but the emulator's own list
  // takes precedence over it.
  EXPECT_THAT(IniFiles(), IsEmpty());

  // The next run finds it there, and makes nothing.
  const RunResult again = Go();
  ASSERT_EQ(again.outcome, RunResult::Outcome::kCompleted) << again.message;
  EXPECT_FALSE(again.folder_made);
  EXPECT_EQ(again.summary.up_to_date, 3);
}

TEST_F(IniPathRunTest, ADryRunMakesNoFolderAndSaysItWould) {
  if (!IsAbsolutePath("/home/ann")) GTEST_SKIP() << "POSIX paths";
  InipathIs("$HOME/.mame;/etc/mame");
  options_.dry_run = true;
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.ini_folder, "/home/ann/.mame");
  // In a dry run this flag says that the folder would be made; the next line shows that it was
  // not. The count of written files is to be read the same way.
  EXPECT_TRUE(result.folder_made);
  EXPECT_FALSE(disk_.FolderExists("/home/ann/.mame"));
  EXPECT_EQ(result.summary.written, 3);
  EXPECT_THAT(disk_.written, IsEmpty());
}

// A folder that is not there holds nothing of the tool's: --remove makes
// none, and says that it is missing.
TEST_F(IniPathRunTest, RemoveMakesNoFolder) {
  if (!IsAbsolutePath("/home/ann")) GTEST_SKIP() << "POSIX paths";
  InipathIs("$HOME/.mame;/etc/mame");
  options_.ini.remove = true;
  // Both ways must fail at the same check. Since neither makes the folder, the second pass meets
  // the same disk as the first.
  for (const bool dry_run : {true, false}) {
    options_.dry_run = dry_run;
    const RunResult result = Go();
    EXPECT_EQ(result.outcome, RunResult::Outcome::kCheckFailed);
    EXPECT_EQ(result.failed_check, RunResult::Check::kIniFolder);
    // The path is given with $HOME already replaced, so the owner can see which folder was looked
    // for.
    EXPECT_EQ(result.checked_path, "/home/ann/.mame");
    EXPECT_FALSE(result.folder_made);
    EXPECT_FALSE(disk_.FolderExists("/home/ann/.mame"));
  }
}

// The emulator's default on Windows: relative folders, taken beside it.
TEST_F(IniPathRunTest, RelativeFoldersMeanTheIniFolderBesideTheEmulator) {
  // Taken beside /emu/mame, these are /emu, /emu/ini and /emu/ini/presets. The files go to the
  // second one: being first in the list does not decide it.
  InipathIs(".;ini;ini/presets");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.ini_folder, "/emu/ini");
  EXPECT_FALSE(result.folder_made);
  EXPECT_EQ(result.folder_read, RunResult::FolderRead::kRead);
  EXPECT_EQ(IniFiles().size(), 3u);
}

TEST_F(IniPathRunTest, AFolderTheEmulatorDoesNotReadIsSaidSo) {
  InipathIs(".;ini");
  // A folder given by option is used even though it is not in the emulator's list. The result says
  // that it is not read, and the run still completes.
  options_.ini_folder = "/out";
  disk_.folders.insert("/out");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.folder_read, RunResult::FolderRead::kNotRead);
  EXPECT_THAT(result.read_folders, ElementsAre("/emu", "/emu/ini"));
  EXPECT_EQ(disk_.FilesUnder("/out/").size(), 3u);
}

TEST_F(IniPathRunTest, FilesInAFolderTheEmulatorReadsFirstAreCounted) {
  // `.` comes before `ini`: a game's file beside the emulator wins.
  InipathIs(".;ini");
  disk_.files["/emu/b.ini"] = "resolution 640x480\r\n";
  // A folder by that name counts just as a file does, so the total is 2. Game a has nothing in
  // /emu and is not counted.
  disk_.folders.insert("/emu/c.ini");  // whatever goes by that name
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.summary.shadowed, 2);
  EXPECT_THAT(result.summary.shadowed_named,
              ElementsAre("/emu/b.ini", "/emu/c.ini"));
  // Written all the same: the owner may move the other one away.
  EXPECT_EQ(IniFiles().size(), 3u);
}

TEST_F(IniPathRunTest, AnEmulatorThatDoesNotTellKeepsItsIniFolder) {
  // The answer is a valid option list but has no inipath line. The result must then be kUnknown
  // and not kNotRead, because nothing is known about the folders.
  runner_.option_list = OptionAnswer("switchres 0\n");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.ini_folder, "/emu/ini");
  EXPECT_EQ(result.folder_read, RunResult::FolderRead::kUnknown);
  EXPECT_THAT(result.read_folders, IsEmpty());
}

// Every check the run makes before its first file, the dry run makes too.
TEST_F(RunTest, ADryRunFailsWhereTheRunFailsOnAMissingIniFolder) {
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "given" : "beside the emulator");
    // Erased in both passes. With a folder given, /nowhere is the path that is checked and
    // reported, and it is not on the disk either.
    disk_.folders.erase("/emu/ini");
    options_.ini_folder = given ? "/nowhere" : "";
    options_.dry_run = true;
    const RunResult result = Go();
    EXPECT_EQ(result.outcome, RunResult::Outcome::kCheckFailed);
    EXPECT_EQ(result.failed_check, RunResult::Check::kIniFolder);
    // FullPath gives the expected text the form the system uses for a full path, so the comparison
    // does not depend on the platform.
    EXPECT_EQ(result.checked_path, FullPath(given ? "/nowhere" : "/emu/ini"));
    EXPECT_THAT(host_.reports, IsEmpty());
  }
}

TEST_F(RunTest, NamesTheEmulatorReadsForClassesOfGamesArePassedOver) {
  // These are valid file names, unlike those with a slash or a colon. They are passed over because
  // the emulator reads vector.ini and console.ini for a whole class of games, not for a single
  // one.
  runner_.listing = Block("vector", "x 256 y 224") +
                    Block("console", "x 256 y 224") + Block("a", "x 256 y 224");
  const RunResult result = Go();
  ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
  EXPECT_EQ(result.summary.games, 3);
  EXPECT_EQ(result.summary.passed_over, 2);
  EXPECT_THAT(host_.passed_over, ElementsAre("vector", "console"));
  EXPECT_THAT(IniFiles(), ElementsAre("/emu/ini/a.ini"));
}

// An XML listing file names its emulator's build: a recent one reads the
// current keys; of an older one, or none, the run cannot tell, and says
// which keys it wrote and how to choose the others.
TEST_F(RunTest, AnXmlListingFileChoosesTheKeysOfTheBuildItNames) {
  struct Case {
    const char* build;
    KeySet keys;
    const char* note;
  };
  // Rows with a recent build number expect the current keys. An old number, no build at all and a
  // text without a number all expect the classic keys, each with a note that tells why.
  const Case cases[] = {
      {"0.251 (unknown)", KeySet::kCurrent,
       "build 0.251 (unknown), which "
       "reads the current keys"},
      {"0.200", KeySet::kCurrent, "reads the current keys"},
      {"0.106u4 (May 10 2006)", KeySet::kClassic, "may read either key set"},
      {"", KeySet::kClassic, "names no emulator build"},
      {"test", KeySet::kClassic, "may read either key set"},
  };
  options_.executable_path.clear();
  options_.listing_path = "/data/list.xml";
  options_.ini_folder = "/out";
  disk_.folders.insert("/out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    std::string listing = test::kThreeGameXmlListing;
    const std::string head = "<mame build=\"test\">";
    // Swaps the root element of the sample for one with the row's build; an empty build drops the
    // attribute altogether. The sample must contain `head` exactly, since replace() throws when
    // find() has not found it.
    listing.replace(listing.find(head), head.size(),
                    *c.build ? "<mame build=\"" + std::string(c.build) + "\">"
                             : std::string("<mame>"));
    disk_.files["/data/list.xml"] = listing;
    const RunResult result = Go();
    ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
    EXPECT_EQ(result.keys, c.keys);
    EXPECT_THAT(result.keys_note, HasSubstr(c.note));
    if (c.keys == KeySet::kClassic) {
      // The hint at the option is required only where the run had to guess; a build it recognises
      // needs none.
      EXPECT_THAT(result.keys_note, HasSubstr("--keys current"));
    }
    // Checks that the key set in the result is also the one in the file: "switchres" belongs to
    // the current keys, "hwstretch" to the classic ones.
    EXPECT_THAT(
        disk_.files["/out/alpha.ini"],
        HasSubstr(c.keys == KeySet::kCurrent ? "switchres 1" : "hwstretch 0"));
  }
}

TEST_F(RunTest, DashesBeforeTodaysKeysAreTold) {
  struct Case {
    const char* options;
    bool dashes;
    bool told;
  };
  // The notice needs two things at once: dashes asked for and an emulator that knows only the
  // current keys. The second row lacks the dashes; in the third the emulator also lists hwstretch,
  // so the classic keys are still read.
  const Case cases[] = {
      {"switchres 0\n", true, true},
      {"switchres 0\n", false, false},
      {"hwstretch 0\nswitchres 0\n", true, false},
  };
  options_.ini.add_dashes = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    runner_.option_list = OptionAnswer(c.options);
    options_.ini.add_dashes = c.dashes;
    const RunResult result = Go();
    ASSERT_EQ(result.outcome, RunResult::Outcome::kCompleted) << result.message;
    EXPECT_EQ(result.dashes_ignored, c.told);
    // Written as asked all the same.
    EXPECT_EQ(disk_.files["/emu/ini/a.ini"].find("\r\n-") != std::string::npos,
              c.dashes);
  }
}

}  // namespace
}  // namespace qv
