// The disk on Windows, through the wide-character calls.

#include <windows.h>

#include <string>

#include "platform/disk.h"
#include "platform/handle_read.h"
#include "platform/paths.h"
#include "platform/win32_text.h"

namespace qv {
namespace {

constexpr char kIsAFolder[] = "Is a directory";

DWORD AttributesOf(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !Widen(path, &wide)) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(wide.c_str());
}

class HandleSource : public ByteSource {
 public:
  HandleSource(HANDLE handle, std::int64_t size) : handle_(handle), size_(size) {}
  ~HandleSource() override { CloseHandle(handle_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    return ReadFromHandle(handle_, buffer, size, error);
  }
  std::int64_t SizeHint() const override { return size_; }

 private:
  HANDLE handle_;
  std::int64_t size_;
};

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

  bool RemoveFile(const std::string& path, std::string* error) override {
    std::wstring wide;
    if (!Widen(path, &wide)) {
      if (error) *error = kInvalidPathText;
      return false;
    }
    if (DeleteFileW(wide.c_str())) return true;
    if (error) *error = Win32ErrorText(GetLastError());
    return false;
  }

  std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                             std::string* error) override {
    std::wstring wide;
    if (!Widen(path, &wide)) {
      if (error) *error = kInvalidPathText;
      return nullptr;
    }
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
    return std::make_unique<HandleSource>(handle, size);
  }

  bool WriteFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error) override {
    std::wstring wide;
    if (!Widen(path, &wide)) {
      if (error) *error = kInvalidPathText;
      return false;
    }
    // A read-only file is kept; so is a folder in the way.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      if (error) *error = kFileAccessDenied;
      return false;
    }
    const std::string folder = FolderOf(path);
    std::wstring temp;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
      Widen(JoinPath(folder, ".qv-" + std::to_string(GetCurrentProcessId()) +
                                 "-" + std::to_string(counter_++) + ".tmp"),
            &temp);
      handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS || attempt > 100) {
          if (error) *error = Win32ErrorText(code);
          return false;
        }
      }
    }
    DWORD failure = 0;
    if (!WriteAll(handle, contents)) failure = GetLastError();
    if (!CloseHandle(handle) && failure == 0) failure = GetLastError();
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

 private:
  std::uint64_t counter_ = 0;
};

}  // namespace

std::unique_ptr<Disk> MakeRealDisk() { return std::make_unique<Win32Disk>(); }

}  // namespace qv
