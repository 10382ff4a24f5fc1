#include "platform/background_close_posix.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/open_files_posix.h"

namespace qv {

std::size_t BackgroundClose::CapacityUnder(std::uint64_t open_files) {
  if (open_files == 0) return kMostWaiting;
  if (open_files <= kRunsOwnDescriptors) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(
      (open_files - kRunsOwnDescriptors) / 2, kMostWaiting));
}

BackgroundClose::BackgroundClose(std::size_t capacity) : capacity_(capacity) {}

BackgroundClose::BackgroundClose()
    : BackgroundClose(CapacityUnder(OpenFilesLimit())) {}

BackgroundClose::~BackgroundClose() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  if (thread_.joinable()) thread_.join();
  for (int fd : waiting_) close(fd);
}

void BackgroundClose::Close(int fd) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.size() + in_flight_ < capacity_) {
      waiting_.push_back(fd);
      if (!thread_.joinable()) {
        thread_ = std::thread([this] { CloseUntilDone(); });
      }
      work_.notify_one();
      return;
    }
  }
  close(fd);
}

void BackgroundClose::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return waiting_.empty() && in_flight_ == 0; });
}

void BackgroundClose::CloseUntilDone() {
  std::vector<int> batch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    batch.swap(waiting_);
    in_flight_ = batch.size();
    lock.unlock();
    for (int fd : batch) close(fd);
    batch.clear();
    lock.lock();
    in_flight_ = 0;
    if (waiting_.empty()) done_.notify_all();
  }
}

}  // namespace qv
