#include "platform/held_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace qv {

sigset_t HeldSignals::Set() {
  sigset_t set;
  sigemptyset(&set);
  // Every catchable signal whose default is to end the program, but for the
  // faults that the program raises on itself.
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

HeldSignals::HeldSignals() {
  const sigset_t held = Set();
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace qv
