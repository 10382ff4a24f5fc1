#pragma once
// For tests of what the Windows disk asks of the system: its flushes,
// counted, and failing where a test says.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/file_flushes_win32.h"

namespace qv::test {

// The system's flushes, counted; a file of `failing_size` bytes (a group's
// scratch file has none) fails the flush it is given. Where the system has
// no write-out flush (wine), this one stands in for it, doing nothing:
// what is counted is what the disk asks for.
class CountedFlushes : public FileFlushes {
 public:
  enum class Fault { kNone, kRefuseWriteOut, kFailWriteOut, kFailFull };

  CountedFlushes(Fault fault, std::int64_t failing_size,
                 std::atomic<int>* write_outs, std::atomic<int>* fulls)
      : system_(MakeSystemFlushes()),
        fault_(fault),
        failing_size_(failing_size),
        write_outs_(*write_outs),
        fulls_(*fulls) {}

  // Called on each full flush of an empty file, before it is made.
  std::function<void()> on_empty_full;

  Flushed FlushWriteOut(void* handle, unsigned long* failure) override {
    ++write_outs_;
    if (fault_ == Fault::kRefuseWriteOut) return Flushed::kRefused;
    if (fault_ == Fault::kFailWriteOut && SizeOf(handle) == failing_size_) {
      *failure = ERROR_WRITE_FAULT;
      return Flushed::kFailed;
    }
    const Flushed done = system_->FlushWriteOut(handle, failure);
    return done == Flushed::kRefused ? Flushed::kDone : done;
  }

  bool FlushFull(void* handle, unsigned long* failure) override {
    ++fulls_;
    const std::int64_t size = SizeOf(handle);
    if (size == 0 && on_empty_full) on_empty_full();
    if (fault_ == Fault::kFailFull && size == failing_size_) {
      *failure = ERROR_WRITE_FAULT;
      return false;
    }
    return system_->FlushFull(handle, failure);
  }

 private:
  static std::int64_t SizeOf(void* handle) {
    LARGE_INTEGER size;
    if (GetFileType(static_cast<HANDLE>(handle)) != FILE_TYPE_DISK ||
        !GetFileSizeEx(static_cast<HANDLE>(handle), &size)) {
      return -1;
    }
    return size.QuadPart;
  }

  std::unique_ptr<FileFlushes> system_;
  const Fault fault_;
  const std::int64_t failing_size_;
  std::atomic<int>& write_outs_;
  std::atomic<int>& fulls_;
};

}  // namespace qv::test
