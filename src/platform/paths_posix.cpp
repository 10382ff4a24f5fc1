#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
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

bool IsAbsolutePath(std::string_view path) {
  return !path.empty() && path[0] == kPathSeparator;
}

bool HasFolderPart(std::string_view path) {
  return path.find(kPathSeparator) != std::string_view::npos;
}

std::string FullPath(std::string_view path) {
  if (IsAbsolutePath(path)) return std::string(path);
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string(path);
    buffer.resize(buffer.size() * 2);
  }
  std::string_view rest = path;
  while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
  if (rest == ".") rest = {};
  std::string folder = buffer.data();
  if (rest.empty()) return folder;
  return folder == "/" ? folder + std::string(rest) : JoinPath(folder, rest);
}

std::optional<std::string> SystemVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string ExpandVariables(std::string_view text,
                            const VariableLookup& variable) {
  std::string out;
  std::size_t at = 0;
  // A leading tilde alone, or before the first separator, is the home.
  if (!text.empty() && text[0] == '~' &&
      (text.size() == 1 || text[1] == kPathSeparator)) {
    if (const std::optional<std::string> home = variable("HOME")) {
      out = *home;
      at = 1;
    }
  }
  const auto is_name = [](char c) {
    return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0;
  };
  while (at < text.size()) {
    const std::size_t dollar = text.find('$', at);
    if (dollar == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, dollar - at));
    at = dollar + 1;
    if (at < text.size() && text[at] == '{') {
      const std::size_t close = text.find('}', at + 1);
      if (close == std::string_view::npos) {
        // No end to the name: the text stays as written.
        out.append(text.substr(dollar));
        break;
      }
      const std::string name(text.substr(at + 1, close - at - 1));
      if (const std::optional<std::string> value = variable(name)) {
        out.append(*value);
      }
      at = close + 1;
    } else if (at < text.size() && is_name(text[at])) {
      std::size_t end = at;
      while (end < text.size() && is_name(text[end])) ++end;
      if (const std::optional<std::string> value =
              variable(std::string(text.substr(at, end - at)))) {
        out.append(*value);
      }
      at = end;
    } else {
      out.push_back('$');
    }
  }
  return out;
}

std::string HomeFolder(const VariableLookup& variable) {
  const std::optional<std::string> home = variable("HOME");
  if (!home || !IsAbsolutePath(*home)) return {};
  return *home;
}

ProgramSearch SystemProgramSearch(const VariableLookup& variable) {
  ProgramSearch search;
  std::string path;
  if (const std::optional<std::string> set = variable("PATH")) {
    path = *set;
  } else {
    // Unset, the shell's own default.
    path.resize(confstr(_CS_PATH, nullptr, 0));
    if (!path.empty()) {
      confstr(_CS_PATH, path.data(), path.size());
      path.pop_back();  // its terminating zero
    }
  }
  for (const std::string& entry : SplitList(path, ':')) {
    search.folders.push_back(entry.empty() ? "." : entry);
  }
  return search;
}

}  // namespace qv
