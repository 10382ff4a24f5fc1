#include "form/completion_text.h"

#include "form/window_texts.h"
#include "generate/run.h"
#include "text/printable.h"

namespace qv {

std::string ShownPassedOverName(const std::string& name) {
  std::string shown =
      "\"" + Printable(name.substr(0, kPassedOverNameBytesShown));
  if (name.size() > kPassedOverNameBytesShown) {
    return shown + "...\" (" + std::to_string(name.size()) + " bytes)";
  }
  return shown + "\"";
}

std::string CompletionText(const std::string& warning,
                           std::int64_t passed_over,
                           const std::vector<std::string>& shown_names) {
  std::string text = kCompletedText;
  if (!warning.empty()) text += "\n\nWarning: " + warning;
  if (passed_over > 0) {
    text += "\n\n" + std::to_string(passed_over) +
            (passed_over == 1
                 ? " game was passed over: its name cannot be a file name."
                 : " games were passed over: their names cannot be file "
                   "names.");
    for (const std::string& name : shown_names) text += "\n" + name;
    const auto unnamed =
        passed_over - static_cast<std::int64_t>(shown_names.size());
    if (unnamed > 0) text += "\nand " + std::to_string(unnamed) + " more.";
  }
  return text;
}

namespace {

// "N files ...:" and the first of them by name, or "" for none.
std::string NamedFiles(const std::vector<std::string>& paths, const char* one,
                       const char* many) {
  if (paths.empty()) return {};
  std::string text = "\n\n" + std::to_string(paths.size()) +
                     (paths.size() == 1 ? one : many);
  for (std::size_t i = 0; i < paths.size() && i < kPassedOverNamesShown; ++i) {
    text += "\n" + Printable(paths[i]);
  }
  if (paths.size() > kPassedOverNamesShown) {
    text += "\nand " + std::to_string(paths.size() - kPassedOverNamesShown) +
            " more.";
  }
  return text;
}

}  // namespace

std::string ExistingFilesText(const RunSummary& summary) {
  std::string text;
  if (summary.up_to_date > 0) {
    text += "\n\n" + std::to_string(summary.up_to_date) +
            (summary.up_to_date == 1
                 ? " file was up to date and left as it was."
                 : " files were up to date and left as they were.");
  }
  if (summary.owners_lines > 0) {
    text += "\n\n" + std::to_string(summary.owners_lines) +
            (summary.owners_lines == 1
                 ? " file kept lines of its own after the tool's."
                 : " files kept lines of their own after the tool's.");
  }
  text += NamedFiles(summary.too_large,
                     " file was too large to update and was left alone:",
                     " files were too large to update and were left alone:");
  text += NamedFiles(summary.read_only,
                     " file is read-only and was left alone:",
                     " files are read-only and were left alone:");
  text += NamedFiles(summary.changed,
                     " file was changed by another program each time it was "
                     "read and was left alone:",
                     " files were changed by another program each time they "
                     "were read and were left alone:");
  return text;
}

}  // namespace qv
