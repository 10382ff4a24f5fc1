#pragma once
// A call on a file that another program holds for a moment, made again.
// Virus scanners, indexers and backup agents open a file that was just
// written or renamed for a moment, without sharing it, and a rename, an
// open or a removal of that file fails meanwhile. Such a call is made again
// after a short pause, the pauses doubling up to a cap, for about two
// seconds of one call; the calls of one disk share a budget of waiting, so
// that a folder where everything stays held costs a few seconds, not two
// seconds a file. What the system's error codes mean is the caller's to
// say: this only decides when to try again.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace qv {

class HeldRetry {
 public:
  using Clock = std::chrono::steady_clock;

  // How time passes: the system's clock and sleep, or a test's own.
  class Waiter {
   public:
    virtual ~Waiter() = default;
    virtual Clock::time_point Now() = 0;
    virtual void Sleep(Clock::duration pause) = 0;
  };

  struct Limits {
    Clock::duration first_pause = std::chrono::milliseconds(4);
    Clock::duration longest_pause = std::chrono::milliseconds(250);
    // From the first attempt of one call on, at most this long.
    Clock::duration per_call = std::chrono::seconds(2);
    // All calls together wait at most this long...
    Clock::duration budget = std::chrono::seconds(10);
    // ...and the budget comes back at one part in this many of the time
    // that passes, up to the whole: a window that runs for hours is not
    // left without it after one bad folder.
    int refill_divisor = 10;
  };

  explicit HeldRetry(std::unique_ptr<Waiter> waiter);
  HeldRetry(std::unique_ptr<Waiter> waiter, Limits limits);

  // Calls `attempt`, which returns 0 on success or an error code, until it
  // succeeds, or fails with a code that `held` does not take for another
  // program's moment, or this call's time or the shared budget is spent.
  // Returns the last attempt's code. May be called from several threads.
  unsigned long Run(const std::function<unsigned long()>& attempt,
                    const std::function<bool(unsigned long)>& held);

 private:
  // The pause to make now, at most `wanted` and what is left of this
  // call's time until `deadline`, taken from the budget; zero when none is
  // left.
  Clock::duration TakePause(Clock::duration wanted, Clock::time_point deadline);

  const std::unique_ptr<Waiter> waiter_;
  const Limits limits_;
  std::mutex mutex_;
  Clock::duration available_;
  Clock::time_point counted_until_;
};

// The system's clock and sleep.
std::unique_ptr<HeldRetry::Waiter> MakeSystemWaiter();

}  // namespace qv
