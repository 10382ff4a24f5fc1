#include "platform/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace qv {

int CreateTemporaryFile(const std::string& folder, std::uint64_t& counter,
                        std::string* path, int* error) {
  for (int attempt = 0;; ++attempt) {
    *path = JoinPath(folder, ".qv-" + std::to_string(getpid()) + "-" +
                                 std::to_string(counter++) + ".tmp");
    const int fd = open(path->c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 100) {
      *error = errno;
      return -1;
    }
  }
}

}  // namespace qv
