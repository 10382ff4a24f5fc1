#pragma once
// Reading from a file descriptor, shared by the files and pipes we read.

#include <cstddef>
#include <string>

namespace qv {

// read(2) that goes on after an interruption. Returns the count read, 0 at
// the end, or -1 with the system's text in `error`.
std::ptrdiff_t ReadFromFd(int fd, char* buffer, std::size_t size,
                          std::string* error);

}  // namespace qv
