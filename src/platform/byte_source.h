#pragma once
// A stream of bytes read front to back: an open file, a child's output, or a
// string in tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`. Returns the count read; 0 means
  // the end of the stream. On a read error returns -1 and sets `error`.
  virtual std::ptrdiff_t Read(char* buffer, std::size_t size,
                              std::string* error) = 0;
  // Total size in bytes when known in advance (a regular file), else -1.
  virtual std::int64_t SizeHint() const { return -1; }
};

// A ByteSource over a fixed text, for tests and for listings held in memory.
std::unique_ptr<ByteSource> MakeStringSource(std::string text);

}  // namespace qv
