#pragma once
// What must never happen is that the program is ended between creating a
// temporary file and putting it in place, on any of its threads. A stop that
// ends the program at once (a second Ctrl-C, a termination request) arrives
// on a thread of its own while the others go on: while a HeldEnd lives,
// EndProgramWhenNotHeld waits; once it has begun, no new hold starts (the
// thread asking for one waits for the end).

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

// Ends the program with `exit_status` at once, as a program ended by a
// signal: no other thread runs on through the run time's clean-up.
[[noreturn]] void EndProcessNow(int exit_status);

}  // namespace qv
