// The box that ends a run: which box for which outcome, and the completion
// text with its warning and the names passed over.

#include "form/completion_text.h"

#include <gtest/gtest.h>

#include "form/main_form_model.h"
#include "generate/run.h"

namespace qv {
namespace {

// Pins the exact wording of the message box that closes a run by comparing whole strings. The
// first test checks how one passed-over name is made fit to show; two tables then feed counts and
// names to CompletionText and FileCountsText. The last test hands whole RunResults to BoxAfterRun,
// which joins those texts into one box or gives none. CompletionText takes names already made
// printable, while FileCountsText takes raw paths and its result has them escaped. The tests share
// no state and can run in any order.
TEST(CompletionTextTest, PassedOverNamesAreShownPrintableAndCut) {
  // The double quotes belong to the returned string, which is why the names in the tables below
  // come with their own.
  EXPECT_EQ(ShownPassedOverName("con"), "\"con\"");
  // The one byte 0x01 becomes four visible characters, \x01; the slash, being printable, stays as
  // it is.
  EXPECT_EQ(ShownPassedOverName("a/b\x01"), "\"a/b\\x01\"");
  // Parentheses matter here: with braces this would be a string of two characters, the one with
  // code 100 and 'n'.
  const std::string long_name(100, 'n');
  // The first 64 of the 100 bytes are kept. The dots stand inside the closing quote, the full
  // length outside it.
  EXPECT_EQ(ShownPassedOverName(long_name),
            "\"" + std::string(64, 'n') + "...\" (100 bytes)");
}

TEST(CompletionTextTest, Texts) {
  struct Row {
    // When empty, the whole warning paragraph is left out, its blank line included.
    std::string warning;
    // The total, which may exceed the number of names: 7 with five names ends in "and 2 more."
    std::int64_t passed_over;
    // In the form ShownPassedOverName returns; the text lists them one to a line as they are.
    std::vector<std::string> names;
    std::string want;
  };
  const Row rows[] = {
      {"", 0, {}, "Completed!!"},
      {"it ended badly", 0, {}, "Completed!!\n\nWarning: it ended badly"},
      {"",
       1,
       {"\"con\""},
       "Completed!!\n\n1 game was passed over: its name cannot be the name "
       "of a game INI file.\n\"con\""},
      {"",
       7,
       {"\"a\"", "\"b\"", "\"c\"", "\"d\"", "\"e\""},
       "Completed!!\n\n7 games were passed over: their names cannot be the "
       "names of game INI files.\n\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\nand 2 "
       "more."},
  };
  for (const Row& row : rows) {
    // A failure prints both strings but not the row's index, so the wanted text is what tells
    // which row failed.
    EXPECT_EQ(CompletionText(row.warning, row.passed_over, row.names),
              row.want);
  }
}

TEST(CompletionTextTest, FileCounts) {
  struct Row {
    RunSummary summary;
    std::string want;
  };
  // Builds a summary from any number of setters, applied left to right by the fold over the comma.
  // With no setter the fold does nothing, so summary() is a RunSummary as declared.
  const auto summary = [](auto&&... set) {
    RunSummary s;
    (set(s), ...);
    return s;
  };
  // A count above zero brings in the sentence on written files, even as "0 files were written."
  // The setter captures by value because it runs after this call has returned.
  const auto games = [](std::int64_t n) {
    return [n](RunSummary& s) { s.games = n; };
  };
  const auto written = [](std::int64_t n) {
    return [n](RunSummary& s) { s.written = n; };
  };
  const auto up_to_date = [](std::int64_t n) {
    return [n](RunSummary& s) { s.up_to_date = n; };
  };
  const auto left_alone = [](std::int64_t n) {
    return [n](RunSummary& s) { s.left_alone = n; };
  };
  // The total and the names are set apart, since a run names only the first few: 7 with five names
  // gives "and 2 more."
  const auto owners = [](std::int64_t n, std::vector<std::string> named) {
    return [n, named](RunSummary& s) {
      s.owners_lines = n;
      s.owners_lines_named = named;
    };
  };
  // How many of the files counted by owners were also up to date. It picks the words in brackets:
  // 1 of 1 gives "it was", 2 of 2 "both were", 3 of 3 "all were", 1 of 3 "1 of them was"; left
  // unset, there are no brackets.
  const auto owners_up_to_date = [](std::int64_t n) {
    return [n](RunSummary& s) { s.owners_lines_up_to_date = n; };
  };
  // No separate total here: the count is the length of the list, so six paths show five and "and 1
  // more."
  const auto too_large = [](std::vector<std::string> paths) {
    return [paths](RunSummary& s) { s.too_large = paths; };
  };
  // Paths go in raw. The pair \xc3\xa9 is valid UTF-8 and stays, while a lone \xe9 and a tab come
  // out as \xe9 and \x09 spelt out.
  const auto read_only = [](std::vector<std::string> paths) {
    return [paths](RunSummary& s) { s.read_only = paths; };
  };
  const auto leftovers = [](std::int64_t n) {
    return [n](RunSummary& s) { s.leftovers_removed = n; };
  };
  const auto changed = [](std::vector<std::string> paths) {
    return [paths](RunSummary& s) { s.changed = paths; };
  };
  // Each paragraph starts with its own blank line, so the text can be appended straight to
  // CompletionText's. In a new row, mind that a hex escape swallows every hex digit after it;
  // split the literal where one follows.
  const Row rows[] = {
      // A listing of no game: the box stays as it is.
      {summary(), ""},
      {summary(games(3)), "\n\n0 files were written."},
      {summary(games(1), written(1)), "\n\n1 file was written."},
      // Files that kept lines of their own without being written: those
      // were up to date.
      {summary(games(2), up_to_date(1), owners(1, {"/ini/a.ini"}),
               owners_up_to_date(1)),
       "\n\n0 files were written.\n\n1 file was up to date and left as it "
       "was.\n\n1 file kept lines of its own after the tool's (it was among "
       "the files already up to date):\n/ini/a.ini"},
      {summary(games(2), up_to_date(2), owners(2, {"/ini/a.ini", "/ini/b.ini"}),
               owners_up_to_date(2)),
       "\n\n0 files were written.\n\n2 files were up to date and left as "
       "they were.\n\n2 files kept lines of their own after the tool's (both "
       "were among the files already up to date):\n/ini/a.ini\n/ini/b.ini"},
      {summary(games(3), up_to_date(3), owners(3, {"a", "b", "c"}),
               owners_up_to_date(3)),
       "\n\n0 files were written.\n\n3 files were up to date and left as "
       "they were.\n\n3 files kept lines of their own after the tool's (all "
       "were among the files already up to date):\na\nb\nc"},
      {summary(games(5), written(3), up_to_date(2), owners(3, {"a", "b", "c"}),
               owners_up_to_date(1)),
       "\n\n3 files were written.\n\n2 files were up to date and left as "
       "they were.\n\n3 files kept lines of their own after the tool's (1 of "
       "them was among the files already up to date):\na\nb\nc"},
      {summary(games(5), written(1), up_to_date(4),
               owners(4, {"a", "b", "c", "d"}), owners_up_to_date(3)),
       "\n\n1 file was written.\n\n4 files were up to date and left as "
       "they were.\n\n4 files kept lines of their own after the tool's (3 of "
       "them were among the files already up to date):\na\nb\nc\nd"},
      // Paths as the system shows them: a Windows path with its
      // backslashes, a folder named in letters beyond ASCII; only what
      // cannot be shown is escaped.
      {summary(games(3), read_only({"C:\\Games\\MAME\\ini\\gridrun.ini",
                                    "/home/me/Jeux vid\xc3\xa9o/ini/a.ini",
                                    "/home/me/caf\xe9/ini/tab\t.ini"})),
       "\n\n0 files were written.\n\n3 files are read-only and were left "
       "alone:\nC:\\Games\\MAME\\ini\\gridrun.ini\n/home/me/Jeux "
       "vid\xc3\xa9o/ini/a.ini\n/home/me/caf\\xe9/ini/tab\\x09.ini"},
      {summary(games(2), written(1),
               owners(1, {"D:\\\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0"
                          "\\ini\\a.ini"}),
               changed({"C:\\MAME\\ini\\b.ini"})),
       "\n\n1 file was written.\n\n1 file kept lines of its own after the "
       "tool's:\nD:\\\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\\ini\\a.ini\n\n1 "
       "file was changed by another program each time it was read and was "
       "left alone:\nC:\\MAME\\ini\\b.ini"},
      // The run names the first few that kept lines; the rest are counted.
      {summary(games(20005), written(2), up_to_date(20000),
               owners(7, {"1", "2", "3", "4", "5\x01"})),
       "\n\n2 files were written.\n\n20000 files were up to date and left "
       "as they were.\n\n7 files kept lines of their own after the "
       "tool's:\n1\n2\n3\n4\n5\\x01\nand 2 more."},
      {summary(games(4), written(1), left_alone(3)),
       "\n\n1 file was written.\n\n3 files existed and were left alone "
       "(\"Overwrite existing INI Files\" is not ticked)."},
      {summary(games(1), left_alone(1)),
       "\n\n0 files were written.\n\n1 file existed and was left alone "
       "(\"Overwrite existing INI Files\" is not ticked)."},
      {summary(games(1), too_large({"/ini/a.ini"})),
       "\n\n0 files were written.\n\n1 file was too large to update and "
       "was left alone:\n/ini/a.ini"},
      {summary(games(6), too_large({"1", "2", "3", "4", "5", "6\x01"})),
       "\n\n0 files were written.\n\n6 files were too large to update and "
       "were left alone:\n1\n2\n3\n4\n5\nand 1 more."},
      {summary(games(4), written(1), up_to_date(1), too_large({"/ini/a.ini"}),
               read_only({"/ini/b.ini", "/ini/c.ini"})),
       "\n\n1 file was written.\n\n1 file was up to date and left as it "
       "was.\n\n1 file was too large to update and was left "
       "alone:\n/ini/a.ini\n\n2 files are read-only and were left "
       "alone:\n/ini/b.ini\n/ini/c.ini"},
      // What killed runs left behind is told of last, also after a listing
      // of no game.
      {summary(games(2), written(2), leftovers(1)),
       "\n\n2 files were written.\n\n1 temporary file that a killed run "
       "had left behind was removed."},
      {summary(leftovers(12)),
       "\n\n12 temporary files that killed runs had left behind were "
       "removed."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FileCountsText(row.summary), row.want);
  }
}

TEST(BoxAfterRunTest, OneBoxPerOutcome) {
  RunResult check;
  check.outcome = RunResult::Outcome::kCheckFailed;
  check.caption = kMissingIniFolderCaption;
  check.message = MissingIniFolderText();
  // The caption is spelt out to pin the constant's value too. The text is the message alone:
  // nothing is added for this result.
  EXPECT_EQ(BoxAfterRun(check, {}),
            (FormBox{BoxIcon::kNone, "Folder not found", check.message}));

  RunResult completed;
  completed.outcome = RunResult::Outcome::kCompleted;
  // The count travels in the summary, while the names come as a separate argument, as the window's
  // run host collects them.
  completed.summary.passed_over = 1;
  EXPECT_EQ(BoxAfterRun(completed, {"\"nul\""}),
            (FormBox{BoxIcon::kNone, "Quorvane Tool",
                     CompletionText("", 1, {"\"nul\""})}));
  // The games count is still unset, so the wanted text reports these two files with no sentence on
  // written ones.
  completed.summary.up_to_date = 2;
  EXPECT_EQ(BoxAfterRun(completed, {"\"nul\""})->text,
            CompletionText("", 1, {"\"nul\""}) +
                "\n\n2 files were up to date and left as they were.");

  RunResult stopped;
  stopped.outcome = RunResult::Outcome::kStopped;
  // A stopped run gives no box at all, not an empty one; the model shows a box only when there is
  // a value.
  EXPECT_EQ(BoxAfterRun(stopped, {}), std::nullopt);

  RunResult failed;
  failed.outcome = RunResult::Outcome::kFailed;
  failed.message = "Disk full (/emu/ini/a.ini)";
  // The error icon goes with this outcome only, and the caption is the program's title, not one
  // from the result.
  EXPECT_EQ(BoxAfterRun(failed, {}), (FormBox{BoxIcon::kError, "Quorvane Tool",
                                              "Disk full (/emu/ini/a.ini)"}));
}

}  // namespace
}  // namespace qv
