#pragma once
// Paths on this platform.

#include <string>
#include <string_view>

namespace qv {

// The part of `path` before its last separator; the current folder when it
// has none. "/opt/emu/mame" gives "/opt/emu"; "/mame" gives ""; "mame" gives
// ".". The separator is `/`; on Windows `\` too.
std::string FolderOf(std::string_view path);

// `folder` + separator + `name`. On Windows the separator is the one the
// folder already uses (`\` when it has none), and none is added after a
// folder that ends with one.
std::string JoinPath(std::string_view folder, std::string_view name);

// Full path of the running executable; empty when the system cannot tell.
std::string RunningExecutablePath();

// The folder of the running executable (FolderOf its path).
std::string ProgramFolder();

// Where this user's saved emulator listings go: on POSIX
// `$XDG_CACHE_HOME/quorvane-tool`, with `~/.cache` for an XDG_CACHE_HOME that
// is unset, empty, relative or not a folder; on Windows
// `%LOCALAPPDATA%\quorvane-tool`. "" when the system names no such place.
std::string ListingCacheFolder();

}  // namespace qv
