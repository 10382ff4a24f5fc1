// The disk on Windows, through the wide-character calls.

#include "platform/disk_win32.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/file_flushes_win32.h"
#include "platform/file_source.h"
#include "platform/group_commit.h"
#include "platform/held_file_win32.h"
#include "platform/held_retry.h"
#include "platform/paths.h"
#include "platform/read_within.h"
#include "platform/temp_file.h"
#include "platform/wide_text_win32.h"

namespace qv {
namespace {

DWORD AttributesOf(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !WidenPath(path, &wide, nullptr)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(wide.c_str());
}

// Opens `wide`, a file or a folder, for its attributes alone, which no other
// program's share mode refuses: a link itself, or with `follow_link` the
// file it leads to.
HANDLE OpenForAttributes(const std::wstring& wide, bool follow_link) {
  return CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS |
                         (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                     nullptr);
}

// True when `wide`, whose attributes are `attributes`, is a symbolic link or
// a junction itself. Other reparse points (a file kept in the cloud, say)
// are the files or folders they look like.
bool IsLink(const std::wstring& wide, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  const HANDLE handle = OpenForAttributes(wide, /*follow_link=*/false);
  if (handle == INVALID_HANDLE_VALUE) return true;
  FILE_ATTRIBUTE_TAG_INFO tag;
  const bool known = GetFileInformationByHandleEx(handle, FileAttributeTagInfo,
                                                  &tag, sizeof tag);
  CloseHandle(handle);
  // Whatever cannot be told apart counts as a link: it is not read.
  return !known || tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
         tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

// What ReadExistingFile reports for a name it could not look at or open.
ExistingFile Missing(std::string* error) {
  const DWORD failure = GetLastError();
  if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) {
    return ExistingFile::kNone;
  }
  if (error) *error = Win32ErrorText(failure);
  return ExistingFile::kUnreadable;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(
        bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    DWORD n = 0;
    if (!WriteFile(handle, bytes.data(), want, &n, nullptr)) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

// What goes by a file's name before the file is written.
struct Target {
  std::wstring wide;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  bool link = false;
  // A file of the tool's own: a read-only attribute does not keep it.
  bool own = false;
};

// Looks at what goes by `target.wide` now.
void LookAt(Target& target) {
  target.attributes = GetFileAttributesW(target.wide.c_str());
  target.link = target.attributes != INVALID_FILE_ATTRIBUTES &&
                IsLink(target.wide, target.attributes);
}

// Looks at `path` before it is replaced. A read-only file is kept; so is a
// folder in the way. A link is replaced, whatever it points to. Returns
// false and sets `error` when it may not be replaced.
bool CheckTarget(const std::string& path, Target* target, std::string* error) {
  if (!WidenPath(path, &target->wide, error)) return false;
  LookAt(*target);
  const DWORD attributes = target->attributes;
  if (attributes != INVALID_FILE_ATTRIBUTES && !target->link &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    if (error) {
      *error = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kIsAFolder
                                                            : kFileAccessDenied;
    }
    return false;
  }
  return true;
}

// Moves the written temporary file `temp` over `target`, again while
// another program holds either for a moment. Returns 0, or the error code.
DWORD PutInPlace(const std::wstring& temp, const Target& target,
                 HeldRetry& held) {
  // A move does not replace a link to a folder: the link goes first (the
  // link alone, never what it points to).
  if (target.link && (target.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      !RemoveDirectoryW(target.wide.c_str())) {
    return GetLastError();
  }
  // A file of the tool's own that was made read-only loses the attribute
  // that would keep it, and gets it back if it stays.
  const bool cleared =
      target.own && !target.link &&
      target.attributes != INVALID_FILE_ATTRIBUTES &&
      (target.attributes &
       (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
          FILE_ATTRIBUTE_READONLY &&
      SetFileAttributesW(target.wide.c_str(),
                         (target.attributes & ~FILE_ATTRIBUTE_READONLY)
                             ? (target.attributes & ~FILE_ATTRIBUTE_READONLY)
                             : FILE_ATTRIBUTE_NORMAL);
  const DWORD failure = held.Run(
      [&] {
        return MoveFileExW(temp.c_str(), target.wide.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : GetLastError();
      },
      [&](unsigned long code) {
        return HeldForAMoment(code, target.wide) && HeldForAMoment(code, temp);
      });
  if (failure != 0 && cleared) {
    SetFileAttributesW(target.wide.c_str(), target.attributes);
  }
  return failure;
}

// Removes a temporary file of ours, again while another program holds it
// for a moment.
void RemoveTemporary(const std::wstring& temp, HeldRetry& held) {
  held.Run([&] { return DeleteFileW(temp.c_str()) ? 0 : GetLastError(); },
           [&](unsigned long code) { return HeldForAMoment(code, temp); });
}

// Opens the file another program wrote to be read and deleted as it is
// closed.
// A child's copy of the handle is closed by the system as the child ends,
// which may come a moment after the child is seen to have ended: a handle
// open for us alone, once the child has let go, lets the name go the moment
// we close it. A file still held after the grace is opened beside its
// holder, and goes when the holder lets go.
constexpr auto kHolderGrace = std::chrono::seconds(2);

HANDLE OpenToReadAndDelete(const std::wstring& path) {
  const auto until = std::chrono::steady_clock::now() + kHolderGrace;
  for (;;) {
    const HANDLE alone =
        CreateFileW(path.c_str(), GENERIC_READ | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (alone != INVALID_HANDLE_VALUE ||
        GetLastError() != ERROR_SHARING_VIOLATION ||
        std::chrono::steady_clock::now() >= until) {
      if (alone != INVALID_HANDLE_VALUE) return alone;
      break;
    }
    Sleep(10);
  }
  return CreateFileW(path.c_str(), GENERIC_READ | DELETE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE,
                     nullptr);
}

// A file's size and last write as its stamp holds them.
FileStamp SizeAndTime(DWORD size_high, DWORD size_low, const FILETIME& time) {
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(size_high) << 32) | size_low);
  // 100-nanosecond steps.
  stamp.modified_ns =
      static_cast<std::int64_t>(
          (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
          time.dwLowDateTime) *
      100;
  return stamp;
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp =
      SizeAndTime(info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
             info.nFileIndexLow;
  return stamp;
}

// True while the entry `wide` is still the file `stamp` stamps. Opened for
// its attributes alone, which no other program's share mode refuses.
bool StillTheSame(const std::wstring& wide, const FileStamp& stamp) {
  const HANDLE handle = OpenForAttributes(wide, /*follow_link=*/false);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool same =
      GetFileInformationByHandle(handle, &info) && StampOf(info) == stamp;
  CloseHandle(handle);
  return same;
}

// The system's side of a commit: each file's data is flushed before its
// move, which may reach the disk first.
class Win32Steps : public CommitSteps {
 public:
  Win32Steps(std::unique_ptr<FileFlushes> flushes,
             std::unique_ptr<HeldRetry::Waiter> waiter)
      : flushes_(std::move(flushes)), held_(std::move(waiter)) {}

  // What other programs hold for a moment is tried again, within one
  // budget for the disk.
  HeldRetry& held() { return held_; }

  bool DataBeforeName() const override { return true; }

  std::unique_ptr<PendingFile> Prepare(const std::string& path,
                                       std::string* error) override;
  std::unique_ptr<PendingFile> PrepareOutput(const std::string& path) override;

  // Makes the disk put what was written out to it out of its own cache: a
  // full flush of a new, empty file in `folder`.
  bool FlushWrittenOut(const std::string& folder, std::string* error) override {
    std::string temp_path;
    std::uint64_t counter = counter_.fetch_add(1);
    SystemError failure_to_create;
    const NativeFile file =
        CreateTemporaryFile(folder, counter, &temp_path, &failure_to_create);
    if (file == kNoFile) {
      if (error) *error = failure_to_create.text;
      return false;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    DWORD failure = 0;
    flushes_->FlushFull(handle, &failure);
    CloseHandle(handle);
    std::wstring temp;
    WidenPath(temp_path, &temp, nullptr);
    RemoveTemporary(temp, held_);
    if (failure != 0) {
      *error = "the files written could not be flushed to disk: " +
               Win32ErrorText(failure);
      return false;
    }
    return true;
  }

  // Each file and its move were written through as they were made; what is
  // left is the folder's own entries.
  bool FlushFolder(const std::string& folder, std::string* error) override {
    std::wstring wide;
    if (!WidenPath(folder, &wide, error)) return false;
    HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // A folder this user may not open for writing: its files were still
      // written through.
      handle = CreateFileW(
          wide.c_str(), GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        if (error) *error = Win32ErrorText(GetLastError());
        return false;
      }
      CloseHandle(handle);
      return true;
    }
    DWORD failure = 0;
    if (!flushes_->FlushFull(handle, &failure)) {
      // File systems that do not flush a folder on its own have nothing
      // left to flush.
      if (failure == ERROR_INVALID_FUNCTION || failure == ERROR_ACCESS_DENIED ||
          failure == ERROR_NOT_SUPPORTED) {
        failure = 0;
      }
    }
    CloseHandle(handle);
    if (failure != 0) {
      if (error) *error = Win32ErrorText(failure);
      return false;
    }
    return true;
  }

 private:
  friend class Win32PendingFile;

  const std::unique_ptr<FileFlushes> flushes_;
  HeldRetry held_;
  std::atomic<std::uint64_t> counter_{0};
};

// A file on its way to its name: its temporary file is moved over it.
class Win32PendingFile : public PendingFile {
 public:
  Win32PendingFile(Win32Steps& steps, std::string path, Target target)
      : steps_(steps), path_(std::move(path)), target_(std::move(target)) {}

  ~Win32PendingFile() override {
    if (handle_ != nullptr) CloseHandle(handle_);
  }

  bool Create(std::string* error) override {
    std::string temp_path;
    std::uint64_t counter = steps_.counter_.fetch_add(1);
    SystemError failure;
    const NativeFile file =
        CreateTemporaryFile(FolderOf(path_), counter, &temp_path, &failure);
    if (file == kNoFile) {
      if (error) *error = failure.text;
      return false;
    }
    handle_ = reinterpret_cast<HANDLE>(file);
    WidenPath(temp_path, &temp_, nullptr);
    return true;
  }

  bool Write(std::string_view contents, std::string* error) override {
    if (WriteAll(handle_, contents)) return true;
    if (error) *error = Win32ErrorText(GetLastError());
    return false;
  }

  Flushed Flush(FileFlush how, std::string* error) override {
    DWORD failure = 0;
    if (how == FileFlush::kWriteOut) {
      const Flushed done = steps_.flushes_->FlushWriteOut(handle_, &failure);
      if (done != Flushed::kFailed) return done;
    } else if (steps_.flushes_->FlushFull(handle_, &failure)) {
      return Flushed::kDone;
    }
    if (error) *error = Win32ErrorText(failure);
    return Flushed::kFailed;
  }

  bool Close(std::string* error) override {
    const HANDLE handle = handle_;
    handle_ = nullptr;
    if (CloseHandle(handle)) return true;
    if (error) *error = Win32ErrorText(GetLastError());
    return false;
  }

  bool StillTheSame(const FileStamp& stamp) override {
    return qv::StillTheSame(target_.wide, stamp);
  }

  bool Rename(std::string* error) override {
    // A file of the tool's own replaces what goes by its name now.
    Target target = target_;
    if (target.own && !target.wide.empty()) LookAt(target);
    // A name the system cannot be handed (PrepareOutput) takes no file.
    const DWORD failure = target.wide.empty()
                              ? ERROR_INVALID_NAME
                              : PutInPlace(temp_, target, steps_.held_);
    if (failure == 0) return true;
    if (error) *error = Win32ErrorText(failure);
    return false;
  }

  // A file still open, that another program wrote, is opened again to be
  // read, and goes as it is closed.
  void Remove() override {
    if (handle_ == nullptr) {
      RemoveTemporary(temp_, steps_.held_);
      return;
    }
    CloseHandle(handle_);
    handle_ = OpenToReadAndDelete(temp_);
    if (handle_ != INVALID_HANDLE_VALUE) return;
    handle_ = nullptr;
    RemoveTemporary(temp_, steps_.held_);
  }

  NativeFile Handle() const override {
    return reinterpret_cast<NativeFile>(handle_);
  }

  std::int64_t Size() override {
    LARGE_INTEGER size{};
    return handle_ != nullptr && GetFileSizeEx(handle_, &size)
               ? static_cast<std::int64_t>(size.QuadPart)
               : -1;
  }

  std::unique_ptr<ByteSource> ReadBack() override {
    LARGE_INTEGER start{};
    LARGE_INTEGER size{};
    if (handle_ == nullptr ||
        !SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) ||
        !GetFileSizeEx(handle_, &size)) {
      return nullptr;
    }
    const HANDLE handle = handle_;
    handle_ = nullptr;
    return MakeFileSource(reinterpret_cast<NativeFile>(handle), size.QuadPart);
  }

 private:
  Win32Steps& steps_;
  const std::string path_;
  const Target target_;
  std::wstring temp_;
  HANDLE handle_ = nullptr;
};

std::unique_ptr<PendingFile> Win32Steps::Prepare(const std::string& path,
                                                 std::string* error) {
  Target target;
  if (!CheckTarget(path, &target, error)) return nullptr;
  return std::make_unique<Win32PendingFile>(*this, path, std::move(target));
}

std::unique_ptr<PendingFile> Win32Steps::PrepareOutput(
    const std::string& path) {
  Target target;
  target.own = true;
  if (!WidenPath(path, &target.wide, nullptr)) target.wide.clear();
  return std::make_unique<Win32PendingFile>(*this, path, std::move(target));
}

class Win32Disk : public CommittingDisk {
 public:
  explicit Win32Disk(std::unique_ptr<Win32Steps> steps)
      : CommittingDisk(std::move(steps)) {}

  bool FileExists(const std::string& path) override {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool StampOfFile(const std::string& path, FileStamp* stamp,
                   std::string* error) override {
    std::wstring wide;
    if (path.empty() || !WidenPath(path, &wide, error)) {
      if (path.empty()) *error = Win32ErrorText(ERROR_FILE_NOT_FOUND);
      return false;
    }
    // Opened for its attributes alone, which no share mode refuses; a link
    // is followed to the file it leads to.
    const HANDLE handle = OpenForAttributes(wide, /*follow_link=*/true);
    if (handle == INVALID_HANDLE_VALUE) {
      *error = Win32ErrorText(GetLastError());
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    if (!known) *error = Win32ErrorText(GetLastError());
    CloseHandle(handle);
    if (known) *stamp = StampOf(info);
    return known;
  }

  // The folder is the user's own by where it lies (the user's local
  // application data); its owner is not looked at.
  bool MakeOwnFolder(const std::string& path, std::string* error) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return false;
    // Each missing folder on the way is made, from the first one that is.
    std::vector<std::wstring> missing;
    for (std::wstring at = wide; !at.empty();) {
      const DWORD attributes = GetFileAttributesW(at.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) break;
      missing.push_back(at);
      const std::size_t cut = at.find_last_of(L"\\/");
      if (cut == std::wstring::npos || cut == 0) break;
      at.resize(cut);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (!CreateDirectoryW(it->c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = Win32ErrorText(GetLastError());
        return false;
      }
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      *error = Win32ErrorText(GetLastError());
      return false;
    }
    if (IsLink(wide, attributes)) {
      *error = "a link, not a folder";
      return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *error = "not a folder";
      return false;
    }
    return true;
  }

  std::vector<std::pair<std::string, FileStamp>> FilesIn(
      const std::string& folder) override {
    std::vector<std::pair<std::string, FileStamp>> files;
    std::wstring wide;
    if (!WidenPath(JoinPath(folder, "*"), &wide, nullptr)) return files;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(wide.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
      if ((found.dwFileAttributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        continue;
      }
      files.emplace_back(Narrow(found.cFileName),
                         SizeAndTime(found.nFileSizeHigh, found.nFileSizeLow,
                                     found.ftLastWriteTime));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
  }

  bool FolderExists(const std::string& path) override {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  std::string PathProblem(const std::string& path) override {
    std::wstring wide;
    std::string error;
    return WidenPath(path, &wide, &error) ? std::string() : error;
  }

  bool RemoveFile(const std::string& path, std::string* error) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return false;
    if (DeleteFileW(wide.c_str())) return true;
    if (error) *error = Win32ErrorText(GetLastError());
    return false;
  }

  // The file is opened as itself (never through a link), looked at through
  // that handle, and marked to go as the handle closes: what is removed is
  // the file that was looked at. Another program that holds it for a
  // moment is waited for.
  Replaced RemoveUnchangedFile(const std::string& path,
                               const FileStamp& removes,
                               std::string* error) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return Replaced::kFailed;
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD failure = held().Run(
        [&] {
          handle = CreateFileW(
              wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
              OPEN_EXISTING,
              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
              nullptr);
          return handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        },
        [&](unsigned long code) { return HeldForAMoment(code, wide); });
    if (handle == INVALID_HANDLE_VALUE) {
      if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) {
        return Replaced::kChanged;
      }
      if (error) *error = Win32ErrorText(failure);
      return Replaced::kFailed;
    }
    // A link or a folder that took the name is another entry than the
    // file read: its identity differs.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        StampOf(info) != removes) {
      CloseHandle(handle);
      return Replaced::kChanged;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    failure = SetFileInformationByHandle(handle, FileDispositionInfo,
                                         &disposition, sizeof disposition)
                  ? 0
                  : GetLastError();
    CloseHandle(handle);
    if (failure == 0) return Replaced::kPlaced;
    if (error) *error = Win32ErrorText(failure);
    return Replaced::kFailed;
  }

  std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                             std::string* error) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return nullptr;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (error) *error = kIsAFolder;
      return nullptr;
    }
    // Others may go on writing or replacing the file while it is read.
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (error) *error = Win32ErrorText(GetLastError());
      return nullptr;
    }
    std::int64_t size = -1;
    LARGE_INTEGER bytes;
    if (GetFileType(handle) == FILE_TYPE_DISK &&
        GetFileSizeEx(handle, &bytes)) {
      size = bytes.QuadPart;
    }
    return MakeFileSource(reinterpret_cast<NativeFile>(handle), size);
  }

 private:
  HeldRetry& held() { return static_cast<Win32Steps&>(steps()).held(); }

  ExistingFile Read(const std::string& path, std::size_t max_bytes,
                    std::string* bytes, std::string* error, FileStamp* stamp,
                    bool own) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return ExistingFile::kUnreadable;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(error);
    if (IsLink(wide, attributes)) return ExistingFile::kLink;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return ExistingFile::kFolder;
    }
    // As WriteFileAtomically refuses it.
    if (!own && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return ExistingFile::kReadOnly;
    }
    // An entry that is no reparse point is opened as itself: a link that
    // took its name in between is not followed.
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD failure = held().Run(
        [&] {
          handle = CreateFileW(
              wide.c_str(), GENERIC_READ,
              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
              OPEN_EXISTING,
              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN |
                  (reparse ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
              nullptr);
          return handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        },
        [&](unsigned long code) { return HeldForAMoment(code, wide); });
    if (handle == INVALID_HANDLE_VALUE) {
      SetLastError(failure);
      return Missing(error);
    }
    ExistingFile found = ExistingFile::kNotAFile;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (reparse ||
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
      found = info.nFileSizeHigh != 0
                  ? ExistingFile::kTooLarge
                  : ReadWithin(
                        info.nFileSizeLow, max_bytes,
                        [handle](char* buffer, std::size_t size,
                                 std::string* why) -> std::ptrdiff_t {
                          DWORD n = 0;
                          const DWORD want = static_cast<DWORD>(
                              size < (1u << 30) ? size : (1u << 30));
                          if (!ReadFile(handle, buffer, want, &n, nullptr)) {
                            *why = Win32ErrorText(GetLastError());
                            return -1;
                          }
                          return static_cast<std::ptrdiff_t>(n);
                        },
                        bytes, error);
      // The stamp of what was read: a file that changed while it was read
      // differs from it by the time it is replaced.
      if (found == ExistingFile::kFile && stamp) *stamp = StampOf(info);
    }
    CloseHandle(handle);
    return found;
  }
};

}  // namespace

std::unique_ptr<Disk> MakeWin32Disk(std::unique_ptr<FileFlushes> flushes,
                                    std::unique_ptr<HeldRetry::Waiter> waiter) {
  return std::make_unique<Win32Disk>(std::make_unique<Win32Steps>(
      std::move(flushes), waiter ? std::move(waiter) : MakeSystemWaiter()));
}

std::unique_ptr<Disk> MakeRealDisk() {
  return MakeWin32Disk(MakeSystemFlushes());
}

std::unique_ptr<CommitSteps> MakeSystemSteps() {
  return std::make_unique<Win32Steps>(MakeSystemFlushes(), MakeSystemWaiter());
}

}  // namespace qv
