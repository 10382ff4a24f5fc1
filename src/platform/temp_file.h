#pragma once
// The temporary files that become a file by a rename (on Windows, a move) in
// the same folder: temp_file_posix.cpp, temp_file_win32.cpp. Each system
// defines the call on its own kind of file.

#include <cstdint>
#include <string>

namespace qv {

// POSIX: creates a new, empty file in `folder`, open for reading and
// writing, named ".qv-<process>-<n>.tmp" with the first `n` from `counter` on
// that is free. Whatever lies at a name already (a file, a link, a FIFO) is
// never opened. Returns the descriptor and sets `path`; on failure returns
// -1 and sets `error` to the system's error number.
int CreateTemporaryFile(const std::string& folder, std::uint64_t& counter,
                        std::string* path, int* error);

// Windows: creates a new, empty file in `folder` (CREATE_NEW: whatever lies
// at a name already is never opened), named ".qv-<process>-<n>.tmp" with the
// first `n` from `counter` on that is free, open for reading and writing and
// shared for deletion, so that it can be moved while open. Returns the
// handle (a HANDLE) and sets `path`; on failure returns null and sets
// `error` to the system's text.
void* CreateTemporaryHandle(const std::string& folder, std::uint64_t& counter,
                            std::string* path, std::string* error);

}  // namespace qv
