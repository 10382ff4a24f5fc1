// When a call on a file that another program holds is made again, on a
// clock of the test's own.

#include "platform/held_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace qv {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = HeldRetry::Clock;

constexpr unsigned long kHeld = 32;
constexpr unsigned long kNoMoment = 5;

// A clock that moves only when told to, or by the pauses it is asked for,
// which it records.
class FakeWaiter : public HeldRetry::Waiter {
 public:
  explicit FakeWaiter(std::vector<Clock::duration>* pauses)
      : pauses_(*pauses) {}
  Clock::time_point Now() override { return now_; }
  void Sleep(Clock::duration pause) override {
    pauses_.push_back(pause);
    now_ += pause;
  }
  void Pass(Clock::duration time) { now_ += time; }

 private:
  std::vector<Clock::duration>& pauses_;
  Clock::time_point now_{};
};

// A call that fails `failures` times with `code`, then succeeds.
struct Call {
  int failures;
  unsigned long code;
  int attempts = 0;
  unsigned long operator()() {
    ++attempts;
    return attempts <= failures ? code : 0;
  }
};

bool IsHeld(unsigned long code) { return code == kHeld; }

Clock::duration Sum(const std::vector<Clock::duration>& pauses) {
  Clock::duration total{};
  for (const Clock::duration pause : pauses) total += pause;
  return total;
}

struct RetryCase {
  const char* name;
  int failures;  // before the call succeeds; -1: it never does
  unsigned long code;
  int attempts;          // the calls made
  unsigned long result;  // what the run gives back
};

void PrintTo(const RetryCase& row, std::ostream* os) { *os << row.name; }

class HeldRetryTest : public ::testing::TestWithParam<RetryCase> {};

// The pauses start at the first, double up to the cap, and stop once the
// call's two seconds are spent.
TEST_P(HeldRetryTest, PausesDoubleWithinTheCallsTime) {
  const RetryCase& row = GetParam();
  std::vector<Clock::duration> pauses;
  const HeldRetry::Limits limits{};
  HeldRetry retry(std::make_unique<FakeWaiter>(&pauses), limits);
  Call call{row.failures < 0 ? 1000000 : row.failures, row.code};

  const unsigned long result = retry.Run([&call] { return call(); }, IsHeld);

  EXPECT_EQ(result, row.result);
  EXPECT_EQ(call.attempts, row.attempts);
  ASSERT_EQ(pauses.size(), static_cast<std::size_t>(row.attempts - 1));
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    const Clock::duration before =
        i == 0 ? limits.first_pause / 2 : pauses[i - 1];
    EXPECT_GT(pauses[i], Clock::duration::zero()) << i;
    EXPECT_LE(pauses[i], std::min(before * 2, limits.longest_pause)) << i;
    // Only the last pause is cut short, by the end of the call's time.
    if (i + 1 < pauses.size()) {
      EXPECT_EQ(pauses[i], std::min(before * 2, limits.longest_pause)) << i;
    }
  }
  EXPECT_LE(Sum(pauses), limits.per_call);
  if (row.failures < 0) {
    EXPECT_EQ(Sum(pauses), limits.per_call);
  }
}

// Pauses of 4, 8, 16, 32, 64, 128 ms, then of 250 ms: two seconds hold
// thirteen of them, the last cut short.
const RetryCase kRetryCases[] = {
    {"SucceedsAtOnce", 0, kHeld, 1, 0},
    {"HeldForAMoment", 3, kHeld, 4, 0},
    {"HeldForGood", -1, kHeld, 14, kHeld},
    {"NoMomentIsNotTriedAgain", 5, kNoMoment, 1, kNoMoment},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeldRetryTest, ::testing::ValuesIn(kRetryCases),
                         [](const ::testing::TestParamInfo<RetryCase>& info) {
                           return std::string(info.param.name);
                         });

// The calls share one budget of waiting: once it is spent, a held file
// fails at its first attempt, until the time that passes brings some back.
TEST(HeldRetryBudgetTest, CallsShareABudgetThatComesBackWithTime) {
  std::vector<Clock::duration> pauses;
  HeldRetry::Limits limits;
  limits.budget = seconds(3);
  auto owned = std::make_unique<FakeWaiter>(&pauses);
  FakeWaiter& waiter = *owned;
  HeldRetry retry(std::move(owned), limits);
  const auto held_for_good = [&retry] {
    Call call{1000000, kHeld};
    const unsigned long result = retry.Run([&call] { return call(); }, IsHeld);
    EXPECT_EQ(result, kHeld);
    return call.attempts;
  };

  held_for_good();
  EXPECT_EQ(Sum(pauses), limits.per_call);
  held_for_good();
  // The budget's three seconds, and the time passed meanwhile brought
  // back a tenth of itself.
  const Clock::duration waited = Sum(pauses);
  EXPECT_GT(waited, limits.budget);
  EXPECT_LT(waited, limits.budget + limits.budget / 5);
  EXPECT_EQ(held_for_good(), 1) << "no budget left, no second attempt";

  // Ten seconds later, one has come back (and the waiting brings a tenth
  // of itself back again).
  waiter.Pass(seconds(10));
  pauses.clear();
  held_for_good();
  EXPECT_GE(Sum(pauses), seconds(1));
  EXPECT_LT(Sum(pauses), milliseconds(1200));

  // However long it rests, the budget comes back whole and no more.
  waiter.Pass(std::chrono::hours(10));
  pauses.clear();
  held_for_good();
  held_for_good();
  EXPECT_GE(Sum(pauses), limits.budget);
  EXPECT_LT(Sum(pauses), limits.budget + limits.budget / 5);
}

}  // namespace
}  // namespace qv
