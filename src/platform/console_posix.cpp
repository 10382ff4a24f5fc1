/*
 * Plain system calls on the process's own descriptors, with arguments passed on byte for byte and
 * no check that they are UTF-8.
 */
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace qv {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsole() { signal(SIGPIPE, SIG_IGN); }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

bool WriteToStandardError(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDERR_FILENO, bytes.data(), bytes.size());
    // Interrupted before any byte went out: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace qv
