/*
 * Repeats a failing call while its error counts as a passing hold, sleeping between attempts. Run
 * tracks its own call's deadline and doubling pause; TakePause, under the mutex, cuts each pause
 * to the budget that concurrent calls share. Attempts and sleeps happen outside that lock.
 */
#include "platform/held_retry.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace qv {
namespace {

class SystemWaiter : public HeldRetry::Waiter {
 public:
  HeldRetry::Clock::time_point Now() override {
    return HeldRetry::Clock::now();
  }
  void Sleep(HeldRetry::Clock::duration pause) override {
    std::this_thread::sleep_for(pause);
  }
};

}  // namespace

std::unique_ptr<HeldRetry::Waiter> MakeSystemWaiter() {
  return std::make_unique<SystemWaiter>();
}

HeldRetry::HeldRetry(std::unique_ptr<Waiter> waiter)
    : HeldRetry(std::move(waiter), Limits{}) {}

// The waiter must not be null: its clock is read here already.
HeldRetry::HeldRetry(std::unique_ptr<Waiter> waiter, Limits limits)
    : waiter_(std::move(waiter)),
      limits_(limits),
      available_(limits.budget),
      counted_until_(waiter_->Now()) {}

unsigned long HeldRetry::Run(const std::function<unsigned long()>& attempt,
                             const std::function<bool(unsigned long)>& held) {
  const Clock::time_point deadline = waiter_->Now() + limits_.per_call;
  Clock::duration next = limits_.first_pause;
  for (;;) {
    const unsigned long code = attempt();
    if (code == 0 || !held(code)) return code;
    const Clock::duration pause = TakePause(next, deadline);
    if (pause <= Clock::duration::zero()) return code;
    waiter_->Sleep(pause);
    // By default 4, 8, 16 and so on to 128, then 250 ms.
    next = std::min(next * 2, limits_.longest_pause);
  }
}

HeldRetry::Clock::duration HeldRetry::TakePause(Clock::duration wanted,
                                                Clock::time_point deadline) {
  const Clock::time_point now = waiter_->Now();
  std::lock_guard<std::mutex> lock(mutex_);
  // The time was read before locking, so it can be older than counted_until_; skipping it avoids
  // refilling the same span twice.
  if (now > counted_until_) {
    const Clock::duration back =
        (now - counted_until_) / std::max(limits_.refill_divisor, 1);
    available_ = std::min(available_ + back, limits_.budget);
    counted_until_ = now;
  }
  // Past the deadline the difference is negative; the zero makes Run give up.
  const Clock::duration pause = std::max(
      std::min({wanted, deadline - now, available_}), Clock::duration::zero());
  available_ -= pause;
  return pause;
}

}  // namespace qv
