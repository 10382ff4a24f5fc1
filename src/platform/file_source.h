#pragma once
// Reading from an open file or pipe of the system, shared by the files and
// pipes we read: a descriptor on POSIX (file_source_posix.cpp), a HANDLE on
// Windows (file_source_win32.cpp), both a NativeFile here. Each system
// defines the calls on its own kind of file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "platform/native_file.h"

namespace qv {

// Reads up to `size` bytes from `file` where it stands: read(2), going on
// after an interruption (POSIX), or ReadFile, where a pipe whose writer has
// gone counts as the end (Windows). Returns the count read, 0 at the end, or
// -1 with the system's text in `error`.
std::ptrdiff_t ReadFromFile(NativeFile file, char* buffer, std::size_t size,
                            std::string* error);

// A source that reads the open `file` from where it stands and closes it
// when destroyed; `size` is its size when known, else -1.
std::unique_ptr<ByteSource> MakeFileSource(NativeFile file, std::int64_t size);

}  // namespace qv
