#include "form/completion_text.h"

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

}  // namespace qv
