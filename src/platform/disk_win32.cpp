// The disk on Windows, through the wide-character calls.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk.h"
#include "platform/file_flushes.h"
#include "platform/file_source.h"
#include "platform/held_end.h"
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

// True when `wide`, whose attributes are `attributes`, is a symbolic link or
// a junction itself. Other reparse points (a file kept in the cloud, say)
// are the files or folders they look like.
bool IsLink(const std::wstring& wide, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  const HANDLE handle = CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
      nullptr);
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
};

// Looks at `path` before it is replaced. A read-only file is kept; so is a
// folder in the way. A link is replaced, whatever it points to. Returns
// false and sets `error` when it may not be replaced.
bool CheckTarget(const std::string& path, Target* target, std::string* error) {
  if (!WidenPath(path, &target->wide, error)) return false;
  target->attributes = GetFileAttributesW(target->wide.c_str());
  const DWORD attributes = target->attributes;
  target->link =
      attributes != INVALID_FILE_ATTRIBUTES && IsLink(target->wide, attributes);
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
  return held.Run(
      [&] {
        return MoveFileExW(temp.c_str(), target.wide.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : GetLastError();
      },
      [&](unsigned long code) {
        return HeldForAMoment(code, target.wide) && HeldForAMoment(code, temp);
      });
}

// Removes a temporary file of ours, again while another program holds it
// for a moment.
void RemoveTemporary(const std::wstring& temp, HeldRetry& held) {
  held.Run([&] { return DeleteFileW(temp.c_str()) ? 0 : GetLastError(); },
           [&](unsigned long code) { return HeldForAMoment(code, temp); });
}

// A file's size and last write as its stamp holds them.
FileStamp SizeAndTime(DWORD size_high, DWORD size_low, const FILETIME& time) {
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(size_high) << 32) | size_low);
  // 100-nanosecond steps.
  stamp.modified_ns = static_cast<std::int64_t>(
                          (static_cast<std::uint64_t>(time.dwHighDateTime)
                           << 32) |
                          time.dwLowDateTime) *
                      100;
  return stamp;
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp = SizeAndTime(info.nFileSizeHigh, info.nFileSizeLow,
                                info.ftLastWriteTime);
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
             info.nFileIndexLow;
  return stamp;
}

// True while the entry `wide` is still the file `stamp` stamps. Opened for
// its attributes alone, which no other program's share mode refuses.
bool StillTheSame(const std::wstring& wide, const FileStamp& stamp) {
  const HANDLE handle = CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool same =
      GetFileInformationByHandle(handle, &info) && StampOf(info) == stamp;
  CloseHandle(handle);
  return same;
}

// A temporary file of a group, written and closed, waiting for its name.
struct Pending {
  std::wstring temp;  // empty until it was made
  std::string error;  // why it failed, when it did
  bool flush_failed = false;
  bool full = false;  // flushed whole, the disk's cache included
};

// Temporary files written side by side: the calls that wait on the disk
// (creating, writing, flushing and closing a file) overlap.
constexpr unsigned kGroupWriters = 4;

