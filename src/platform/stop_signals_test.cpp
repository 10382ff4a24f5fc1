#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each test gives the thread back the signal mask and the handlers it had.
class StopSignalsTest : public ::testing::TestWithParam<int> {
 protected:
  StopSignalsTest() {
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], nullptr, &actions_[i]);
  }
  ~StopSignalsTest() override {
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &actions_[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }

  static constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t mask_;
  struct sigaction actions_[4];
};

// The signal is sent to the program, not to a thread: whichever thread the
// system picks, only the signal thread takes it. Settle sees it at once,
// before the signal thread might have woken by itself.
TEST_P(StopSignalsTest, ASignalSentBeforeSettleIsSeenBySettle) {
  std::atomic<int> stops{0};
  std::atomic<int> agains{0};
  StopSignals signals;
  signals.Watch([&] { ++stops; }, [&] { ++agains; });
  ASSERT_FALSE(signals.Settle());
  ASSERT_EQ(kill(getpid(), GetParam()), 0);
  EXPECT_TRUE(signals.Settle());
  EXPECT_TRUE(signals.Arrived());
  EXPECT_EQ(stops.load(), 1);
  EXPECT_EQ(agains.load(), 0);
  ASSERT_EQ(kill(getpid(), GetParam()), 0);
  EXPECT_TRUE(signals.Settle());
  EXPECT_EQ(stops.load(), 1);
  EXPECT_EQ(agains.load(), 1);
}

TEST_P(StopSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
  signal(GetParam(), SIG_IGN);
  std::atomic<int> stops{0};
  StopSignals signals;
  signals.Watch([&] { ++stops; }, [&] { ++stops; });
  ASSERT_EQ(kill(getpid(), GetParam()), 0);
  EXPECT_FALSE(signals.Settle());
  EXPECT_EQ(stops.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, StopSignalsTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace qv
