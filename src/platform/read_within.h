#pragma once
// Reading an open file whole within a limit, for both systems' disks.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/disk.h"

namespace qv {

// One read of at most `size` bytes into `buffer`: the count read, 0 at the
// end, or -1 with the system's text in `error`.
using ReadCall = std::function<std::ptrdiff_t(char* buffer, std::size_t size,
                                              std::string* error)>;

// Reads an open file through `read` into `bytes` (set only with kFile).
// `size` is its size as the system last gave it; the file may grow while it
// is read: kTooLarge as soon as more than `max_bytes` have come, kUnreadable
// with `error` when a read fails.
ExistingFile ReadWithin(std::size_t size, std::size_t max_bytes,
                        const ReadCall& read, std::string* bytes,
                        std::string* error);

}  // namespace qv
