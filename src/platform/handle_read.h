#pragma once
// Reading from a Windows handle, shared by the files and pipes we read there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_source.h"

namespace qv {

// ReadFile on `handle` (a HANDLE). Returns the count read, 0 at the end (a
// pipe whose writer has gone counts as the end), or -1 with the system's text
// in `error`.
std::ptrdiff_t ReadFromHandle(void* handle, char* buffer, std::size_t size,
                              std::string* error);

// A source that reads the open file `handle` (a HANDLE) from where it
// stands and closes it when destroyed; `size` is its size when known, else
// -1.
std::unique_ptr<ByteSource> MakeHandleSource(void* handle, std::int64_t size);

}  // namespace qv
