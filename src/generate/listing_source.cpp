#include "generate/listing_source.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// Replays the bytes read to tell a listing's format, then the rest.
class PrefixedSource : public ByteSource {
 public:
  PrefixedSource(std::string prefix, std::unique_ptr<ByteSource> rest)
      : prefix_(std::move(prefix)), rest_(std::move(rest)) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    if (at_ < prefix_.size()) {
      const std::size_t n = std::min(size, prefix_.size() - at_);
      std::memcpy(buffer, prefix_.data() + at_, n);
      at_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }
    return rest_->Read(buffer, size, error);
  }
  std::int64_t SizeHint() const override { return rest_->SizeHint(); }

 private:
  std::string prefix_;
  std::size_t at_ = 0;
  std::unique_ptr<ByteSource> rest_;
};

// A source read through another that does not own it.
class BorrowedSource : public ByteSource {
 public:
  explicit BorrowedSource(ByteSource& source) : source_(source) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    return source_.Read(buffer, size, error);
  }

 private:
  ByteSource& source_;
};

}  // namespace

bool LooksLikeXml(std::unique_ptr<ByteSource>& source, bool* xml,
                  std::string* error) {
  std::string seen;
  char buffer[4096];
  char first = 0;
  while (first == 0 && seen.size() < (1u << 20)) {
    const std::ptrdiff_t n = source->Read(buffer, sizeof buffer, error);
    if (n < 0) return false;
    if (n == 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t i = seen.size() - static_cast<std::size_t>(n);
         i < seen.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(seen[i]);
      // Skip blanks and a UTF-8 byte order mark.
      if (c <= 32 || c == 0xEF || c == 0xBB || c == 0xBF) continue;
      first = seen[i];
      break;
    }
  }
  source = std::make_unique<PrefixedSource>(std::move(seen), std::move(source));
  *xml = first == '<';
  return true;
}

std::unique_ptr<ByteSource> BorrowSource(ByteSource& source) {
  return std::make_unique<BorrowedSource>(source);
}

}  // namespace qv
