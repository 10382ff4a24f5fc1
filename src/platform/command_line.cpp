#include "platform/command_line.h"

namespace qv {

std::string QuoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() &&
      argument.find_first_of(" \t\n\v\r\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Each backslash before a quote is doubled, and the quote escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // Backslashes before the closing quote are doubled too.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string WindowsCommandLine(std::string_view program,
                               const std::vector<std::string>& arguments) {
  std::string out = "\"";
  out.append(program);
  out.push_back('"');
  for (const std::string& argument : arguments) {
    out.push_back(' ');
    out += QuoteWindowsArgument(argument);
  }
  return out;
}

}  // namespace qv
