#include "platform/child_pipes_win32.h"

#include <string_view>

#include "platform/wide_text_win32.h"

namespace qv {

HANDLE OpenNul(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

bool MakeChildPipe(const void* owner, std::uint64_t& counter, HANDLE* ours,
                   HANDLE* childs, std::string* error) {
  for (int attempt = 0;; ++attempt) {
    const std::wstring name =
        L"\\\\.\\pipe\\qv-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
        std::to_wstring(reinterpret_cast<std::uintptr_t>(owner)) + L"-" +
        std::to_wstring(counter++);
    const HANDLE read_end =
        CreateNamedPipeW(name.c_str(),
                         PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                             FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                             PIPE_REJECT_REMOTE_CLIENTS,
                         1, 0, 64 * 1024, 0, nullptr);
    if (read_end == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_ACCESS_DENIED && attempt < 100) continue;  // taken
      *error = Win32ErrorText(code);
      return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE write_end =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (write_end == INVALID_HANDLE_VALUE) {
      *error = Win32ErrorText(GetLastError());
      CloseHandle(read_end);
      return false;
    }
    *ours = read_end;
    *childs = write_end;
    return true;
  }
}

std::ptrdiff_t PipeEnd::Start(char* buffer, std::size_t size,
                              std::string* error) {
  if (pipe_ == nullptr) return 0;
  const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  if (ReadFile(pipe_, buffer, want, nullptr, &overlapped_)) {
    pending_ = true;
    return Finish(error);
  }
  const DWORD code = GetLastError();
  if (code == ERROR_IO_PENDING) {
    pending_ = true;
    return -2;
  }
  return Failed(code, error);
}

std::ptrdiff_t PipeEnd::Finish(std::string* error) {
  DWORD n = 0;
  pending_ = false;
  if (GetOverlappedResult(pipe_, &overlapped_, &n, FALSE)) return n;
  return Failed(GetLastError(), error);
}

void PipeEnd::Cancel() {
  if (!pending_) return;
  CancelIoEx(pipe_, &overlapped_);
  DWORD n = 0;
  GetOverlappedResult(pipe_, &overlapped_, &n, TRUE);
  pending_ = false;
}

void PipeEnd::Close() {
  Cancel();
  if (pipe_ != nullptr) CloseHandle(pipe_);
  pipe_ = nullptr;
}

std::ptrdiff_t PipeEnd::Failed(DWORD code, std::string* error) {
  // The writer has gone: the end of the stream.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ||
      code == ERROR_PIPE_NOT_CONNECTED) {
    Close();
    return 0;
  }
  if (error) *error = Win32ErrorText(code);
  Close();
  return -1;
}

void ErrorCapture::Drain() {
  for (;;) {
    std::ptrdiff_t n = 0;
    if (pipe_.pending()) {
      if (WaitForSingleObject(pipe_.event(), 0) != WAIT_OBJECT_0) return;
      n = pipe_.Finish(nullptr);
    } else {
      if (!pipe_.open()) return;
      n = pipe_.Start(buffer_, sizeof buffer_, nullptr);
      if (n == -2) return;
    }
    if (n > 0) {
      tail_.Append(std::string_view(buffer_, static_cast<std::size_t>(n)));
    }
  }
}

void ErrorCapture::DrainAfterEnd() {
  constexpr DWORD kMomentMs = 200;
  const ULONGLONG until = GetTickCount64() + kMomentMs;
  for (;;) {
    Drain();
    const ULONGLONG now = GetTickCount64();
    if (!pipe_.pending() || now >= until) return;
    WaitForSingleObject(pipe_.event(), static_cast<DWORD>(until - now));
  }
}

}  // namespace qv
