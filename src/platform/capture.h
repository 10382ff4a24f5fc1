#pragma once
// Asking a child something on the side: its standard output collected on a
// thread of its own from the moment it starts, so that the time limit counts
// the child's time, whatever the caller does meanwhile. Shared by both
// systems; each supplies the child through CaptureChild.

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/process.h"

namespace qv {

// One system's side of a child started to be asked something.
class CaptureChild {
 public:
  enum class Got { kData, kEnd, kNothingYet };
  virtual ~CaptureChild() = default;
  // Waits at most `wait_ms` for output. kData with the count in `*n`; kEnd
  // once the output has ended (or cannot be read on); kNothingYet when
  // nothing came in time.
  virtual Got Read(char* buffer, std::size_t size, int wait_ms,
                   std::size_t* n) = 0;
  // Without waiting: true once the child has ended, with how in `outcome`.
  // Whatever it started is ended with it.
  virtual bool Ended(ProcessOutcome* outcome) = 0;
  // Ends the child and everything it started, and tells how it ended.
  virtual ProcessOutcome End() = 0;
};

// Collects `child`'s output from now on, at most `max_bytes` of it, within
// `max_ms` of now. The child's exit with its output read decides: what it
// started and left holding the output does not hold the answer up. A child
// still busy at the limit, or writing more than `max_bytes`, is ended; so is
// one whose runner is stopped (`stopped` answers true), at once.
std::unique_ptr<PendingOutput> CollectInBackground(
    std::unique_ptr<CaptureChild> child, std::size_t max_bytes, int max_ms,
    std::function<bool()> stopped);

}  // namespace qv
