#pragma once
// Paths on this platform.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// True when `path` names a place whatever the current folder is: on POSIX
// it begins with `/`; on Windows with a drive and a separator, or with two
// separators (a share).
bool IsAbsolutePath(std::string_view path);

// True when `path` holds a folder part (a separator; on Windows a drive too).
// A name without one is a program to look up, as a shell does.
bool HasFolderPart(std::string_view path);

// `path` in full, as the system shows it: a relative path is taken from the
// current folder; on Windows every `/` becomes `\`.
std::string FullPath(std::string_view path);

// The value of an environment variable, if it is set.
using VariableLookup =
    std::function<std::optional<std::string>(const std::string& name)>;
// The program's own environment.
std::optional<std::string> SystemVariable(const std::string& name);

// `text` with its environment variables expanded as the emulator expands
// the folders of its paths on this system. POSIX: a leading `~` followed by
// `/` or nothing is $HOME; `$NAME` (letters, digits, `_`) and `${NAME}` are
// the variable's value, nothing when it is unset; any other `$` stays.
// Windows: `%NAME%` is the variable's value; an unset one stays as written.
std::string ExpandVariables(std::string_view text,
                            const VariableLookup& variable);

// The user's home folder: $HOME on POSIX, %USERPROFILE% on Windows; "" when
// it is not set to a full path.
std::string HomeFolder(const VariableLookup& variable);

// Where a program named without a folder is looked up, and how, as the
// system's shell does.
struct ProgramSearch {
  // The folders, in order ("." for the current one).
  std::vector<std::string> folders;
  // Tried after a name that has no extension (Windows' PATHEXT); none on
  // POSIX, where the name is taken as it is.
  std::vector<std::string> extensions;
};
// The system's search, from the environment: on POSIX the PATH (an empty
// entry is the current folder); on Windows the current folder, then the
// PATH, with the PATHEXT extensions (".COM;.EXE;.BAT;.CMD" when unset).
ProgramSearch SystemProgramSearch(const VariableLookup& variable);
// The entries of a list such as the PATH, split at each `separator` (':'
// on POSIX, ';' on Windows): one more than there are separators, empty ones
// included, so that "" is one empty entry.
std::vector<std::string> SplitList(std::string_view list, char separator);
// The paths a name without a folder stands for, in the order they are tried.
std::vector<std::string> ProgramCandidates(std::string_view name,
                                           const ProgramSearch& search);

}  // namespace qv
