/*
 * Wraps an open descriptor as a ByteSource: MakeFileSource hands it to an FdSource, whose reads go
 * through ReadFromFile's retry loop and whose destructor closes it.
 */
#include "platform/file_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

std::ptrdiff_t ReadFromFile(NativeFile file, char* buffer, std::size_t size,
                            std::string* error) {
  const int fd = static_cast<int>(file);
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0) return n;
    // EINTR means no bytes were taken yet, so repeating the call loses nothing.
    if (errno == EINTR) continue;
    if (error) *error = std::strerror(errno);
    return -1;
  }
}

namespace {

class FdSource : public ByteSource {
 public:
  FdSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  // The source owns the descriptor; a caller that also closed it could close an unrelated, reused
  // number.
  ~FdSource() override { close(fd_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    return ReadFromFile(fd_, buffer, size, error);
  }
  std::int64_t SizeHint() const override { return size_; }

 private:
  int fd_;
  std::int64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> MakeFileSource(NativeFile file, std::int64_t size) {
  return std::make_unique<FdSource>(static_cast<int>(file), size);
}

}  // namespace qv
