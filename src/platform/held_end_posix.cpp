#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "platform/held_end.h"

namespace qv {
namespace {

// Every catchable signal whose default is to end the program, but for the
// faults that the program raises on itself.
sigset_t HeldBack() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
        SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR}) {
    sigaddset(&set, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

void HeldEnd::HoldSystem() {
  static_assert(sizeof(sigset_t) <= sizeof(held_before_));
  const sigset_t held = HeldBack();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &held, &before);
  std::memcpy(held_before_, &before, sizeof before);
}

void HeldEnd::ReleaseSystem() {
  sigset_t before;
  std::memcpy(&before, held_before_, sizeof before);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void EndProcessNow(int exit_status) { _exit(exit_status); }

}  // namespace qv
