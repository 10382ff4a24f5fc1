#pragma once
// For the Windows layer only: the Windows disk (disk_win32.cpp) made with
// flushes and a wait of the caller's, so that a test can count the flushes,
// make them fail, or run the waits on a clock of its own. MakeRealDisk
// (disk.h) gives it with the system's own.

#include <memory>

#include "platform/disk.h"
#include "platform/file_flushes_win32.h"
#include "platform/held_retry.h"

namespace qv {

// The Windows disk, flushing through `flushes`, and waiting for what
// another program holds for a moment on `waiter` (the system's clock and
// sleep when null).
std::unique_ptr<Disk> MakeWin32Disk(
    std::unique_ptr<FileFlushes> flushes,
    std::unique_ptr<HeldRetry::Waiter> waiter = nullptr);

}  // namespace qv
