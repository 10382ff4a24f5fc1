#pragma once
// How files are written whole or not at all, and made to survive a power
// cut, the same on every system: each file goes to a temporary file in its
// own folder, is flushed as far as the system needs, and then takes its
// name by a rename, right after a last look at what it replaces. A group of
// files is written together: their temporary files side by side, one flush
// for all of them, then the renames in order.
//
// The system's own calls sit behind CommitSteps and PendingFile
// (disk_posix.cpp, disk_win32.cpp); a test hands the commit steps of its
// own, and sees the calls in the order they come.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.h"
#include "platform/disk.h"
#include "platform/native_file.h"

namespace qv {

// The most one group holds, when files come one by one (the run's writer):
// its files, and its games (a game whose file needs no write still waits in
// its group, to be counted in order: this bounds what such games hold). A
// group is written once it is kGroupAge old, whatever it holds.
inline constexpr std::size_t kGroupFiles = 256;
inline constexpr std::size_t kGroupGames = 1024;
inline constexpr std::chrono::milliseconds kGroupAge{500};

// How many temporary files of a group are written at once: the calls that
// wait on the disk (creating, writing, flushing and closing a file) overlap.
inline constexpr unsigned kGroupWriters = 4;

// How a temporary file is flushed before it is closed.
enum class FileFlush {
  kWriteOut,  // its data written out to the disk, whose own cache is not
              // flushed
  kFull,      // data, metadata and the disk's own cache
};

// What came of a flush.
enum class Flushed {
  kDone,
  kRefused,  // no such flush here (an old system, a file system without it)
  kFailed,   // `error` says why
};

// One file on its way to its name, as the system keeps it: what goes by
// the name now, and the temporary file that is to take it. The steps are
// called in this order: Create, Write, Flush (or not), Close, then
// StillTheSame (with a stamp to check), and Rename or Remove. The files of a
// group are written on several threads, each file on one.
class PendingFile {
 public:
  virtual ~PendingFile() = default;
  // Creates a new, empty temporary file in the folder of the file's name.
  virtual bool Create(std::string* error) = 0;
  virtual bool Write(std::string_view contents, std::string* error) = 0;
  // Only where the steps put a file's data on disk before its name
  // (CommitSteps::DataBeforeName); steps that put data and names on disk
  // together (FlushFolder) need no flush of one file, and have none.
  virtual Flushed Flush(FileFlush /*how*/, std::string* /*error*/) {
    return Flushed::kRefused;
  }
  virtual bool Close(std::string* error) = 0;
  // True while what goes by the name is still the file `stamp` stamps.
  virtual bool StillTheSame(const FileStamp& stamp) = 0;
  // The temporary file takes the name, in place of whatever went by it.
  virtual bool Rename(std::string* error) = 0;
  // Removes the temporary file. One still open (never closed, for another
  // program to write) stays open to be read back.
  virtual void Remove() = 0;

  // For a file another program writes (PrepareOutput), between Create and
  // the end: the open temporary file, as a descriptor (POSIX) or a HANDLE
  // (Windows), for that program to write through a copy of its own.
  virtual NativeFile Handle() const = 0;
  // How many bytes the open file holds; -1 when that cannot be told.
  virtual std::int64_t Size() = 0;
  // Hands the open file over, to be read from its start (renamed or
  // removed): null when it cannot be.
  virtual std::unique_ptr<ByteSource> ReadBack() = 0;
};

// The system's side of a commit.
class CommitSteps {
 public:
  virtual ~CommitSteps() = default;
  // True where a file's data must be on disk before its name leads to it
  // (the rename may reach the disk first). False where one flush at the
  // end (FlushFolder) puts the data and the names on disk together: each
  // file is then renamed as soon as it is written, and flushed by none.
  virtual bool DataBeforeName() const = 0;
  // Looks at what goes by `path` before it is replaced. Returns null and
  // sets `error` where it may not be (a read-only file, a folder, another
  // kind of entry that is no file); a link is replaced, never followed.
  virtual std::unique_ptr<PendingFile> Prepare(const std::string& path,
                                               std::string* error) = 0;
  // A file of the tool's own (another program's output, a saved listing)
  // that takes the name `path` once it is written: nothing that goes by the
  // name is refused beforehand, whatever it is (a folder in the way fails
  // the rename), nothing of it is taken over, and every error is in the
  // system's own words.
  virtual std::unique_ptr<PendingFile> PrepareOutput(
      const std::string& path) = 0;
  // Makes durable every file in `folder` whose data was written out
  // (FileFlush::kWriteOut): the disk puts it out of its own cache. On
  // failure returns false and sets `error`. Only where DataBeforeName();
  // steps without a flush of one file have nothing written out to flush.
  virtual bool FlushWrittenOut(const std::string& /*folder*/,
                               std::string* error) {
    if (error) *error = "no flush of what was written out on this system";
    return false;
  }
  // What Disk::FlushFolder promises for `folder`.
  virtual bool FlushFolder(const std::string& folder, std::string* error) = 0;
};

// The system's steps: disk_posix.cpp, disk_win32.cpp.
std::unique_ptr<CommitSteps> MakeSystemSteps();

// Writes files through `steps`.
class GroupCommit {
 public:
  explicit GroupCommit(CommitSteps& steps) : steps_(steps) {}