class Win32Disk : public Disk {
 public:
  Win32Disk(std::unique_ptr<FileFlushes> flushes,
            std::unique_ptr<HeldRetry::Waiter> waiter)
      : flushes_(std::move(flushes)), held_(std::move(waiter)) {}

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
    const HANDLE handle = CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    const HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (error) *error = Win32ErrorText(GetLastError());
      return nullptr;
    }
    std::int64_t size = -1;
    LARGE_INTEGER bytes;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &bytes)) {
      size = bytes.QuadPart;
    }
    return MakeHandleSource(handle, size);
  }

  ExistingFile ReadExistingFile(const std::string& path, std::size_t max_bytes,
                                std::string* bytes, std::string* error,
                                FileStamp* stamp = nullptr) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return ExistingFile::kUnreadable;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(error);
    if (IsLink(wide, attributes)) return ExistingFile::kLink;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return ExistingFile::kFolder;
    }
    // As WriteFileAtomically refuses it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return ExistingFile::kReadOnly;
    }
    // An entry that is no reparse point is opened as itself: a link that
    // took its name in between is not followed.
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD failure = held_.Run(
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
        (reparse || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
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

  bool WriteFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error) override {
    return Put(path, contents, nullptr, error) == Replaced::kPlaced;
  }

  Replaced ReplaceFileAtomically(const std::string& path,
                                 std::string_view contents,
                                 const FileStamp& replaces,
                                 std::string* error) override {
    return Put(path, contents, &replaces, error);
  }

  // Writes `contents` to a temporary file, flushed, and moves it over
  // `path`; with `replaces`, only while `path` is still that file.
  Replaced Put(const std::string& path, std::string_view contents,
               const FileStamp* replaces, std::string* error) {
    Target target;
    if (!CheckTarget(path, &target, error)) return Replaced::kFailed;
    // Held from the temporary file's creation until it is in place or
    // removed: no stop leaves it behind.
    HeldEnd held;
    std::string temp_path;
    std::string why;
    std::uint64_t counter = counter_.fetch_add(1);
    const HANDLE handle =
        CreateTemporaryHandle(FolderOf(path), counter, &temp_path, &why);
    if (handle == nullptr) {
      if (error) *error = why;
      return Replaced::kFailed;
    }
    std::wstring temp;
    WidenPath(temp_path, &temp, nullptr);
    // Each file's bytes reach the disk before its name does: a power cut
    // leaves the old file or the whole new one.
    DWORD failure = 0;
    if (!WriteAll(handle, contents)) {
      failure = GetLastError();
    } else {
      flushes_->FlushFull(handle, &failure);
    }
    if (!CloseHandle(handle) && failure == 0) failure = GetLastError();
    // The old file is still the one read, or an edit made since would be
    // lost: it is left as it is then.
    if (failure == 0 && replaces && !StillTheSame(target.wide, *replaces)) {
      RemoveTemporary(temp, held_);
      return Replaced::kChanged;
    }
    if (failure == 0) failure = PutInPlace(temp, target, held_);
    if (failure != 0) {
      RemoveTemporary(temp, held_);
      if (error) *error = Win32ErrorText(failure);
      return Replaced::kFailed;
    }
    return Replaced::kPlaced;
  }

  // A group is written as one: each temporary file written and its data
  // written out to the disk (on a few threads), then one full flush, which
  // makes the disk put every one of them out of its cache, then the renames
  // in order. Where the cheap flush is missing or refused, each file is
  // flushed whole instead (still side by side). A flush that fails keeps every file of the group from its
  // name.
  GroupWritten WriteFilesAtomically(
      const std::vector<FileWrite>& files) override {
    if (files.size() < 2) return Disk::WriteFilesAtomically(files);
    GroupWritten result;
    const auto fail = [&result](std::size_t at, std::string error) {
      result.failed = true;
      result.failed_index = at;
      result.error = std::move(error);
    };
    // The files up to `end` go on; a file that may not be replaced ends
    // the group at its place.
    std::vector<Target> targets(files.size());
    std::size_t end = 0;
    for (; end < files.size(); ++end) {
      std::string why;
      if (!CheckTarget(files[end].path, &targets[end], &why)) {
        fail(end, files[end].path + ": " + why);
        break;
      }
    }
    // Held from the first temporary file's creation until the last is in
    // place or removed: no stop leaves one behind.
    HeldEnd held;
    std::vector<Pending> pending(end);
    WriteSideBySide(files, pending);
    std::size_t written = 0;
    while (written < end && pending[written].error.empty()) ++written;
    if (written < end) {
      fail(written, files[written].path + ": " + pending[written].error);
      // Data that did not reach the disk may be any file's: none of the
      // group takes its name.
      if (pending[written].flush_failed) written = 0;
    }
    const bool written_out_only =
        std::any_of(pending.begin(), pending.begin() + written,
                    [](const Pending& file) { return !file.full; });
    if (written_out_only) {
      const std::string folder = FolderOf(files[0].path);
      std::string why;
      if (!FlushDiskCache(folder, &why)) {
        fail(0, folder + ": " + why);
        written = 0;
      }
    }
    for (; result.placed < written; ++result.placed) {
      const std::size_t at = result.placed;
      if (files[at].replaces &&
          !StillTheSame(targets[at].wide, *files[at].replaces)) {
        // Changed since it was read: left as it is, for the caller to read
        // again.
        RemoveTemporary(pending[at].temp, held_);
        pending[at].temp.clear();
        result.changed.push_back(at);
        continue;
      }
      if (const DWORD failure =
              PutInPlace(pending[at].temp, targets[at], held_)) {
        fail(at, files[at].path + ": " + Win32ErrorText(failure));
        break;
      }
    }
    for (std::size_t at = result.placed; at < pending.size(); ++at) {
      if (!pending[at].temp.empty()) RemoveTemporary(pending[at].temp, held_);
    }
    return result;
  }

  std::string FlushNote() const override {
    return refused_.load()
               ? "each file was flushed to disk on its own (neither this "
                 "system nor the ini folder's file system has a flush of a "
                 "file's data alone here)"
               : std::string();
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
  // Writes the temporary file of each of `pending` (the first files of
  // `files`) on a few threads. A file after one that failed may be left
  // unwritten.
  void WriteSideBySide(const std::vector<FileWrite>& files,
                       std::vector<Pending>& pending) {
    const std::size_t count = pending.size();
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> first_failed{count};
    const auto work = [&] {
      for (;;) {
        const std::size_t at = next.fetch_add(1);
        if (at >= count || at > first_failed.load()) return;
        WriteTemporary(FolderOf(files[at].path), files[at].contents,
                       pending[at]);
        if (pending[at].error.empty()) continue;
        std::size_t seen = first_failed.load();
        while (at < seen && !first_failed.compare_exchange_weak(seen, at)) {
        }
      }
    };
    std::vector<std::thread> helpers;
    const std::size_t threads = std::min<std::size_t>(kGroupWriters, count);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
  }

  // Writes `contents` to a new temporary file in `folder` and flushes it:
  // its data written out, or (where that is refused) whole.
  void WriteTemporary(const std::string& folder, std::string_view contents,
                      Pending& file) {
    std::string temp_path;
    std::uint64_t counter = counter_.fetch_add(1);
    const HANDLE handle =
        CreateTemporaryHandle(folder, counter, &temp_path, &file.error);
    if (handle == nullptr) return;
    WidenPath(temp_path, &file.temp, nullptr);
    DWORD failure = 0;
    if (!WriteAll(handle, contents)) {
      failure = GetLastError();
    } else if (!refused_.load()) {
      switch (flushes_->FlushWriteOut(handle, &failure)) {
        case FileFlushes::WriteOut::kDone:
          break;
        case FileFlushes::WriteOut::kRefused:
          refused_.store(true);
          break;
        case FileFlushes::WriteOut::kFailed:
          file.flush_failed = true;
          break;
      }
    }
    if (failure == 0 && refused_.load()) {
      file.full = flushes_->FlushFull(handle, &failure);
      file.flush_failed = !file.full;
    }
    if (!CloseHandle(handle) && failure == 0) failure = GetLastError();
    if (failure != 0) file.error = Win32ErrorText(failure);
  }

  // Makes the disk put what was written out to it out of its own cache: a
  // full flush of a new, empty file in `folder`.
  bool FlushDiskCache(const std::string& folder, std::string* error) {
    std::string temp_path;
    std::uint64_t counter = counter_.fetch_add(1);
    const HANDLE handle =
        CreateTemporaryHandle(folder, counter, &temp_path, error);
    if (handle == nullptr) return false;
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

  const std::unique_ptr<FileFlushes> flushes_;
  // What other programs hold for a moment is tried again, within one
  // budget for the disk.
  HeldRetry held_;
  std::atomic<std::uint64_t> counter_{0};
  // The cheap flush was refused: each file is flushed whole from then on.
  std::atomic<bool> refused_{false};
};

}  // namespace

std::unique_ptr<Disk> MakeWin32Disk(
    std::unique_ptr<FileFlushes> flushes,
    std::unique_ptr<HeldRetry::Waiter> waiter) {
  return std::make_unique<Win32Disk>(
      std::move(flushes), waiter ? std::move(waiter) : MakeSystemWaiter());
}

std::unique_ptr<Disk> MakeRealDisk() {
  return MakeWin32Disk(MakeSystemFlushes());
}

}  // namespace qv
