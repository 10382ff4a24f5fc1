#pragma once
// The temporary files that become a file by a rename (on Windows, a move) in
// the same folder: temp_file_posix.cpp, temp_file_win32.cpp. Each system
// defines the calls on its own kind of file and process; the names are
// shared (temp_file.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/native_file.h"

namespace qv {

// ".qv-<process>-<n>.tmp": the name of temporary file `n` of the process
// numbered `process`.
std::string TemporaryFileName(std::uint64_t process, std::uint64_t n);

// True when `name` is one that TemporaryFileName gives (the numbers in
// decimal, without a sign or a leading zero), with the process number in
// `process`.
bool IsTemporaryFileName(std::string_view name, std::uint64_t* process);

// Creates a new, empty file in `folder`, open for reading and writing,
// named as TemporaryFileName gives with this process and the first `n` from
// `counter` on that is free. Whatever lies at a name already (a file, a
// link, a FIFO) is never opened (POSIX: O_EXCL and O_NOFOLLOW; Windows:
// CREATE_NEW). On Windows the file is shared for deletion, so that it can
// be moved while open. Returns the file and sets `path`; on failure returns
// kNoFile and sets `error` (the POSIX callers word the error number for
// their own layer; on Windows the text is the system's).
NativeFile CreateTemporaryFile(const std::string& folder,
                               std::uint64_t& counter, std::string* path,
                               SystemError* error);

// Removes the regular files in `folder` named as TemporaryFileName gives
// whose process is gone, and returns how many it removed. A process of
// another user's, one that cannot be asked, and this very process still
// run. On POSIX a process is gone when the system knows none of that
// number at all (a number comes back only once all the others were used).
// On Windows, where numbers come back soon, it is gone when the system
// knows no running process of that number, and its file is removed only
// when, besides, no process holds it open; a leftover whose number a
// running process took again stays until that one is gone too. Processes
// of other machines or containers that write into the same folder are not
// seen.
std::size_t RemoveLeftoverTemporaryFiles(const std::string& folder);

}  // namespace qv
