#pragma once
// For the Windows layer only: the temporary files that become a file by a
// move in the same folder.

#include <cstdint>
#include <string>

namespace qv {

// Creates a new, empty file in `folder` (CREATE_NEW: whatever lies at a name
// already is never opened), named ".qv-<process>-<n>.tmp" with the first
// `n` from `counter` on that is free, open for reading and writing and
// shared for deletion, so that it can be moved while open. Returns the
// handle (a HANDLE) and sets `path`; on failure returns null and sets
// `error` to the system's text.
void* CreateTemporaryHandle(const std::string& folder, std::uint64_t& counter,
                            std::string* path, std::string* error);

}  // namespace qv
