/*
 * Reads bytes from a Win32 handle and wraps such a handle as a ByteSource that closes it when
 * destroyed. The source's reads all go through ReadFromFile, which answers with a byte count, 0 at
 * the end, or -1 with the error text set.
 */
#include <windows.h>

#include "platform/file_source.h"
#include "platform/wide_text_win32.h"

namespace qv {

std::ptrdiff_t ReadFromFile(NativeFile file, char* buffer, std::size_t size,
                            std::string* error) {
  // A DWORD has 32 bits, so casting a size of 4 GiB unchecked would give 0. Capped, that request
  // reads at most 1 GiB, so callers must accept fewer bytes than they asked for.
  const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  DWORD n = 0;
  if (ReadFile(reinterpret_cast<HANDLE>(file), buffer, want, &n, nullptr)) {
    return n;
  }
  const DWORD code = GetLastError();
  // A pipe whose writer has closed its end reports a broken pipe: that is the normal end of its
  // data, so it reads as 0, like a file's end.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  if (error) *error = Win32ErrorText(code);
  return -1;
}

namespace {

class HandleSource : public ByteSource {
 public:
  HandleSource(HANDLE handle, std::int64_t size)
      : handle_(handle), size_(size) {}
  ~HandleSource() override { CloseHandle(handle_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    return ReadFromFile(reinterpret_cast<NativeFile>(handle_), buffer, size,
                        error);
  }
  std::int64_t SizeHint() const override { return size_; }

 private:
  HANDLE handle_;
  std::int64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> MakeFileSource(NativeFile file, std::int64_t size) {
  return std::make_unique<HandleSource>(reinterpret_cast<HANDLE>(file), size);
}

}  // namespace qv
