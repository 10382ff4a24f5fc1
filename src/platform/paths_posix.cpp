#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

std::string ListingCacheFolder() {
  std::string base;
  struct stat st;
  if (const char* cache = std::getenv("XDG_CACHE_HOME");
      cache && cache[0] == '/' &&
      (stat(cache, &st) != 0 || S_ISDIR(st.st_mode))) {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = JoinPath(home, ".cache");
  } else {
    return {};
  }
  return JoinPath(base, "quorvane-tool");
}

}  // namespace qv
