#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

LineReader::LineReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(kChunk) {}

bool LineReader::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  std::string error;
  const std::ptrdiff_t n =
      source_->Read(buffer_.data() + end_, buffer_.size() - end_, &error);
  if (n < 0) throw ReadError(error.empty() ? "Read error" : error);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(n);
  return true;
}

bool LineReader::AtEnd() {
  if (begin_ < end_) return false;
  begin_ = end_ = 0;
  return !Fill();
}

void LineReader::ReadLine(std::string& line) {
  line.clear();
  std::size_t scanned = begin_;
  for (;;) {
    const char* start = buffer_.data() + scanned;
    const void* lf = std::memchr(start, '\n', end_ - scanned);
    if (lf != nullptr) {
      const std::size_t at = static_cast<const char*>(lf) - buffer_.data();
      std::size_t stop = at;
      if (stop > begin_ && buffer_[stop - 1] == '\r') --stop;
      line.append(buffer_.data() + begin_, stop - begin_);
      consumed_ += static_cast<std::int64_t>(at + 1 - begin_);
      begin_ = at + 1;
      return;
    }
    // No line feed yet: hand what we have to the line so the buffer can be
    // reused, but keep a trailing CR back in case the LF comes next.
    std::size_t keep_from = end_;
    if (keep_from > begin_ && buffer_[keep_from - 1] == '\r') --keep_from;
    line.append(buffer_.data() + begin_, keep_from - begin_);
    consumed_ += static_cast<std::int64_t>(keep_from - begin_);
    begin_ = keep_from;
    scanned = end_;
    if (!Fill()) {
      // End of stream: a lone trailing CR belongs to the last line.
      line.append(buffer_.data() + begin_, end_ - begin_);
      consumed_ += static_cast<std::int64_t>(end_ - begin_);
      begin_ = end_ = 0;
      return;
    }
    scanned = begin_;  // at most the kept CR is left to look at again
  }
}

}  // namespace qv
