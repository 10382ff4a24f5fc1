/*
 * Builds the sentences of the message box that ends a run, from the counts and paths in RunSummary
 * and RunResult. CompletionText gives the opening; FolderText, FileCountsText and CheckFailedText
 * give additions that start with a blank line, or are empty when there is nothing to say, so they
 * can be appended as they are. Lists of paths go through NamedFiles, which picks singular or
 * plural and limits how many are named. No state is kept between calls.
 */
#include "form/completion_text.h"

#include "form/main_form.h"
#include "form/window_texts.h"
#include "generate/run.h"
#include "text/printable.h"

namespace qv {

std::string ShownPassedOverName(const std::string& name) {
  // The cut comes before Printable, so the limit counts bytes of the name itself, not of its
  // printable form, and it can fall inside a multi-byte character.
  std::string shown =
      "\"" + Printable(name.substr(0, kPassedOverNameBytesShown));
  // A name of exactly 64 bytes is shown whole. One of 65 shows its first 64, then the dots, the
  // closing quote and "(65 bytes)".
  if (name.size() > kPassedOverNameBytesShown) {
    return shown + "...\" (" + std::to_string(name.size()) + " bytes)";
  }
  return shown + "\"";
}

std::string CompletionText(const std::string& warning, std::int64_t passed_over,
                           const std::vector<std::string>& shown_names) {
  std::string text = kCompletedText;
  if (!warning.empty()) text += "\n\nWarning: " + warning;
  if (passed_over > 0) {
    text += "\n\n" + std::to_string(passed_over) +
            (passed_over == 1
                 ? " game was passed over: its name cannot be the name of a "
                   "game INI file."
                 : " games were passed over: their names cannot be the "
                   "names of game INI files.");
    for (const std::string& name : shown_names) text += "\n" + name;
    // Seven passed over with five names shown gives "and 2 more." The cast keeps the subtraction
    // signed, so a list longer than the count gives a negative number and no line, not a huge one.
    const auto unnamed =
        passed_over - static_cast<std::int64_t>(shown_names.size());
    if (unnamed > 0) text += "\nand " + std::to_string(unnamed) + " more.";
  }
  return text;
}

namespace {

// "N files ...", as `one` or `many` says it, then the first of `paths` by
// name, as the system shows a path, and how many more there are: "" for
// none.
std::string NamedFiles(std::int64_t count,
                       const std::vector<std::string>& paths,
                       const std::string& one, const std::string& many) {
  // `count` decides the wording and `paths` only supplies names, so the list may be shorter than
  // the count.
  if (count <= 0) return {};
  std::string text = "\n\n" + std::to_string(count) + (count == 1 ? one : many);
  std::size_t shown = 0;
  for (; shown < paths.size() && shown < kPassedOverNamesShown; ++shown) {
    text += "\n" + ShowableText(paths[shown]);
  }
  // A count of 8 with five paths named ends in "and 3 more." When no path is known the line is
  // left out, since "more" would follow nothing.
  if (shown > 0 && count > static_cast<std::int64_t>(shown)) {
    text += "\nand " +
            std::to_string(count - static_cast<std::int64_t>(shown)) + " more.";
  }
  return text;
}

// For lists that hold each file, where the length of the list is itself the count.
std::string NamedFiles(const std::vector<std::string>& paths, const char* one,
                       const char* many) {
  return NamedFiles(static_cast<std::int64_t>(paths.size()), paths, one, many);
}

// Which of the files that kept lines of their own were among those already
// up to date, so that none of them reads as written: "" when none was.
std::string OwnersUpToDate(const RunSummary& summary) {
  const std::int64_t all = summary.owners_lines;
  const std::int64_t up_to_date = summary.owners_lines_up_to_date;
  if (up_to_date <= 0) return {};
  // With 4 files that kept lines and 1 of them up to date, this gives " (1 of them was among the
  // files already up to date)". Past this branch the two counts agree, and the wording depends on
  // whether that is one file, two or more.
  if (up_to_date < all) {
    return " (" + std::to_string(up_to_date) +
           (up_to_date == 1 ? " of them was" : " of them were") +
           " among the files already up to date)";
  }
  if (all == 1) return " (it was among the files already up to date)";
  if (all == 2) return " (both were among the files already up to date)";
  return " (all were among the files already up to date)";
}

}  // namespace

std::string FolderText(const RunResult& result) {
  std::string text;
  if (result.dashes_ignored) {
    text += "\n\nWarning: " + std::string(kDashesIgnored);
  }
  // The warning above is given even when the run had no games; where the files are is told only
  // when there were some.
  if (result.summary.games <= 0) return text;
  text += "\n\nThe INI files are in " + ShowableText(result.ini_folder) +
          (result.folder_made ? ", made by this run: the emulator reads game "
                                "INI files there."
                              : ".");
  // Other values of `folder_read` add nothing here, so the box speaks of the folder only when it
  // is known not to be read.
  if (result.folder_read == RunResult::FolderRead::kNotRead) {
    text +=
        "\n\nThe emulator does not read game INI files from that "
        "folder. It reads them from:";
    for (const std::string& folder : result.read_folders) {
      text += "\n" + ShowableText(folder);
    }
  }
  // The count and the named paths are separate fields, so the "more" line can cover games whose
  // paths were not kept.
  text += NamedFiles(result.summary.shadowed, result.summary.shadowed_named,
                     " game has a file in a folder the emulator reads first, "
                     "which it reads instead:",
                     " games have a file in a folder the emulator reads "
                     "first, which it reads instead:");
  return text;
}

std::string CheckFailedText(const RunResult& result) {
  const std::string& path = result.checked_path;
  const std::string& reason = result.check_reason;
  // Either part may be absent: the colon is put in only when both a path and a reason are there to
  // join.
  if (path.empty() && reason.empty()) return {};
  return "\n\n" + ShowableText(path) +
         (path.empty() || reason.empty() ? "" : ": ") + reason;
}

std::string FileCountsText(const RunSummary& summary) {
  std::string text;
  // A listing that gave no game has no files to tell of.
  if (summary.games > 0 || summary.written > 0) {
    // Zero is said too: a run with games that wrote nothing reads "0 files were written.", which
    // the counts below then explain.
    text +=
        "\n\n" + std::to_string(summary.written) +
        (summary.written == 1 ? " file was written." : " files were written.");
  }
  if (summary.up_to_date > 0) {
    text += "\n\n" + std::to_string(summary.up_to_date) +
            (summary.up_to_date == 1
                 ? " file was up to date and left as it was."
                 : " files were up to date and left as they were.");
  }
  // The clause goes into both wordings because NamedFiles makes the choice between them. It stands
  // before the colon, so the file names still follow directly.
  const std::string owners_up_to_date = OwnersUpToDate(summary);
  text += NamedFiles(
      summary.owners_lines, summary.owners_lines_named,
      " file kept lines of its own after the tool's" + owners_up_to_date + ":",
      " files kept lines of their own after the tool's" + owners_up_to_date +
          ":");
  if (summary.left_alone > 0) {
    // The label is taken from the form's own table, so the box quotes the option as the window
    // shows it, even after the caption changes.
    const std::string unticked =
        std::string(" (\"") +
        Row(CaptionLabelOf(MainControl::Chk_Overwrite)).text +
        "\" is not ticked).";
    text += "\n\n" + std::to_string(summary.left_alone) +
            (summary.left_alone == 1 ? " file existed and was left alone"
                                     : " files existed and were left alone") +
            unticked;
  }
  // This list and the two after it use the overload that counts the paths itself; an empty list
  // adds nothing.
  text += NamedFiles(summary.too_large,
                     " file was too large to update and was left alone:",
                     " files were too large to update and were left alone:");
  text +=
      NamedFiles(summary.read_only, " file is read-only and was left alone:",
                 " files are read-only and were left alone:");
  text += NamedFiles(summary.changed,
                     " file was changed by another program each time it was "
                     "read and was left alone:",
                     " files were changed by another program each time they "
                     "were read and were left alone:");
  if (summary.leftovers_removed > 0) {
    text += "\n\n" + std::to_string(summary.leftovers_removed) +
            (summary.leftovers_removed == 1
                 ? " temporary file that a killed run had left behind was "
                   "removed."
                 : " temporary files that killed runs had left behind were "
                   "removed.");
  }
  return text;
}

}  // namespace qv
