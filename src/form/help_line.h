#pragma once
// The About dialog's help line: it names the help that is installed with
// the program on this system. Each system has its own text
// (help_line_posix.cpp, help_line_win32.cpp).

namespace qv::about_form {

extern const char kHelpLine[];

}  // namespace qv::about_form
