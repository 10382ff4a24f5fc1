#pragma once
// The command line that starts a program on Windows. A Windows program gets
// one string and its C run time splits it into arguments; these functions
// build the string that splits back into exactly the arguments given. Pure
// text functions, so they are tested on every platform.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One argument, quoted when it needs to be: empty, or holding a space, a tab,
// a line break or a double quote. Inside quotes, a double quote is escaped
// with a backslash, and backslashes are doubled only where a double quote
// follows them.
std::string QuoteWindowsArgument(std::string_view argument);

// The whole command line: the program in double quotes (the run time takes
// the first token up to the next double quote, without escapes), then each
// argument quoted as above, separated by single spaces.
std::string WindowsCommandLine(std::string_view program,
                               const std::vector<std::string>& arguments);

}  // namespace qv
