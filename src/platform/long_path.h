#pragma once
// The form in which a path goes to a Windows call. The classic calls cut a
// path at 260 characters; the extended-length form ("\\?\C:\..." or
// "\\?\UNC\server\share\...") carries up to 32,767, but only absolute,
// with `\` alone and with "." and ".." already resolved, since the system
// then takes it as it is. Pure text work, the same on every system.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The longest path that goes as it is: a folder's path must leave room for
// a file name of 8.3 characters within the classic 260.
inline constexpr std::size_t kClassicPathLimit = 247;
// The longest path the extended form carries, in UTF-16 units.
inline constexpr std::size_t kLongestPath = 32767;

enum class PathFault {
  kNone,
  kTooLong,           // longer than kLongestPath even in the extended form
  kRefusedCharacter,  // a character Windows refuses in a name
};

// The message for a fault, without the path (the caller names it).
const char* PathFaultText(PathFault fault);

// The length of UTF-8 text in UTF-16 units.
std::size_t Utf16Length(std::string_view utf8);

// `path` (UTF-8) as a Windows call should be given it. `current_folder` is
// the absolute folder that a relative path starts from. A path whose
// absolute form is within kClassicPathLimit, and one already in the
// extended or device form, goes as it is; any other is made absolute, its
// separators made `\`, its "." and ".." resolved, the dots and spaces that
// end a name dropped (as the classic calls drop them), and given the
// extended-length prefix. Returns kNone with the path in `out`, else the
// fault.
PathFault WindowsCallPath(std::string_view path,
                          std::string_view current_folder, std::string* out);

}  // namespace qv
