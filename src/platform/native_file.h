#pragma once
// An open file of the system's own, as the units that both systems have
// pass it around: a file descriptor on POSIX, a HANDLE on Windows. One type
// holds either, so that each such unit declares one function and each
// system's file defines it on its own kind of file.

#include <cstdint>
#include <string>

namespace qv {

// A descriptor (POSIX) or a HANDLE (Windows), in an integer wide enough for
// a pointer.
using NativeFile = std::intptr_t;

// No file: -1, which no descriptor is, and which is what Windows' calls that
// open a file give when they fail (INVALID_HANDLE_VALUE).
inline constexpr NativeFile kNoFile = -1;

// Why a call of the system's failed: its error number (errno on POSIX, the
// code from GetLastError() on Windows; 0 when the call was never made, for
// a path the system could not be given) and the text to show for it.
struct SystemError {
  int number = 0;
  std::string text;
};

}  // namespace qv
