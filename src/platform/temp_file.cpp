#include "platform/temp_file.h"

#include <limits>

namespace qv {
namespace {

constexpr std::string_view kTemporaryPrefix = ".qv-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// Reads a decimal number of `text` from `at` up to `end` (a byte that is not
// a digit): digits only, no leading zero, no overflow.
bool ReadNumber(std::string_view text, std::size_t& at, char end,
                std::uint64_t* number) {
  const std::size_t start = at;
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const unsigned digit = static_cast<unsigned>(text[at] - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return false;
    }
    value = value * 10 + digit;
  }
  const std::size_t digits = at - start;
  if (digits == 0 || (digits > 1 && text[start] == '0')) return false;
  if (at >= text.size() || text[at] != end) return false;
  *number = value;
  return true;
}

}  // namespace

std::string TemporaryFileName(std::uint64_t process, std::uint64_t n) {
  return std::string(kTemporaryPrefix) + std::to_string(process) + "-" +
         std::to_string(n) + std::string(kTemporarySuffix);
}

bool IsTemporaryFileName(std::string_view name, std::uint64_t* process) {
  if (name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size() ||
      name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
      name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
    return false;
  }
  std::size_t at = kTemporaryPrefix.size();
  std::uint64_t owner = 0;
  std::uint64_t n = 0;
  if (!ReadNumber(name, at, '-', &owner)) return false;
  ++at;
  if (!ReadNumber(name, at, '.', &n)) return false;
  if (at != name.size() - kTemporarySuffix.size()) return false;
  *process = owner;
  return true;
}

}  // namespace qv
