#include <unistd.h>

#include "platform/held_end.h"

namespace qv {

void EndProcessNow(int exit_status) { _exit(exit_status); }

}  // namespace qv
