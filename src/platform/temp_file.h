#pragma once
// The temporary files that become a file by a rename in the same folder.

#include <cstdint>
#include <string>

namespace qv {

// Creates a new, empty file in `folder`, open for reading and writing, named
// ".qv-<process>-<n>.tmp" with the first `n` from `counter` on that is free.
// Whatever lies at a name already (a file, a link, a FIFO) is never opened.
// Returns the descriptor and sets `path`; on failure returns -1 and sets
// `error` to the system's error number.
int CreateTemporaryFile(const std::string& folder, std::uint64_t& counter,
                        std::string* path, int* error);

}  // namespace qv
