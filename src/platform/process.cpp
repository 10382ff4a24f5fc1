#include "platform/process.h"

#include "platform/process_end.h"

namespace qv {

std::string ProcessOutcome::Describe() const {
  switch (kind) {
    case Kind::kExited:
      return "exit status " + ExitCodeText(code);
    case Kind::kSignalled:
      return ForcedEndText(code);
    case Kind::kCouldNotStart:
      return "could not be started: " + error;
  }
  return {};
}

}  // namespace qv
