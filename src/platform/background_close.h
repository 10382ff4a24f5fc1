#pragma once
// For the POSIX disk: closes file descriptors on a thread of its own.
//
// A file replaced by a rename is freed when the last reference to it goes:
// with the rename itself, unless a descriptor still holds it. Freeing it
// may wait on the disk (a file system mounted to discard freed blocks waits
// for each discard), so the disk holds the replaced file open through the
// rename and hands the descriptor here, and the writing goes on.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class BackgroundClose {
 public:
  // At most `capacity` descriptors wait at once; beyond that, Close closes
  // in place, so the process never holds more than that many open for it.
  explicit BackgroundClose(std::size_t capacity = 256);
  // Closes what is still waiting.
  ~BackgroundClose();
  BackgroundClose(const BackgroundClose&) = delete;
  BackgroundClose& operator=(const BackgroundClose&) = delete;

  // Takes `fd` to close; the thread starts with the first one.
  void Close(int fd);
  // Returns once every descriptor handed over so far is closed.
  void Drain();

 private:
  void CloseUntilDone();

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable work_;  // the thread waits here for descriptors
  std::condition_variable done_;  // Drain waits here for the thread
  std::vector<int> waiting_;
  std::size_t in_flight_ = 0;  // taken by the thread, not yet closed
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace qv
