#include "platform/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/held_end.h"

namespace qv {

struct StopSignals::State {
  sigset_t watched;
  int signal_fd = -1;
  int wake_fd = -1;  // a settle request, or the end
  std::thread thread;
  std::function<void()> on_stop;
  std::function<void()> on_again;
  std::atomic<int> arrived{0};

  std::mutex mutex;
  std::condition_variable settled;
  std::uint64_t settle_asked = 0;
  std::uint64_t settle_done = 0;
  bool ending = false;

  // Takes the stop signals that are waiting, running the callbacks.
  void TakeWaiting() {
    signalfd_siginfo info;
    while (read(signal_fd, &info, sizeof info) == sizeof info) {
      if (arrived.fetch_add(1) == 0) {
        if (on_stop) on_stop();
      } else if (on_again) {
        on_again();
      }
    }
  }

  void Loop() {
    for (;;) {
      pollfd fds[2] = {{signal_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      std::uint64_t asked = 0;
      if (fds[1].revents != 0) {
        std::uint64_t count = 0;
        if (read(wake_fd, &count, sizeof count) < 0) count = 0;
        std::lock_guard<std::mutex> lock(mutex);
        if (ending) return;
        asked = settle_asked;
      }
      // Read after the request, so that a signal sent before it is taken.
      TakeWaiting();
      if (asked != 0) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          settle_done = asked;
        }
        settled.notify_all();
      }
    }
  }

  void Wake() {
    const std::uint64_t one = 1;
    while (write(wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
  State& s = *state_;
  sigemptyset(&s.watched);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) == 0 &&
        current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaddset(&s.watched, signal);
  }
  pthread_sigmask(SIG_BLOCK, &s.watched, nullptr);
  s.signal_fd = signalfd(-1, &s.watched, SFD_CLOEXEC | SFD_NONBLOCK);
  s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.signal_fd < 0 || s.wake_fd < 0) {
    // Nothing could take them: they keep their usual effect.
    pthread_sigmask(SIG_UNBLOCK, &s.watched, nullptr);
  }
}

StopSignals::~StopSignals() {
  State& s = *state_;
  StopWatching();
  if (s.signal_fd >= 0) close(s.signal_fd);
  if (s.wake_fd >= 0) close(s.wake_fd);
}

void StopSignals::StopWatching() {
  State& s = *state_;
  if (!s.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ending = true;
  }
  s.Wake();
  s.thread.join();
}

void StopSignals::Watch(std::function<void()> on_stop,
                        std::function<void()> on_again) {
  State& s = *state_;
  if (s.thread.joinable() || s.signal_fd < 0 || s.wake_fd < 0) return;
  s.on_stop = std::move(on_stop);
  s.on_again = std::move(on_again);
  // The thread holds every signal back, so that a signal meant for the
  // program reaches only the thread that made this object.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  s.thread = std::thread([&s] { s.Loop(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool StopSignals::Arrived() const { return state_->arrived.load() > 0; }

bool StopSignals::Settle() {
  State& s = *state_;
  if (!s.thread.joinable()) return Arrived();
  std::unique_lock<std::mutex> lock(s.mutex);
  const std::uint64_t mine = ++s.settle_asked;
  s.Wake();
  s.settled.wait(lock, [&] { return s.settle_done >= mine; });
  return Arrived();
}

void StopSignals::EndProgram() { EndProgramWhenNotHeld(kStoppedExitStatus); }

}  // namespace qv
