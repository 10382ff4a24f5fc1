#pragma once
// Paths on this platform.

#include <string>
#include <string_view>

namespace qv {

// The separator between a folder and a name on this platform.
inline constexpr char kPathSeparator = '/';

// The part of `path` before its last separator; the current folder when it
// has none. "/opt/emu/mame" gives "/opt/emu"; "/mame" gives ""; "mame" gives
// ".".
std::string FolderOf(std::string_view path);

// `folder` + separator + `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// Full path of the running executable; empty when the system cannot tell.
std::string RunningExecutablePath();

// The folder of the running executable (FolderOf its path).
std::string ProgramFolder();

}  // namespace qv
