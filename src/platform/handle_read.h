#pragma once
// Reading from a Windows handle, shared by the files and pipes we read there.

#include <cstddef>
#include <string>

namespace qv {

// ReadFile on `handle` (a HANDLE). Returns the count read, 0 at the end (a
// pipe whose writer has gone counts as the end), or -1 with the system's text
// in `error`.
std::ptrdiff_t ReadFromHandle(void* handle, char* buffer, std::size_t size,
                              std::string* error);

}  // namespace qv
