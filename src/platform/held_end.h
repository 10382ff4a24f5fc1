#pragma once
// What must never happen is that the program is ended between creating a
// temporary file and putting it in place, on any of its threads. A stop that
// ends the program at once (a second Ctrl-C, a termination request) arrives
// on a thread of its own while the others go on: while a HeldEnd lives,
// EndProgramWhenNotHeld waits; once it has begun, no new hold starts (the
// thread asking for one waits for the end).
//
// On POSIX a hold also holds back, in the calling thread, every signal that
// would end the program where it stands: it takes effect when the hold ends.
// Faults of the program itself (a bad memory access, an abort) are not held.
// On Windows a stop arrives on a thread of its own only, and the gate is all
// there is to hold.

namespace qv {

class HeldEnd {
 public:
  HeldEnd();
  ~HeldEnd();
  HeldEnd(const HeldEnd&) = delete;
  HeldEnd& operator=(const HeldEnd&) = delete;

 private:
  // The system's part of a hold (held_end_posix.cpp, held_end_win32.cpp):
  // on POSIX, the signals held back, and what the thread held before.
  void HoldSystem();
  void ReleaseSystem();
  alignas(16) unsigned char held_before_[128];
};

// Ends the program with `exit_status` as soon as no HeldEnd lives, from any
// thread. Never returns.
[[noreturn]] void EndProgramWhenNotHeld(int exit_status);

// Ends the program with `exit_status` at once, as a program ended by a
// signal: no other thread runs on through the run time's clean-up.
[[noreturn]] void EndProcessNow(int exit_status);

}  // namespace qv
