#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/disk.h"
#include "platform/fd_read.h"
#include "platform/paths.h"

namespace qv {
namespace {

std::string ErrorText(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
      return kFileAccessDenied;
    default:
      return std::strerror(error);
  }
}

class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { close(fd_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    return ReadFromFd(fd_, buffer, size, error);
  }
  std::int64_t SizeHint() const override { return size_; }

 private:
  int fd_;
  std::int64_t size_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class RealDisk : public Disk {
 public:
  bool FileExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool FolderExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool RemoveFile(const std::string& path, std::string* error) override {
    if (unlink(path.c_str()) == 0) return true;
    if (error) *error = ErrorText(errno);
    return false;
  }

  std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                             std::string* error) override {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = ErrorText(errno);
      return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int saved = S_ISDIR(st.st_mode) ? EISDIR : errno;
      close(fd);
      if (error) *error = ErrorText(saved);
      return nullptr;
    }
    const std::int64_t size = S_ISREG(st.st_mode) ? st.st_size : -1;
    return std::make_unique<FileSource>(fd, size);
  }

  bool WriteFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error) override {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      // A read-only file is kept, also for a user whom the system would let
      // write it anyway.
      if (!S_ISREG(st.st_mode) ||
          (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
          access(path.c_str(), W_OK) != 0) {
        if (error) *error = kFileAccessDenied;
        return false;
      }
    }
    const std::string folder = FolderOf(path);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
      temp = JoinPath(folder, ".qv-" + std::to_string(getpid()) + "-" +
                                  std::to_string(counter_++) + ".tmp");
      fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && (errno != EEXIST || attempt > 100)) {
        if (error) *error = ErrorText(errno);
        return false;
      }
    }
    const bool wrote = WriteAll(fd, contents);
    int saved = wrote ? 0 : errno;
    if (close(fd) != 0 && saved == 0) saved = errno ? errno : EIO;
    if (saved == 0 && rename(temp.c_str(), path.c_str()) != 0) saved = errno;
    if (saved != 0) {
      unlink(temp.c_str());
      if (error) *error = ErrorText(saved);
      return false;
    }
    return true;
  }

 private:
  std::uint64_t counter_ = 0;
};

}  // namespace

std::unique_ptr<Disk> MakeRealDisk() { return std::make_unique<RealDisk>(); }

}  // namespace qv
