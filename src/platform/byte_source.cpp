#include "platform/byte_source.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size, std::string*) override {
    const std::size_t n = std::min(size, text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  std::int64_t SizeHint() const override {
    return static_cast<std::int64_t>(text_.size());
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> MakeStringSource(std::string text) {
  return std::make_unique<StringSource>(std::move(text));
}

}  // namespace qv
