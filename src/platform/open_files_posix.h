#pragma once
// For the POSIX disk: the process's limit on open files, and what a failure
// for running into a limit on open files says.

#include <cstdint>
#include <string>

namespace qv {

// How many files this process may have open at once: the soft limit of
// RLIMIT_NOFILE, or 0 when it cannot be told or there is none.
std::uint64_t OpenFilesLimit();

// What EMFILE (this process has as many files open as `limit` allows) and
// ENFILE (the whole system has) mean, in words that put the blame where it
// lies, not on the file at hand: "too many open files; the limit is 1024".
// `limit` 0 leaves the number out.
std::string TooManyOpenFilesText(int error_number, std::uint64_t limit);

}  // namespace qv
