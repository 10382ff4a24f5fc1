#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/background_close_posix.h"
#include "platform/disk.h"
#include "platform/group_commit.h"
#include "platform/file_source.h"
#include "platform/open_files_posix.h"
#include "platform/paths.h"
#include "platform/read_within.h"
#include "platform/temp_file.h"

namespace qv {
namespace {

std::string ErrorText(int error);

// The process, or the system, has as many files open as it may.
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// What ReadExistingFile reports for a failed lstat or open; with
// `system_words`, its error as the system words it.
ExistingFile Missing(int error_number, std::string* error,
                     bool system_words = false) {
  if (error_number == ENOENT || error_number == ENOTDIR) {
    return ExistingFile::kNone;
  }
  if (error) {
    *error = system_words && !OutOfDescriptors(error_number)
                 ? std::strerror(error_number)
                 : ErrorText(error_number);
  }
  return ExistingFile::kUnreadable;
}

std::string ErrorText(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
      return kFileAccessDenied;
    case EMFILE:
    case ENFILE:
      // The process's (or the system's) limit, not the file's own fault.
      return TooManyOpenFilesText(error, OpenFilesLimit());
    default:
      return std::strerror(error);
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Gives the new file `fd` the owner, group and permission bits of `old`, as
// far as the system lets this process: an owner it may not hand the file to
// is kept, and then the group alone is tried. Failures are no error.
void TakeOverOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  // After the owner: a change of owner may clear mode bits.
  (void)!fchmod(fd, old.st_mode & 0777);
}

// A regular file that is kept as read-only: one without write permission
// for anyone, also for a user whom the system would let write it anyway,
// or one this process may not write.
bool IsReadOnly(const std::string& path, const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         access(path.c_str(), W_OK) != 0;
}

FileStamp StampOf(const struct stat& st) {
  constexpr std::int64_t kBillion = 1000000000;
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kBillion +
                      st.st_mtim.tv_nsec;
  stamp.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kBillion +
                     st.st_ctim.tv_nsec;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.id = static_cast<std::uint64_t>(st.st_ino);
  return stamp;
}

// The files are flushed once, all together, at the end: one flush of the
// whole file system (syncfs) costs far less than one per file, and puts the
// files' data and their names on disk together, so each file is renamed as
// soon as it is written. A file system remembers a write-back error until a
// flush reports it to a file descriptor that was open when the error
// happened, so each folder is opened before the first file goes into it and
// kept open until its flush.
class PosixSteps : public CommitSteps {
 public:
  ~PosixSteps() override {
    for (const auto& [folder, fd] : watched_) close(fd);
  }

  bool DataBeforeName() const override { return false; }

  std::unique_ptr<PendingFile> Prepare(const std::string& path,
                                       std::string* error) override;
  std::unique_ptr<PendingFile> PrepareOutput(const std::string& path) override;

  bool FlushFolder(const std::string& folder, std::string* error) override {
    int fd = -1;
    if (auto kept = watched_.find(folder); kept != watched_.end()) {
      fd = kept->second;
      watched_.erase(kept);
    } else {
      fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        if (error) *error = ErrorText(errno);
        return false;
      }
    }
    // The replaced files are freed first: what they free is flushed too.
    closer_.Drain();
    // The file system's flush writes the files' data and the folder's
    // entries; the folder's own fsync then reports an error of its own.
    int failure = 0;
    if (syncfs(fd) != 0 || fsync(fd) != 0) failure = errno;
    close(fd);
    if (failure != 0) {
      if (error) *error = ErrorText(failure);
      return false;
    }
    return true;
  }

  // Keeps `folder` open until its flush. Returns 0, or the error number of
  // an open that failed (the flush then opens the folder itself).
  int Watch(const std::string& folder) {
    if (watched_.count(folder) != 0) return 0;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    watched_.emplace(folder, fd);
    return 0;
  }

 private:
  friend class PosixPendingFile;

  std::uint64_t counter_ = 0;
  std::map<std::string, int> watched_;  // folder -> descriptor
  BackgroundClose closer_;
};

// A file on its way to its name. The file that is replaced hands on its
// permissions and, where the process may set them, its owner and group; a
// link is replaced by a file of the process's own. The replaced file is
// held open through the rename, so that it is freed on the closing thread,
// not in the rename.
class PosixPendingFile : public PendingFile {
 public:
  // `output`: a file of the tool's own (another program's output, a saved
  // listing), whose failures are worded as the system words them.
  PosixPendingFile(PosixSteps& steps, std::string path, int replaced,
                   bool output = false)
      : steps_(steps),
        path_(std::move(path)),
        replaced_(replaced),
        output_(output) {
    replaces_file_ =
        replaced_ >= 0 && fstat(replaced_, &old_) == 0 && S_ISREG(old_.st_mode);
  }

