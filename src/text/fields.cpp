#include "text/fields.h"

namespace qv {

std::size_t LastCharPos(std::string_view text, std::string_view c) {
  if (c.size() != 1) return 0;
  const std::size_t at = text.rfind(c[0]);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::vector<std::string> SplitFields(std::string_view text,
                                     std::string_view separator) {
  std::vector<std::string> fields;
  std::string_view rest = text;
  auto drop = [&rest](std::size_t count) {
    rest.remove_prefix(count < rest.size() ? count : rest.size());
  };
  while (!separator.empty()) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) break;
    if (at > 0 && rest.front() == '"') {
      // A quoted field runs to the last quote of what is left; the one
      // character after it stands for the separator.
      const std::size_t q = LastCharPos(rest, "\"");
      fields.emplace_back(rest.substr(0, q));
      drop(q + 1);
    } else {
      fields.emplace_back(rest.substr(0, at));
      drop(at + separator.size());
    }
  }
  fields.emplace_back(rest);
  return fields;
}

}  // namespace qv
