#pragma once
// The disk as the run sees it. The real implementation talks to the operating
// system; tests hand the run a fake.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_source.h"

namespace qv {

// What ReadExistingFile found at a path.
enum class ExistingFile {
  kNone,        // nothing goes by that name
  kFile,        // a regular file, read whole
  kTooLarge,    // a regular file of more than the bytes asked for
  kReadOnly,    // a regular file that is not replaced: read-only (not read)
  kLink,        // a link (also one that leads nowhere): replaced, not read
  kFolder,      // a folder: never replaced
  kNotAFile,    // another kind of entry (a FIFO, a device): never replaced
  kUnreadable,  // a regular file that could not be read
};

// What tells one state of a file from another: its size, its last
// modification (and, where the system keeps it, its last change of any
// kind) to the nanosecond, and its identity on its volume.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t volume = 0;
  std::uint64_t id = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What ReplaceFileAtomically (or RemoveUnchangedFile) did.
enum class Replaced {
  kPlaced,   // the new file is in place (the file is removed)
  kChanged,  // the old one had changed since it was read: left as it is
  kFailed,   // `error` says why
};

// One file of a group that WriteFilesAtomically writes.
struct FileWrite {
  std::string path;
  std::string_view contents;
  // When set, the file is replaced only while it is still the one this
  // stamps (ReplaceFileAtomically).
  const FileStamp* replaces = nullptr;
};

// What became of a group of files.
struct GroupWritten {
  // The files, from the first on, that are done with: in place, or left as
  // they were because they had changed (`changed`).
  std::size_t placed = 0;
  // The indices of the files among those that had changed since they were
  // read, and were left as they are.
  std::vector<std::size_t> changed;
  // When a write failed: the file whose game the failure belongs to, and
  // "path: cause" (the path of that file, or of the folder whose flush
  // failed).
  bool failed = false;
  std::size_t failed_index = 0;
  std::string error;
};

class Disk {
 public:
  virtual ~Disk() = default;