  ~PosixPendingFile() override {
    if (fd_ >= 0) close(fd_);
    if (replaced_ < 0) return;
    if (replaces_file_) {
      steps_.closer_.Close(replaced_);
    } else {
      close(replaced_);
    }
  }

  bool Create(std::string* error) override {
    SystemError failure;
    fd_ = static_cast<int>(CreateTemporaryFile(FolderOf(path_), steps_.counter_,
                                               &temp_, &failure));
    if (fd_ < 0) {
      if (error) *error = Words(failure.number);
      return false;
    }
    if (replaces_file_) TakeOverOwnerAndMode(fd_, old_);
    return true;
  }

  bool Write(std::string_view contents, std::string* error) override {
    if (WriteAll(fd_, contents)) return true;
    if (error) *error = Words(errno);
    return false;
  }

  bool Close(std::string* error) override {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) == 0) return true;
    if (error) *error = Words(errno ? errno : EIO);
    return false;
  }

  // What changes between this look and the rename is not seen.
  bool StillTheSame(const FileStamp& stamp) override {
    struct stat now;
    return lstat(path_.c_str(), &now) == 0 && StampOf(now) == stamp;
  }

  bool Rename(std::string* error) override {
    if (rename(temp_.c_str(), path_.c_str()) == 0) return true;
    if (error) *error = Words(errno);
    return false;
  }

  // An open file is still read through its descriptor.
  void Remove() override { unlink(temp_.c_str()); }

  NativeFile Handle() const override { return fd_; }

  std::int64_t Size() override {
    struct stat st;
    return fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  }

  std::unique_ptr<ByteSource> ReadBack() override {
    const std::int64_t size = Size();
    if (size < 0 || lseek(fd_, 0, SEEK_SET) != 0) return nullptr;
    const int fd = fd_;
    fd_ = -1;
    return MakeFileSource(fd, size);
  }

 private:
  // A file of the tool's own is told of in the system's words; the limit on
  // open files is named either way.
  std::string Words(int error) const {
    return output_ && !OutOfDescriptors(error) ? std::strerror(error)
                                               : ErrorText(error);
  }

  PosixSteps& steps_;
  const std::string path_;
  std::string temp_;
  int fd_ = -1;
  const int replaced_;
  const bool output_;
  bool replaces_file_ = false;
  struct stat old_ {};
};

std::unique_ptr<PendingFile> PosixSteps::Prepare(const std::string& path,
                                                 std::string* error) {
  // The entry itself, never what a link points to: a link is replaced.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    const char* refused = nullptr;
    if (S_ISDIR(st.st_mode)) {
      refused = kIsAFolder;
    } else if (!S_ISREG(st.st_mode)) {
      refused = kNotAFile;
    } else if (IsReadOnly(path, st)) {
      refused = kFileAccessDenied;
    }
    if (refused != nullptr) {
      if (error) *error = refused;
      return nullptr;
    }
  }
  if (const int failure = Watch(FolderOf(path)); OutOfDescriptors(failure)) {
    if (error) *error = ErrorText(failure);
    return nullptr;
  }
  const int replaced = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (replaced < 0 && OutOfDescriptors(errno)) {
    // Else its permissions would be lost without a word.
    if (error) *error = ErrorText(errno);
    return nullptr;
  }
  return std::make_unique<PosixPendingFile>(*this, path, replaced);
}

std::unique_ptr<PendingFile> PosixSteps::PrepareOutput(
    const std::string& path) {
  return std::make_unique<PosixPendingFile>(*this, path, -1, /*output=*/true);
}

class PosixDisk : public CommittingDisk {
 public:
  PosixDisk() : CommittingDisk(std::make_unique<PosixSteps>()) {}

