// The disk on Windows, through the wide-character calls.

#include <windows.h>

#include <string>

#include "platform/disk.h"
#include "platform/handle_read.h"
#include "platform/held_end.h"
#include "platform/paths.h"
#include "platform/read_within.h"
#include "platform/temp_handle.h"
#include "platform/win32_text.h"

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

class Win32Disk : public Disk {
 public:
  bool FileExists(const std::string& path) override {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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
                                std::string* bytes,
                                std::string* error) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return ExistingFile::kUnreadable;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(error);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsLink(wide, attributes)) {
      return ExistingFile::kNotAFile;
    }
    // An entry that is no reparse point is opened as itself: a link that
    // took its name in between is not followed.
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN |
            (reparse ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Missing(error);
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
    }
    CloseHandle(handle);
    return found;
  }

  bool WriteFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error) override {
    std::wstring wide;
    if (!WidenPath(path, &wide, error)) return false;
    // A read-only file is kept; so is a folder in the way. A link is
    // replaced, whatever it points to.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool link =
        attributes != INVALID_FILE_ATTRIBUTES && IsLink(wide, attributes);
    if (attributes != INVALID_FILE_ATTRIBUTES && !link &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      if (error) {
        *error = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                     ? kIsAFolder
                     : kFileAccessDenied;
      }
      return false;
    }
    // Held from the temporary file's creation until it is in place or
    // removed: no stop leaves it behind.
    HeldEnd held;
    std::string temp_path;
    std::string why;
    const HANDLE handle =
        CreateTemporaryHandle(FolderOf(path), counter_, &temp_path, &why);
    if (handle == nullptr) {
      if (error) *error = why;
      return false;
    }
    std::wstring temp;
    WidenPath(temp_path, &temp, nullptr);
    // Each file's bytes reach the disk before its name does: a power cut
    // leaves the old file or the whole new one.
    DWORD failure = 0;
    if (!WriteAll(handle, contents) || !FlushFileBuffers(handle)) {
      failure = GetLastError();
    }
    if (!CloseHandle(handle) && failure == 0) failure = GetLastError();
    // A move does not replace a link to a folder: the link goes first (the
    // link alone, never what it points to).
    if (failure == 0 && link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        !RemoveDirectoryW(wide.c_str())) {
      failure = GetLastError();
    }
    if (failure == 0 &&
        !MoveFileExW(temp.c_str(), wide.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      failure = GetLastError();
    }
    if (failure != 0) {
      DeleteFileW(temp.c_str());
      if (error) *error = Win32ErrorText(failure);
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
    if (!FlushFileBuffers(handle)) {
      failure = GetLastError();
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
  std::uint64_t counter_ = 0;
};

}  // namespace

std::unique_ptr<Disk> MakeRealDisk() { return std::make_unique<Win32Disk>(); }

}  // namespace qv
