#pragma once
// The disk as the run sees it. The real implementation talks to the operating
// system; tests hand the run a fake.

#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_source.h"

namespace qv {

class Disk {
 public:
  virtual ~Disk() = default;

  // True when `path` names an existing regular file (a folder does not count).
  virtual bool FileExists(const std::string& path) = 0;
  // True when `path` names an existing folder.
  virtual bool FolderExists(const std::string& path) = 0;
  // Deletes a file. Returns false and sets `error` on failure.
  virtual bool RemoveFile(const std::string& path, std::string* error) = 0;
  // Opens a file for reading. Returns null and sets `error` ("File not found",
  // "File access denied", or the system's text) on failure.
  virtual std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                                     std::string* error) = 0;
  // Writes `contents` to `path` whole or not at all: the bytes go to a
  // temporary file in the same folder, which is then renamed over `path`.
  // An existing `path` that is read-only is not replaced. On failure returns
  // false, sets `error` and leaves no temporary file and the old file intact.
  virtual bool WriteFileAtomically(const std::string& path,
                                   std::string_view contents,
                                   std::string* error) = 0;
  // Puts on disk what WriteFileAtomically wrote into `folder`: once it
  // returns true, those files and their names in the folder survive a power
  // cut. Returns false and sets `error` (the system's text) when the flush
  // fails: an I/O error, a disk that went away. A disk may flush each file
  // as it writes it, before the rename; this then has only the folder left
  // to flush.
  virtual bool FlushFolder(const std::string& folder, std::string* error) = 0;
};

// The operating system's disk.
std::unique_ptr<Disk> MakeRealDisk();

// Messages shared by every Disk.
inline constexpr const char kFileNotFound[] = "File not found";
inline constexpr const char kFileAccessDenied[] = "File access denied";

}  // namespace qv
