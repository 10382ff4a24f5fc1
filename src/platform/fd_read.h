#pragma once
// Reading from a file descriptor, shared by the files and pipes we read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_source.h"

namespace qv {

// read(2) that goes on after an interruption. Returns the count read, 0 at
// the end, or -1 with the system's text in `error`.
std::ptrdiff_t ReadFromFd(int fd, char* buffer, std::size_t size,
                          std::string* error);

// A source that reads the open file `fd` and closes it when destroyed;
// `size` is its size when known, else -1.
std::unique_ptr<ByteSource> MakeFdSource(int fd, std::int64_t size);

}  // namespace qv
