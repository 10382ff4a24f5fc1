#pragma once
// For the POSIX disk: closes file descriptors on a thread of its own.
//
// A file replaced by a rename is freed when the last reference to it goes:
// with the rename itself, unless a descriptor still holds it. Freeing it
// may wait on the disk (a file system mounted to discard freed blocks waits
// for each discard), so the disk holds the replaced file open through the
// rename and hands the descriptor here, and the writing goes on.
//
// The descriptors waiting here count against the process's limit on open
// files, so how many may wait follows that limit: the run's own descriptors
// must still find room.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class BackgroundClose {
 public:
  // At most `capacity` descriptors wait at once; beyond that, Close closes
  // in place, so the process never holds more than that many open for it.
  // With 0, every descriptor is closed in place and no thread starts.
  explicit BackgroundClose(std::size_t capacity);
  // As many as the process's limit on open files leaves room for
  // (CapacityUnder of OpenFilesLimit).
  BackgroundClose();
  // How many descriptors may wait under a limit of `open_files` (0: none
  // known): half of what the limit leaves over the run's own descriptors
  // (kRunsOwnDescriptors), and never more than kMostWaiting.
  static std::size_t CapacityUnder(std::uint64_t open_files);

  // What a run holds open besides the waiting descriptors, with a margin:
  // the standard three, the stop signals' two, the runner's pipes (the
  // emulator's output and error, the option list's output, the one that
  // reports a start), the listing, the writer's files (the folder kept open
  // for its flush, the file replaced, the temporary file, an old file being
  // read), and whatever the libraries and the window's toolkit hold.
  static constexpr std::size_t kRunsOwnDescriptors = 64;
  // Enough for the closing to keep up with the writing.
  static constexpr std::size_t kMostWaiting = 256;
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
