#pragma once
// Holds back, in the calling thread, every signal that would end the program
// where it stands. While a hold lasts, a file that is half made (a temporary
// file not yet renamed into place) cannot be left behind by such a signal: it
// takes effect when the hold ends, and a stop that ends the program at once
// from another thread waits for it too (a HeldEnd). Faults of the program
// itself (a bad memory access, an abort) are not held.

#include <signal.h>

#include "platform/held_end.h"

namespace qv {

class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // The signals a hold holds back.
  static sigset_t Set();

 private:
  HeldEnd end_;  // first: it may wait for the end, which then never returns
  sigset_t before_;
};

}  // namespace qv
