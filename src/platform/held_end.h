#pragma once
// For the Windows layer only. Windows has no signals to hold back: a stop
// (Ctrl-C, Ctrl-Break, the console closing) arrives on a thread of its own
// while the program goes on. What must never happen is that the program is
// ended between creating a temporary file and putting it in place. While a
// HeldEnd lives, EndProgramWhenNotHeld waits; once it has begun, no new
// hold starts (the thread asking for one waits for the end).

namespace qv {

class HeldEnd {
 public:
  HeldEnd();
  ~HeldEnd();
  HeldEnd(const HeldEnd&) = delete;
  HeldEnd& operator=(const HeldEnd&) = delete;
};

// Ends the program with `exit_status` as soon as no HeldEnd lives, from any
// thread. Never returns.
[[noreturn]] void EndProgramWhenNotHeld(int exit_status);

}  // namespace qv
