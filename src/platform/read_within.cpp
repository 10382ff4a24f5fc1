#include "platform/read_within.h"

#include <algorithm>

namespace qv {

ExistingFile ReadWithin(std::size_t size, std::size_t max_bytes,
                        const ReadCall& read, std::string* bytes,
                        std::string* error) {
  if (size > max_bytes) return ExistingFile::kTooLarge;
  // One byte more than the file holds shows its end in the first round.
  std::string got(size + 1, '\0');
  std::size_t at = 0;
  for (;;) {
    if (at == got.size()) got.resize(std::min(got.size() * 2, max_bytes + 1));
    std::string why;
    const std::ptrdiff_t n = read(got.data() + at, got.size() - at, &why);
    if (n < 0) {
      if (error) *error = why;
      return ExistingFile::kUnreadable;
    }
    if (n == 0) break;
    at += static_cast<std::size_t>(n);
    if (at > max_bytes) return ExistingFile::kTooLarge;
  }
  got.resize(at);
  *bytes = std::move(got);
  return ExistingFile::kFile;
}

}  // namespace qv
