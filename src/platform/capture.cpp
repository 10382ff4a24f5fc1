#include "platform/capture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for output lasts at most: the stop and the child's exit
// are looked at between two.
constexpr int kTickMs = 20;

class BackgroundCapture : public PendingOutput {
 public:
  BackgroundCapture(std::unique_ptr<CaptureChild> child, std::size_t max_bytes,
                    int max_ms, std::function<bool()> stopped)
      : child_(std::move(child)),
        max_bytes_(max_bytes),
        deadline_(Clock::now() + std::chrono::milliseconds(max_ms)),
        stopped_(std::move(stopped)) {
    thread_ = std::thread([this] {
      Loop();
      // Also when the stop is what ended the child before it was looked
      // at: the answer came from a stopped runner.
      if (!abandoned_ && stopped_ && stopped_()) captured_.stopped = true;
    });
  }
  ~BackgroundCapture() override {
    abandoned_ = true;
    if (thread_.joinable()) thread_.join();
  }

  CapturedOutput Collect() override {
    if (thread_.joinable()) thread_.join();
    return std::move(captured_);
  }

 private:
  int MillisecondsLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  // Keeps `n` more bytes; false past the limit, with the child ended
  // unless it has ended already.
  bool Keep(const char* buffer, std::size_t n, bool ended = false) {
    if (captured_.output.size() + n > max_bytes_) {
      captured_.too_long = true;
      if (!ended) captured_.outcome = child_->End();
      return false;
    }
    captured_.output.append(buffer, n);
    return true;
  }

  void Loop() {
    char buffer[16384];
    bool output_ended = false;
    for (;;) {
      if (abandoned_ || (stopped_ && stopped_())) {
        captured_.stopped = !abandoned_;
        captured_.outcome = child_->End();
        return;
      }
      const int left = MillisecondsLeft();
      if (left == 0) {
        captured_.timed_out = true;
        captured_.outcome = child_->End();
        return;
      }
      const int wait = std::min(left, kTickMs);
      if (!output_ended) {
        std::size_t n = 0;
        const CaptureChild::Got got =
            child_->Read(buffer, sizeof buffer, wait, &n);
        if (got == CaptureChild::Got::kData) {
          if (!Keep(buffer, n)) return;
          continue;
        }
        output_ended = got == CaptureChild::Got::kEnd;
      }
      ProcessOutcome outcome;
      if (child_->Ended(&outcome)) {
        // All it wrote is in the pipe by now; what it left running and
        // holding the pipe is gone with it.
        std::size_t n = 0;
        while (!output_ended && child_->Read(buffer, sizeof buffer, 0, &n) ==
                                    CaptureChild::Got::kData) {
          if (!Keep(buffer, n, /*ended=*/true)) {
            captured_.outcome = outcome;
            return;
          }
        }
        captured_.outcome = outcome;
        return;
      }
      if (output_ended) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(wait, 2)));
      }
    }
  }

  std::unique_ptr<CaptureChild> child_;
  const std::size_t max_bytes_;
  const Clock::time_point deadline_;
  const std::function<bool()> stopped_;
  std::atomic<bool> abandoned_{false};
  CapturedOutput captured_;
  std::thread thread_;  // last: started once everything else is set
};

}  // namespace

std::unique_ptr<PendingOutput> CollectInBackground(
    std::unique_ptr<CaptureChild> child, std::size_t max_bytes, int max_ms,
    std::function<bool()> stopped) {
  return std::make_unique<BackgroundCapture>(std::move(child), max_bytes,
                                             max_ms, std::move(stopped));
}

}  // namespace qv
