#pragma once
// For the Windows layer only: the flushes the Windows disk asks for, behind
// an interface of their own, so that a test can count them or make them
// fail.

#include <memory>

#include "platform/group_commit.h"

namespace qv {

class FileFlushes {
 public:
  virtual ~FileFlushes() = default;
  // The cheap flush of a file open for writing (a HANDLE): its data is
  // written out to the disk, past the system's cache, and the disk's own
  // cache is not flushed. kRefused where the system or the file system has
  // no such flush; kFailed with the error code in `failure`.
  virtual Flushed FlushWriteOut(void* handle, unsigned long* failure) = 0;
  // The full flush of a file or folder (a HANDLE): data, metadata and the
  // disk's own cache, so that whatever was written out before survives a
  // power cut. On failure returns false and sets `failure` to the error
  // code.
  virtual bool FlushFull(void* handle, unsigned long* failure) = 0;
};

// The system's flushes: the write-out flush is looked up in the system at
// run time (systems before Windows 8 lack it).
std::unique_ptr<FileFlushes> MakeSystemFlushes();

}  // namespace qv
