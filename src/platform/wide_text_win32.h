#pragma once
// The edge between the program's text and the Windows calls, for the Windows
// layer only: UTF-8 inside the program, UTF-16 at every wide-character call,
// and one place that turns the system's error codes into our messages.

#include <string>
#include <string_view>

namespace qv {

// UTF-8 to UTF-16. Returns false, and leaves `wide` empty, for bytes that are
// not valid UTF-8: they are rejected rather than guessed at.
bool Widen(std::string_view utf8, std::wstring* wide);

// A path (UTF-8) as a Windows call takes it: UTF-16, and a path longer
// than the classic limit in the extended-length form (long_path.h), from
// the current folder. Returns false with the message in `error` for bytes
// that are not UTF-8 and for a path that even the extended form cannot
// carry.
bool WidenPath(std::string_view path, std::wstring* wide, std::string* error);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

// The message for an error code from GetLastError(): the shared texts for a
// missing file or path and for denied access (a sharing violation counts as
// denied), else the system's own message.
std::string Win32ErrorText(unsigned long code);

// The message for a program that is there but whose path is too long for
// the system to start it from.
inline constexpr const char kPathTooLongToStart[] =
    "Windows cannot start a program from a path this long (over 260 "
    "characters, and no short form of it fits): move it to a shorter folder";

// The message for a path that is not valid UTF-8.
inline constexpr const char kInvalidPathText[] =
    "The file name is not valid text (UTF-8)";

}  // namespace qv
