#pragma once
// Reads 8-bit text line by line. A line ends at a line feed, with or without a
// carriage return before it; the line break is not part of the line. NUL
// bytes are ordinary characters. Memory is bounded by the longest line.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace qv {

// Raised when the underlying stream reports a read error.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LineReader {
 public:
  explicit LineReader(std::unique_ptr<ByteSource> source);

  // True when no byte is left to read. May read ahead; raises ReadError.
  bool AtEnd();
  // Reads the next line into `line`. At the end of the stream gives an empty
  // line. Raises ReadError.
  void ReadLine(std::string& line);

  // Bytes consumed so far, and the stream's size when known (else -1).
  std::int64_t Position() const { return consumed_; }
  std::int64_t SizeHint() const { return source_->SizeHint(); }

 private:
  bool Fill();

  std::unique_ptr<ByteSource> source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  std::int64_t consumed_ = 0;
};

}  // namespace qv
