#pragma once
// For the Windows process runner only: starting a child. CreateProcessW with
// the program's path as the application name (no search, no command
// interpreter), the arguments quoted so that the child's C run time splits
// them back, only the handles the child needs passed on, and no console
// window flashing up.

#include <windows.h>

#include <string>
#include <vector>

namespace qv {

// Starts `program` with `output` as its standard output, `errors` as its
// standard error (both inheritable) and an empty standard input. Returns the
// process handle, or null with the reason in `error`. With `job`, the child
// is put in that job before it runs a single instruction.
HANDLE SpawnChild(const std::string& program,
                  const std::vector<std::string>& args, HANDLE output,
                  HANDLE errors, std::string* error, HANDLE job = nullptr);

}  // namespace qv
