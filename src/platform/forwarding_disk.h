/*
 * Each call goes with its arguments unchanged to one owned disk, and that disk's result, error
 * text included, comes back as it is. A derived class overrides the calls it cares about and
 * reaches the wrapped disk through the base's version of them, since the pointer is private. Calls
 * the wrapped disk makes on itself don't pass through the wrapper.
 */
#pragma once
// A disk that hands every call to another: the base of a disk that watches
// or changes a few calls (a flush timed or held) and leaves the rest to the
// disk it wraps.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/disk.h"

namespace qv {

class ForwardingDisk : public Disk {
 public:
  // Takes the disk over. It must not be null: the methods dereference it without a check.
  explicit ForwardingDisk(std::unique_ptr<Disk> disk)
      : disk_(std::move(disk)) {}

  bool FileExists(const std::string& path) override {
    return disk_->FileExists(path);
  }
  bool FolderExists(const std::string& path) override {
    return disk_->FolderExists(path);
  }
  bool EntryExists(const std::string& path) override {
    return disk_->EntryExists(path);
  }
  bool CanRun(const std::string& path) override { return disk_->CanRun(path); }
  bool CanWriteIn(const std::string& folder) override {
    return disk_->CanWriteIn(folder);
  }
  std::string PathProblem(const std::string& path) override {
    return disk_->PathProblem(path);
  }
  bool RemoveFile(const std::string& path, std::string* error) override {
    return disk_->RemoveFile(path, error);
  }
  std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                             std::string* error) override {
    return disk_->OpenForReading(path, error);
  }
  // Default arguments follow the static type of the caller's expression, so the null default is
  // repeated here for calls made through a ForwardingDisk.
  ExistingFile ReadExistingFile(const std::string& path, std::size_t max_bytes,
                                std::string* bytes, std::string* error,
                                FileStamp* stamp = nullptr) override {
    return disk_->ReadExistingFile(path, max_bytes, bytes, error, stamp);
  }
  ExistingFile ReadOwnFile(const std::string& path, std::size_t max_bytes,
                           std::string* bytes, std::string* error) override {
    return disk_->ReadOwnFile(path, max_bytes, bytes, error);
  }
  bool WriteOwnFile(const std::string& path, std::string_view contents,
                    std::string* error) override {
    return disk_->WriteOwnFile(path, contents, error);
  }
  std::size_t RemoveLeftovers(const std::string& folder) override {
    return disk_->RemoveLeftovers(folder);
  }
  // No write method here is built on another, so a derived class that must see every write has to
  // override each of them, the group write included.
  bool WriteFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error) override {
    return disk_->WriteFileAtomically(path, contents, error);
  }
  Replaced ReplaceFileAtomically(const std::string& path,
                                 std::string_view contents,
                                 const FileStamp& replaces,
                                 std::string* error) override {
    return disk_->ReplaceFileAtomically(path, contents, replaces, error);
  }
  Replaced RemoveUnchangedFile(const std::string& path,
                               const FileStamp& removes,
                               std::string* error) override {
    return disk_->RemoveUnchangedFile(path, removes, error);
  }
  // The group is handed on in one call, because splitting it would lose what its files share: a
  // commit that puts data before names can cover six files with one group flush, where six single
  // writes would each be flushed whole.
  GroupWritten WriteFilesAtomically(
      const std::vector<FileWrite>& files) override {
    return disk_->WriteFilesAtomically(files);
  }
  bool StampOfFile(const std::string& path, FileStamp* stamp,
                   std::string* error) override {
    return disk_->StampOfFile(path, stamp, error);
  }
  bool MakeOwnFolder(const std::string& path, std::string* error) override {
    return disk_->MakeOwnFolder(path, error);
  }
  std::vector<std::pair<std::string, FileStamp>> FilesIn(
      const std::string& folder) override {
    return disk_->FilesIn(folder);
  }
  std::string FlushNote() const override { return disk_->FlushNote(); }
  // Sees only flushes asked for by folder. Those a disk does inside its own writes never arrive
  // here, so timing or holding this call leaves them out.
  bool FlushFolder(const std::string& folder, std::string* error) override {
    return disk_->FlushFolder(folder, error);
  }

 private:
  // As a base member it is destroyed after the derived class's own members, so their destructors
  // run while the wrapped disk still exists.
  std::unique_ptr<Disk> disk_;
};

}  // namespace qv