  bool FileExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool FolderExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool EntryExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
  }

  bool CanRun(const std::string& path) override {
    return FileExists(path) && access(path.c_str(), X_OK) == 0;
  }

  bool CanWriteIn(const std::string& folder) override {
    return FolderExists(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
  }

  bool StampOfFile(const std::string& path, FileStamp* stamp,
                   std::string* error) override {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
      *error = ErrorText(path.empty() ? ENOENT : errno);
      return false;
    }
    *stamp = StampOf(st);
    return true;
  }

  bool MakeOwnFolder(const std::string& path, std::string* error) override {
    if (path.empty() || path[0] != '/') {
      *error = "not an absolute path";
      return false;
    }
    // Each missing folder on the way is made; only the last one need be
    // the user's own.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
      const std::string part = path.substr(0, at);
      if (mkdir(part.c_str(), at == std::string::npos ? 0700 : 0755) != 0 &&
          errno != EEXIST) {
        *error = ErrorText(errno);
        return false;
      }
      if (at == std::string::npos) break;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      *error = ErrorText(errno);
      return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
      *error = S_ISLNK(st.st_mode) ? "a link, not a folder" : "not a folder";
      return false;
    }
    if (st.st_uid != geteuid()) {
      *error = "the folder belongs to another user";
      return false;
    }
    return true;
  }

  std::vector<std::pair<std::string, FileStamp>> FilesIn(
      const std::string& folder) override {
    std::vector<std::pair<std::string, FileStamp>> files;
    const int fd =
        open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return files;
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      return files;
    }
    while (const dirent* entry = readdir(dir)) {
      struct stat st;
      if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        files.emplace_back(entry->d_name, StampOf(st));
      }
    }
    closedir(dir);
    return files;
  }

  bool RemoveFile(const std::string& path, std::string* error) override {
    if (unlink(path.c_str()) == 0) return true;
    if (error) *error = ErrorText(errno);
    return false;
  }

  // What changes between this look and the removal is not seen. The folder
  // is kept open until its flush, as for a file written into it.
  Replaced RemoveUnchangedFile(const std::string& path,
                               const FileStamp& removes,
                               std::string* error) override {
    if (const int failure =
            static_cast<PosixSteps&>(steps()).Watch(FolderOf(path));
        OutOfDescriptors(failure)) {
      if (error) *error = ErrorText(failure);
      return Replaced::kFailed;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return Replaced::kChanged;
      if (error) *error = ErrorText(errno);
      return Replaced::kFailed;
    }
    if (!S_ISREG(st.st_mode) || StampOf(st) != removes) {
      return Replaced::kChanged;
    }
    if (unlink(path.c_str()) == 0) return Replaced::kPlaced;
    if (errno == ENOENT) return Replaced::kChanged;
    if (error) *error = ErrorText(errno);
    return Replaced::kFailed;
  }

  std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                             std::string* error) override {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = ErrorText(errno);
      return nullptr;
    }
    struct stat st;
    int failure = 0;
    if (fstat(fd, &st) != 0) {
      failure = errno;
    } else if (S_ISDIR(st.st_mode)) {
      failure = EISDIR;
    }
    if (failure != 0) {
      close(fd);
      if (error) *error = ErrorText(failure);
      return nullptr;
    }
    const std::int64_t size = S_ISREG(st.st_mode) ? st.st_size : -1;
    return MakeFileSource(fd, size);
  }

 private:
  ExistingFile Read(const std::string& path, std::size_t max_bytes,
                    std::string* bytes, std::string* error, FileStamp* stamp,
                    bool own) override {
    // Only a regular file is opened; O_NOFOLLOW and O_NONBLOCK hold also
    // when something else has taken its name in between.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return Missing(errno, error, own);
    if (S_ISLNK(st.st_mode)) return ExistingFile::kLink;
    if (S_ISDIR(st.st_mode)) return ExistingFile::kFolder;
    if (!S_ISREG(st.st_mode)) return ExistingFile::kNotAFile;
    if (!own && IsReadOnly(path, st)) return ExistingFile::kReadOnly;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK |
                                          O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) return ExistingFile::kLink;
      return Missing(errno, error, own);
    }
    ExistingFile found = ExistingFile::kNotAFile;
    if (fstat(fd, &st) != 0) {
      found = Missing(errno, error, own);
    } else if (S_ISREG(st.st_mode)) {
      found = ReadWithin(
          static_cast<std::size_t>(st.st_size), max_bytes,
          [fd](char* buffer, std::size_t size, std::string* why) {
            return ReadFromFile(fd, buffer, size, why);
          },
          bytes, error);
      // The stamp of what was read: one that changed while it was read
      // differs from the file by the time it is replaced.
      if (found == ExistingFile::kFile && stamp) *stamp = StampOf(st);
    }
    close(fd);
    return found;
  }
};

}  // namespace

std::unique_ptr<Disk> MakeRealDisk() { return std::make_unique<PosixDisk>(); }

std::unique_ptr<CommitSteps> MakeSystemSteps() {
  return std::make_unique<PosixSteps>();
}

}  // namespace qv
