#pragma once
// Reading from an open file or pipe of the system, shared by the files and
// pipes we read: a descriptor on POSIX (file_source_posix.cpp), a HANDLE on
// Windows (file_source_win32.cpp). Each system defines the calls on its own
// kind of file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_source.h"

namespace qv {

// POSIX: read(2) that goes on after an interruption. Returns the count read,
// 0 at the end, or -1 with the system's text in `error`.
std::ptrdiff_t ReadFromFd(int fd, char* buffer, std::size_t size,
                          std::string* error);

// POSIX: a source that reads the open file `fd` and closes it when
// destroyed; `size` is its size when known, else -1.
std::unique_ptr<ByteSource> MakeFdSource(int fd, std::int64_t size);

// Windows: ReadFile on `handle` (a HANDLE). Returns the count read, 0 at the
// end (a pipe whose writer has gone counts as the end), or -1 with the
// system's text in `error`.
std::ptrdiff_t ReadFromHandle(void* handle, char* buffer, std::size_t size,
                              std::string* error);

// Windows: a source that reads the open file `handle` (a HANDLE) from where
// it stands and closes it when destroyed; `size` is its size when known,
// else -1.
std::unique_ptr<ByteSource> MakeHandleSource(void* handle, std::int64_t size);

}  // namespace qv
