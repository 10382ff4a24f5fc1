// What both systems share of their paths: the names a program stands for.

#include "platform/paths.h"

namespace qv {

std::vector<std::string> SplitList(std::string_view list, char separator) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = list.find(separator, start);
    entries.emplace_back(list.substr(start, end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

std::vector<std::string> ProgramCandidates(std::string_view name,
                                           const ProgramSearch& search) {
  // A name that already has an extension is taken as it is, as is every
  // name where the system adds none.
  const bool has_extension = name.find('.') != std::string_view::npos;
  std::vector<std::string> forms;
  if (search.extensions.empty() || has_extension) {
    forms.emplace_back(name);
  } else {
    for (const std::string& extension : search.extensions) {
      forms.push_back(std::string(name) + extension);
    }
  }
  std::vector<std::string> candidates;
  for (const std::string& folder : search.folders) {
    for (const std::string& form : forms) {
      candidates.push_back(JoinPath(folder, form));
    }
  }
  return candidates;
}

}  // namespace qv
