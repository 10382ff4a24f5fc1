#pragma once
// What a console program needs from the system beyond files and processes.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The program's arguments as UTF-8, its own name first. On Windows they are
// read from the wide-character command line, whatever the code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Sets the console up for UTF-8 text and for the progress line's control
// sequences, where the system needs that. On POSIX a write to a closed pipe
// then fails with an error (EPIPE) instead of ending the program by SIGPIPE,
// so that a lost standard output is told of like any other failed write;
// Windows reports it so already. The children a runner starts still get
// SIGPIPE at its default.
void PrepareConsole();

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// Writes `bytes` to standard error in one write where the system takes it
// whole (a line does), past any buffer, so that what other threads write
// there cannot cut into it. On Windows line feeds go out as CR LF, as
// through the C run time's standard error. False when it could not be
// written.
bool WriteToStandardError(std::string_view bytes);

}  // namespace qv
