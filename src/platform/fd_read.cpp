/*
 * Repeats read(2) while a signal interrupts it; a count below `size` is returned as it is, not
 * topped up.
 */
#include "platform/fd_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

std::ptrdiff_t ReadFromFd(int fd, char* buffer, std::size_t size,
                          std::string* error) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (error) *error = std::strerror(errno);
    return -1;
  }
}

}  // namespace qv