  // True when `path` names an existing regular file (a folder does not count).
  virtual bool FileExists(const std::string& path) = 0;
  // True when `path` names an existing folder.
  virtual bool FolderExists(const std::string& path) = 0;
  // True when anything at all goes by the name `path`: a file, a folder, a
  // link (also one that leads nowhere) or a special file. Never opens it.
  virtual bool EntryExists(const std::string& path) {
    return FileExists(path) || FolderExists(path);
  }
  // True when `path` names a program this user may start: a regular file
  // (a link followed) that, on POSIX, the user may execute. On Windows the
  // start itself tells whether a file is a program.
  virtual bool CanRun(const std::string& path) { return FileExists(path); }
  // True when this user may make files in the existing folder `folder`.
  virtual bool CanWriteIn(const std::string& folder) {
    return FolderExists(folder);
  }
  // True when `a` and `b` name the same existing folder: by its identity on
  // its volume where the disk can tell (another spelling, a link), else by
  // the same text.
  bool SameFolder(const std::string& a, const std::string& b);
  // Why the system cannot be handed `path` at all (longer than it allows,
  // or a character it refuses in a name), "" when it can. Touches nothing.
  virtual std::string PathProblem(const std::string& /*path*/) { return {}; }
  // Deletes a file. Returns false and sets `error` on failure.
  virtual bool RemoveFile(const std::string& path, std::string* error) = 0;
  // Opens a file for reading. Returns null and sets `error` ("File not found",
  // "File access denied", or the system's text) on failure.
  virtual std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                                     std::string* error) = 0;
  // Reads the regular file at `path` into `bytes` when it holds at most
  // `max_bytes`. Never follows a link and never opens anything but a regular
  // file, nor in a way that could wait (a FIFO is not opened at all). On
  // kUnreadable, `error` says why ("File access denied", or the system's
  // text); `bytes` is set only with kFile. A file that WriteFileAtomically
  // would refuse as read-only is kReadOnly, and is not read. With kFile,
  // `stamp` (when given) is set to the file as it was read.
  virtual ExistingFile ReadExistingFile(const std::string& path,
                                        std::size_t max_bytes,
                                        std::string* bytes, std::string* error,
                                        FileStamp* stamp = nullptr) = 0;
  // As ReadExistingFile, for a file the tool keeps for itself (a saved
  // listing): a regular file is read whatever its permission bits or its
  // read-only attribute say, as far as the system lets this process read
  // it, so kReadOnly never comes back; `error` is in the system's own words
  // ("Permission denied"). This one reads as ReadExistingFile does.
  virtual ExistingFile ReadOwnFile(const std::string& path,
                                   std::size_t max_bytes, std::string* bytes,
                                   std::string* error) {
    return ReadExistingFile(path, max_bytes, bytes, error);
  }
  // As WriteFileAtomically, for a file the tool keeps for itself: whatever
  // goes by `path` but a folder is replaced where the folder allows it (a
  // read-only file, a FIFO or another special entry too), by a file of the
  // tool's own, and `error` is in the system's own words ("Read-only file
  // system", "Permission denied"). This one writes as WriteFileAtomically
  // does.
  virtual bool WriteOwnFile(const std::string& path, std::string_view contents,
                            std::string* error) {
    return WriteFileAtomically(path, contents, error);
  }
  // Removes from `folder` the temporary files this tool's processes made
  // there (TemporaryFileName) and left behind when they were killed: only
  // those of processes that are gone (temp_file.h says how each system
  // tells), never one that a process still running may rename. Returns how
  // many it removed. This one removes none.
  virtual std::size_t RemoveLeftovers(const std::string& /*folder*/) {
    return 0;
  }
  // Writes `contents` to `path` whole or not at all: the bytes go to a
  // temporary file in the same folder, which is then renamed over `path`.
  // A file that is replaced keeps its permission bits, and its owner and
  // group as far as the process may set them. An existing `path` that is
  // read-only, a folder ("Is a directory") or another kind of entry that is
  // not a file is not replaced. A link is replaced by a file of its own,
  // never followed: what it points to stays as it was. On failure returns
  // false, sets `error` and leaves no temporary file and the old entry
  // intact.
  virtual bool WriteFileAtomically(const std::string& path,
                                   std::string_view contents,
                                   std::string* error) = 0;
  // As WriteFileAtomically, but `path` is replaced only while it is still
  // the file `replaces` stamps (ReadExistingFile): one that has changed
  // since, or gone, is left as it is and kChanged comes back. The check
  // comes right before the rename. A disk that cannot tell writes as
  // WriteFileAtomically does.
  virtual Replaced ReplaceFileAtomically(const std::string& path,
                                         std::string_view contents,
                                         const FileStamp& replaces,
                                         std::string* error);
  // Removes the regular file `path` while it is still the file `removes`
  // stamps (ReadExistingFile): one that has changed since, or gone, or
  // whose name something else has taken, is left as it is and kChanged
  // comes back. The check comes right before the removal. kPlaced: the
  // file is removed (on disk once FlushFolder has put the folder there).
  // kFailed sets `error`. A disk that cannot tell removes as RemoveFile
  // does.
  virtual Replaced RemoveUnchangedFile(const std::string& path,
                                       const FileStamp& removes,
                                       std::string* error);
  // Writes `files` (each to a different path) as WriteFileAtomically does,
  // in their order: each whole or absent after a power cut, and no file
  // takes its name before every file ahead of it has. A disk may write the
  // files side by side and flush them together before they take their
  // names. On a failure, the files ahead of the failed one are in place or
  // not (`placed` says), the failed one and every later one are not, and
  // no temporary file is left. This one writes them one after another.
  virtual GroupWritten WriteFilesAtomically(
      const std::vector<FileWrite>& files);
  // The stamp of the file `path` names, a link followed to the file it
  // leads to (what would be run by that name). False with `error` when
  // there is none or it cannot be looked at.
  virtual bool StampOfFile(const std::string& path, FileStamp* stamp,
                           std::string* error);
  // Makes `path`, and any folder above it that is missing, a folder for
  // this user's own files (new ones only the user may enter). False with
  // `error` when it cannot be made, or when what goes by that name is not a
  // folder, is a link, or belongs to another user.
  virtual bool MakeOwnFolder(const std::string& path, std::string* error);
  // The regular files in `folder` (never links), by name, with their stamps;
  // none when it cannot be read.
  virtual std::vector<std::pair<std::string, FileStamp>> FilesIn(
      const std::string& folder);
  // Once a group was written: how the files were flushed, when that is
  // worth telling the user (a file system that took only the slow way), or
  // "".
  virtual std::string FlushNote() const { return {}; }
  // Puts on disk what WriteFileAtomically wrote into `folder`, and the
  // removals of files from it: once it returns true, those files and their
  // names in the folder survive a power cut, and the files removed stay
  // gone. Returns false and sets `error` (the system's text) when the flush
  // fails: an I/O error, a disk that went away. A disk may flush each file
  // as it writes it, before the rename; this then has only the folder left
  // to flush.
  virtual bool FlushFolder(const std::string& folder, std::string* error) = 0;
};

// The operating system's disk: disk_posix.cpp on POSIX (files renamed into
// place as they come, one flush of the file system in FlushFolder),
// disk_win32.cpp on Windows (each file's data flushed before its rename, a
// group at a time where the file system allows it).
std::unique_ptr<Disk> MakeRealDisk();

// Messages shared by every Disk.
inline constexpr const char kFileNotFound[] = "File not found";
inline constexpr const char kFileAccessDenied[] = "File access denied";
inline constexpr const char kIsAFolder[] = "Is a directory";
inline constexpr const char kNotAFile[] = "Not a regular file";

}  // namespace qv
