#include <windows.h>
#include <winternl.h>

#include "platform/file_flushes_win32.h"

namespace qv {
namespace {

// Flushes a file's data alone (not its metadata nor the disk's cache).
constexpr ULONG kFlushFileDataOnly = 0x1;

using FlushBuffersFileEx = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG,
                                            PIO_STATUS_BLOCK);
using StatusToError = ULONG(NTAPI*)(NTSTATUS);

// What a file system says when it has no flush of data alone.
bool IsRefusal(NTSTATUS status) {
  switch (static_cast<unsigned long>(status)) {
    case 0xC0000002:  // not implemented
    case 0xC000000D:  // invalid parameter (ReFS: only the full flush)
    case 0xC0000010:  // invalid device request
    case 0xC00000BB:  // not supported
      return true;
    default:
      return false;
  }
}

class SystemFlushes : public FileFlushes {
 public:
  SystemFlushes() {
    if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      flush_ = reinterpret_cast<FlushBuffersFileEx>(reinterpret_cast<void*>(
          GetProcAddress(ntdll, "NtFlushBuffersFileEx")));
      to_error_ = reinterpret_cast<StatusToError>(reinterpret_cast<void*>(
          GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    }
  }

  Flushed FlushWriteOut(void* handle, unsigned long* failure) override {
    if (flush_ == nullptr) return Flushed::kRefused;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = flush_(static_cast<HANDLE>(handle),
                                   kFlushFileDataOnly, nullptr, 0, &io);
    if (status >= 0) return Flushed::kDone;
    if (IsRefusal(status)) return Flushed::kRefused;
    *failure = to_error_ != nullptr ? to_error_(status) : ERROR_WRITE_FAULT;
    return Flushed::kFailed;
  }

  bool FlushFull(void* handle, unsigned long* failure) override {
    if (FlushFileBuffers(static_cast<HANDLE>(handle))) return true;
    *failure = GetLastError();
    return false;
  }

 private:
  FlushBuffersFileEx flush_ = nullptr;
  StatusToError to_error_ = nullptr;
};

}  // namespace

std::unique_ptr<FileFlushes> MakeSystemFlushes() {
  return std::make_unique<SystemFlushes>();
}

}  // namespace qv
