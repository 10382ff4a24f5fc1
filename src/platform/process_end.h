#pragma once
// How each system words the end of a child, for ProcessOutcome::Describe:
// the part that differs between the systems. Each system's process file
// defines both.

#include <string>

namespace qv {

// An exit with `code`: "6" on every system; on Windows a code the system
// set itself (a crash, Ctrl-C) in hexadecimal, "0xC000013A (ended by
// Ctrl-C)".
std::string ExitCodeText(int code);

// A child ended from outside: on POSIX by signal `code`, "killed by signal 9
// (Killed)"; on Windows, which has no signals, by the runner itself, "a
// forced termination".
std::string ForcedEndText(int code);

}  // namespace qv
