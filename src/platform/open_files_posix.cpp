#include "platform/open_files_posix.h"

#include <sys/resource.h>

#include <cerrno>

namespace qv {

std::uint64_t OpenFilesLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return 0;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::string TooManyOpenFilesText(int error_number, std::uint64_t limit) {
  if (error_number == ENFILE) {
    // The system's own limit, not this process's: no number of ours fits.
    return "too many open files in the system";
  }
  std::string text = "too many open files";
  if (limit != 0) text += "; the limit is " + std::to_string(limit);
  return text;
}

}  // namespace qv
