#pragma once
// For the Windows process runner only: the pipes from a child to us, read
// with overlapped reads so that a wait can take a stop and the child's
// other stream at once, and the capture of the child's standard error.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/child_messages.h"

namespace qv {

// An inheritable handle, closed when the object goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  void Reset(HANDLE handle = nullptr) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE Release() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  HANDLE handle_;
};

// The NUL device, opened inheritable with `access`.
HANDLE OpenNul(DWORD access);

// A pipe from the child to us. Our end is opened for overlapped reads, so
// that a read can wait on a stop and on the child's other stream at once;
// the child's end is inheritable. Anonymous pipes cannot be read that way,
// so the pipe is named, by this process, its runner and a count.
bool MakeChildPipe(const void* owner, std::uint64_t& counter, HANDLE* ours,
                   HANDLE* childs, std::string* error);

// Our end of a child's pipe, read with overlapped reads.
class PipeEnd {
 public:
  explicit PipeEnd(HANDLE pipe)
      : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    overlapped_.hEvent = event_;
  }
  ~PipeEnd() {
    Close();
    if (event_ != nullptr) CloseHandle(event_);
  }
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  bool open() const { return pipe_ != nullptr; }
  bool pending() const { return pending_; }
  // Signalled when the pending read has completed.
  HANDLE event() const { return event_; }

  // Starts a read into `buffer`. Returns the count read at once, 0 at the
  // end of the stream (the pipe is then closed), -1 with `error` on a
  // failure, or -2 when the read is pending.
  std::ptrdiff_t Start(char* buffer, std::size_t size, std::string* error);

  // The result of the pending read, once its event is signalled: as Start.
  std::ptrdiff_t Finish(std::string* error);

  // Gives up a pending read, waiting until the system lets go of its buffer.
  void Cancel();

  void Close();

 private:
  std::ptrdiff_t Failed(DWORD code, std::string* error);

  HANDLE pipe_;
  HANDLE event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

// The child's standard error: what comes is kept, its last bytes only. A
// read is kept pending, so that its event says when more has come.
class ErrorCapture {
 public:
  explicit ErrorCapture(HANDLE pipe) : pipe_(pipe) { Drain(); }

  // The event to wait on; null once the stream has ended.
  HANDLE event() const { return pipe_.pending() ? pipe_.event() : nullptr; }

  // Takes what has come, and starts the next read.
  void Drain();

  // Once the child has ended: takes what it wrote before, giving the
  // system a moment to hand it over. A program that left its standard
  // error to a child of its own does not hold this up for long.
  void DrainAfterEnd();
  void Close() { pipe_.Close(); }
  std::string Text() const { return tail_.Text(); }

 private:
  PipeEnd pipe_;
  char buffer_[4096];
  MessageTail tail_;
};

}  // namespace qv
