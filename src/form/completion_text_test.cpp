// The box that ends a run: which box for which outcome, and the completion
// text with its warning and the names passed over.

#include "form/completion_text.h"

#include <gtest/gtest.h>

#include "form/main_form_model.h"
#include "generate/run.h"

namespace qv {
namespace {

TEST(CompletionTextTest, PassedOverNamesAreShownPrintableAndCut) {
  EXPECT_EQ(ShownPassedOverName("con"), "\"con\"");
  EXPECT_EQ(ShownPassedOverName("a/b\x01"), "\"a/b\\x01\"");
  const std::string long_name(100, 'n');
  EXPECT_EQ(ShownPassedOverName(long_name),
            "\"" + std::string(64, 'n') + "...\" (100 bytes)");
}

TEST(CompletionTextTest, Texts) {
  struct Row {
    std::string warning;
    std::int64_t passed_over;
    std::vector<std::string> names;
    std::string want;
  };
  const Row rows[] = {
      {"", 0, {}, "Completed!!"},
      {"it ended badly", 0, {}, "Completed!!\n\nWarning: it ended badly"},
      {"", 1, {"\"con\""},
       "Completed!!\n\n1 game was passed over: its name cannot be a file "
       "name.\n\"con\""},
      {"", 7, {"\"a\"", "\"b\"", "\"c\"", "\"d\"", "\"e\""},
       "Completed!!\n\n7 games were passed over: their names cannot be file "
       "names.\n\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\nand 2 more."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CompletionText(row.warning, row.passed_over, row.names), row.want);
  }
}

TEST(CompletionTextTest, ExistingFiles) {
  struct Row {
    std::int64_t up_to_date;
    std::int64_t owners_lines;
    std::vector<std::string> too_large;
    std::string want;
    std::vector<std::string> read_only = {};
  };
  const Row rows[] = {
      {0, 0, {}, ""},
      {1, 1, {},
       "\n\n1 file was up to date and left as it was.\n\n1 file kept lines "
       "of its own after the tool's."},
      {20000, 3, {},
       "\n\n20000 files were up to date and left as they were.\n\n3 files "
       "kept lines of their own after the tool's."},
      {0, 0, {"/ini/a.ini"},
       "\n\n1 file was too large to update and was left alone:\n/ini/a.ini"},
      {0, 0, {"1", "2", "3", "4", "5", "6\x01"},
       "\n\n6 files were too large to update and were left alone:\n1\n2\n3\n"
       "4\n5\nand 1 more."},
      {0, 0, {}, "\n\n1 file is read-only and was left alone:\n/ini/b.ini",
       {"/ini/b.ini"}},
      {1, 0, {"/ini/a.ini"},
       "\n\n1 file was up to date and left as it was.\n\n1 file was too "
       "large to update and was left alone:\n/ini/a.ini\n\n2 files are "
       "read-only and were left alone:\n/ini/b.ini\n/ini/c.ini",
       {"/ini/b.ini", "/ini/c.ini"}},
  };
  for (const Row& row : rows) {
    RunSummary summary;
    summary.up_to_date = row.up_to_date;
    summary.owners_lines = row.owners_lines;
    summary.too_large = row.too_large;
    summary.read_only = row.read_only;
    EXPECT_EQ(ExistingFilesText(summary), row.want);
  }
}

TEST(BoxAfterRunTest, OneBoxPerOutcome) {
  RunResult check;
  check.outcome = RunResult::Outcome::kCheckFailed;
  check.caption = kMissingIniFolderCaption;
  check.message = kMissingIniFolder;
  EXPECT_EQ(BoxAfterRun(check, {}),
            (FormBox{BoxIcon::kNone, "Folder not found",
                     "Error: mame\\ini folder does not exist."}));

  RunResult completed;
  completed.outcome = RunResult::Outcome::kCompleted;
  completed.summary.passed_over = 1;
  EXPECT_EQ(BoxAfterRun(completed, {"\"nul\""}),
            (FormBox{BoxIcon::kNone, "Quorvane Tool",
                     CompletionText("", 1, {"\"nul\""})}));
  completed.summary.up_to_date = 2;
  EXPECT_EQ(BoxAfterRun(completed, {"\"nul\""})->text,
            CompletionText("", 1, {"\"nul\""}) +
                "\n\n2 files were up to date and left as they were.");

  RunResult stopped;
  stopped.outcome = RunResult::Outcome::kStopped;
  EXPECT_EQ(BoxAfterRun(stopped, {}), std::nullopt);

  RunResult failed;
  failed.outcome = RunResult::Outcome::kFailed;
  failed.message = "Disk full (/emu/ini/a.ini)";
  EXPECT_EQ(BoxAfterRun(failed, {}),
            (FormBox{BoxIcon::kError, "Quorvane Tool",
                     "Disk full (/emu/ini/a.ini)"}));
}

}  // namespace
}  // namespace qv