  // Disk::WriteFileAtomically, or with `replaces`,
  // Disk::ReplaceFileAtomically.
  Replaced Put(const std::string& path, std::string_view contents,
               const FileStamp* replaces, std::string* error);
  // Disk::WriteOwnFile: the file is prepared as another program's output
  // is (CommitSteps::PrepareOutput).
  bool PutOwn(const std::string& path, std::string_view contents,
              std::string* error);
  // Disk::WriteFilesAtomically. Where data goes before names, the files
  // are written side by side, each written out, then made durable by one
  // flush, then renamed in order; where the write-out is refused, each
  // file is flushed whole instead. A flush that fails keeps every file of
  // the group from its name. Elsewhere each is renamed as it is written.
  GroupWritten Write(const std::vector<FileWrite>& files);
  // Disk::FlushNote.
  std::string FlushNote() const;

 private:
  struct Pending;
  struct Outcome;
  // With `own`, each file is prepared as a file of the tool's own.
  Outcome Commit(const std::vector<FileWrite>& files, bool own = false);
  // Writes, flushes and closes the temporary file of `file`.
  void WriteTemporary(std::string_view contents, FileFlush how, Pending& file);
  // Writes the temporary files of `pending` (those of `files` on) on a few
  // threads. A file after one that failed may be left unwritten.
  void WriteSideBySide(const FileWrite* files, std::vector<Pending>& pending);

  CommitSteps& steps_;
  // The write-out flush was refused: each file is flushed whole from then
  // on.
  std::atomic<bool> refused_{false};
};

// A disk whose files are written through a GroupCommit over `steps`; the
// system's disk adds what else a Disk does.
class CommittingDisk : public Disk {
 public:
  explicit CommittingDisk(std::unique_ptr<CommitSteps> steps)
      : steps_(std::move(steps)), commit_(*steps_) {}

  bool WriteFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error) override;
  bool WriteOwnFile(const std::string& path, std::string_view contents,
                    std::string* error) override;
  Replaced ReplaceFileAtomically(const std::string& path,
                                 std::string_view contents,
                                 const FileStamp& replaces,
                                 std::string* error) override;
  GroupWritten WriteFilesAtomically(
      const std::vector<FileWrite>& files) override;
  std::string FlushNote() const override;
  bool FlushFolder(const std::string& folder, std::string* error) override;
  ExistingFile ReadExistingFile(const std::string& path, std::size_t max_bytes,
                                std::string* bytes, std::string* error,
                                FileStamp* stamp = nullptr) override;
  ExistingFile ReadOwnFile(const std::string& path, std::size_t max_bytes,
                           std::string* bytes, std::string* error) override;
  // The temporary files of killed runs (RemoveLeftoverTemporaryFiles).
  std::size_t RemoveLeftovers(const std::string& folder) override;

 protected:
  CommitSteps& steps() { return *steps_; }
  // ReadExistingFile; with `own`, ReadOwnFile.
  virtual ExistingFile Read(const std::string& path, std::size_t max_bytes,
                            std::string* bytes, std::string* error,
                            FileStamp* stamp, bool own) = 0;

 private:
  const std::unique_ptr<CommitSteps> steps_;
  GroupCommit commit_;
};

}  // namespace qv
