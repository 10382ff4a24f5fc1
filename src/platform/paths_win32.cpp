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

}  // namespace qv
