#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/temp_file.h"

namespace qv {
namespace {

// True when no process of that number exists: not even one of another
// user's (which a signal may not reach: EPERM), nor one that has ended and
// is not yet reaped. A number is taken again only after the system has
// gone through all the others, so one that is gone now was gone at the
// moment it was asked.
bool ProcessIsGone(std::uint64_t process) {
  if (process == 0 ||
      process > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
    return false;
  }
  const auto pid = static_cast<pid_t>(process);
  if (pid == getpid()) return false;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

NativeFile CreateTemporaryFile(const std::string& folder,
                               std::uint64_t& counter, std::string* path,
                               SystemError* error) {
  for (int attempt = 0;; ++attempt) {
    *path = JoinPath(
        folder,
        TemporaryFileName(static_cast<std::uint64_t>(getpid()), counter++));
    const int fd =
        open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
             0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 100) {
      error->number = errno;
      error->text = std::strerror(error->number);
      return kNoFile;
    }
  }
}

std::size_t RemoveLeftoverTemporaryFiles(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return 0;
  }
  // The names first: the folder is not changed while it is read.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    std::uint64_t process = 0;
    if (IsTemporaryFileName(entry->d_name, &process) &&
        ProcessIsGone(process)) {
      names.emplace_back(entry->d_name);
    }
  }
  std::size_t removed = 0;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && unlinkat(fd, name.c_str(), 0) == 0) {
      ++removed;
    }
  }
  closedir(dir);
  return removed;
}

}  // namespace qv
