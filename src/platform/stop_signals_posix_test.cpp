#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/held_end.h"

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

// A second stop ends the program at once, but never while any thread is
// between making a temporary file and renaming it into place: the program
// ends when that thread's hold ends.
TEST(StopSignalsEndTest, TheEndWaitsForEveryThreadsTemporaryFile) {
  char folder_template[] = "/tmp/qv-end-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::string folder = folder_template;
  const std::string temp = folder + "/.qv-temp.tmp";
  const std::string final = folder + "/game.ini";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);  // never a hang: a program that does not end is ended
    StopSignals signals;
    signals.Watch([] {}, [&signals] { signals.EndProgram(); });
    std::atomic<bool> holding{false};
    std::thread writer([&] {
      HeldEnd held;
      std::FILE* file = std::fopen(temp.c_str(), "w");
      if (file == nullptr) _exit(3);
      std::fputs("whole\n", file);
      std::fclose(file);
      holding = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (std::rename(temp.c_str(), final.c_str()) != 0) _exit(4);
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Two requests, each taken on its own (a signal of a kind already
    // pending would be merged into it).
    kill(getpid(), SIGTERM);
    signals.Settle();
    kill(getpid(), SIGTERM);
    writer.join();
    // Only the end may end this program.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kStoppedExitStatus);
  EXPECT_EQ(access(temp.c_str(), F_OK), -1) << "the temporary file was left";
  EXPECT_EQ(access(final.c_str(), F_OK), 0) << "the file never took its name";
  std::remove(final.c_str());
  std::remove(temp.c_str());
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace qv
