#pragma once
// Runs a piece of a test in a child process in which chosen system calls
// fail, so that the error paths behind them can be reached on the real disk.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::test {

// The system calls that ask for a file's status (fstat and its variants).
std::vector<long> StatCalls();
// The system calls that flush a file system, a file or a folder.
std::vector<long> FlushCalls();

struct ChildResult {
  bool supported = true;        // false: this system cannot make calls fail
  bool ended_normally = false;  // the body returned and the child exited
  std::string output;           // what the body returned
};

// Forks; in the child every call in `calls` fails with `error_number`, then
// `body` runs and what it returns comes back in `output`.
ChildResult RunWithFailingCalls(const std::vector<long>& calls,
                                int error_number,
                                const std::function<std::string()>& body);

// Forks; in the child at most `limit` files may be open at once (soft and
// hard limit), then `body` runs and what it returns comes back in `output`.
// The test's own process keeps its limit.
ChildResult RunWithOpenFilesLimit(std::uint64_t limit,
                                  const std::function<std::string()>& body);

}  // namespace qv::test
