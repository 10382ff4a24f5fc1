#include "platform/paths.h"

#include <unistd.h>

#include <vector>

namespace qv {
namespace {
constexpr char kPathSeparator = '/';
}

std::string FolderOf(std::string_view path) {
  const std::size_t at = path.rfind(kPathSeparator);
  if (at == std::string_view::npos) return ".";
  return std::string(path.substr(0, at));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  out.push_back(kPathSeparator);
  out.append(name);
  return out;
}

std::string RunningExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramFolder() { return FolderOf(RunningExecutablePath()); }

}  // namespace qv
