// Paths on Windows: `\` and `/` both separate folders; a drive letter or a
// UNC share name is simply the start of the folder part.

#include <windows.h>

#include <iterator>
#include <vector>

#include "platform/paths.h"
#include "platform/wide_text_win32.h"

namespace qv {

std::string FolderOf(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  if (at == std::string_view::npos) return ".";
  return std::string(path.substr(0, at));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // The separator the folder already uses, so a path typed with `/` stays
  // written with `/`; `\` when it has none.
  const std::size_t last = folder.find_last_of("\\/");
  const char separator = last == std::string_view::npos ? '\\' : folder[last];
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) {
    out.push_back(separator);
  }
  out.append(name);
  return out;
}

std::string RunningExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(),
                                       static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramFolder() { return FolderOf(RunningExecutablePath()); }

std::string ListingCacheFolder() {
  wchar_t buffer[32768];
  const DWORD size =
      GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, std::size(buffer));
  if (size == 0 || size >= std::size(buffer)) return {};
  const std::string base = Narrow(std::wstring_view(buffer, size));
  // Only a full path: a drive and a separator, or a share.
  const bool full = (base.size() > 2 && base[1] == ':' &&
                     (base[2] == '\\' || base[2] == '/')) ||
                    base.rfind("\\\\", 0) == 0;
  if (!full) return {};
  return JoinPath(base, "quorvane-tool");
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') ||
          (path[0] >= 'a' && path[0] <= 'z'));
}

std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
  return (IsDrive(path) && path.size() > 2 && IsSeparator(path[2])) ||
         (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

bool HasFolderPart(std::string_view path) {
  return path.find_first_of("\\/") != std::string_view::npos || IsDrive(path);
}

std::string FullPath(std::string_view path) {
  std::wstring wide;
  if (!Widen(path, &wide)) return WithBackslashes(std::string(path));
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                         buffer.data(), nullptr);
    if (n == 0) return WithBackslashes(std::string(path));
    if (n < buffer.size()) {
      return Narrow(std::wstring_view(buffer.data(), n));
    }
    buffer.resize(n + 1);
  }
}

std::optional<std::string> SystemVariable(const std::string& name) {
  std::wstring wide_name;
  if (!Widen(name, &wide_name)) return std::nullopt;
  std::vector<wchar_t> buffer(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buffer.size()) {
      return Narrow(std::wstring_view(buffer.data(), n));
    }
    buffer.resize(n);
  }
}

std::string ExpandVariables(std::string_view text,
                            const VariableLookup& variable) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    if (open == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      break;
    }
    const std::string name(text.substr(open + 1, close - open - 1));
    const std::optional<std::string> value =
        name.empty() ? std::nullopt : variable(name);
    if (value) {
      out.append(*value);
    } else {
      // An unknown name stays as written.
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  return out;
}

std::string HomeFolder(const VariableLookup& variable) {
  const std::optional<std::string> home = variable("USERPROFILE");
  if (!home || !IsAbsolutePath(*home)) return {};
  return *home;
}

ProgramSearch SystemProgramSearch(const VariableLookup& variable) {
  ProgramSearch search;
  search.folders.push_back(".");
  for (std::string entry : SplitList(variable("PATH").value_or(""), ';')) {
    // A folder may be written in quotes.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (!entry.empty()) search.folders.push_back(entry);
  }
  std::string extensions = variable("PATHEXT").value_or("");
  if (extensions.empty()) extensions = ".COM;.EXE;.BAT;.CMD";
  for (const std::string& extension : SplitList(extensions, ';')) {
    if (!extension.empty()) search.extensions.push_back(extension);
  }
  return search;
}

}  // namespace qv
