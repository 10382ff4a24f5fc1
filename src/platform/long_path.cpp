#include "platform/long_path.h"

#include <vector>

namespace qv {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool IsShare(std::string_view path) {
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

bool IsRefused(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

// The names of `path` in order, "" and "." left out, ".." taking away the
// name before it (never the root's), each without the dots and spaces that
// end it.
void AddNames(std::string_view path, std::vector<std::string>* names) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string name(path.substr(start, end - start));
    if (name == "..") {
      if (!names->empty()) names->pop_back();
    } else {
      // The classic calls drop the dots and spaces that end a name; the
      // extended form would keep them, and name another file.
      while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
      }
      if (!name.empty()) names->push_back(std::move(name));
    }
    start = end + 1;
  }
}

// Splits an absolute path into its root ("C:" or "\\server\share", with
// `\`) and the rest.
void SplitRoot(std::string_view path, std::string* root,
               std::string_view* rest) {
  if (IsShare(path)) {
    // Server and share: the first two names.
    std::size_t at = 2;
    for (int part = 0; part < 2; ++part) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      if (part == 0 && at < path.size()) ++at;
    }
    *root = "\\\\" + std::string(path.substr(2, at - 2));
    for (char& c : *root) {
      if (c == '/') c = '\\';
    }
    *rest = path.substr(at);
    return;
  }
  *root = std::string(path.substr(0, 2));
  *rest = path.substr(2);
}

}  // namespace

const char* PathFaultText(PathFault fault) {
  switch (fault) {
    case PathFault::kNone:
      return "";
    case PathFault::kTooLong:
      return "The path is longer than Windows allows (32,767 characters)";
    case PathFault::kRefusedCharacter:
      return "The path holds a character that Windows refuses in a name "
             "(< > : \" | ? * or a control character)";
  }
  return "";
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four bytes: a surrogate pair
  }
  return units;
}

PathFault WindowsCallPath(std::string_view path,
                          std::string_view current_folder, std::string* out) {
  // Already extended ("\\?\") or a device ("\\.\"): the caller means it so.
  if (path.size() >= 4 && IsShare(path) && (path[2] == '?' || path[2] == '.') &&
      IsSeparator(path[3])) {
    *out = std::string(path);
    return Utf16Length(path) > kLongestPath ? PathFault::kTooLong
                                            : PathFault::kNone;
  }
  // The absolute form: from the current folder unless the path has a root.
  std::string absolute;
  if (IsShare(path) ||
      (HasDrive(path) && path.size() > 2 && IsSeparator(path[2]))) {
    absolute = std::string(path);
  } else if (HasDrive(path)) {
    // "C:name": from the current folder when it is on that drive, else from
    // the drive's root.
    const bool same_drive = HasDrive(current_folder) &&
                            (current_folder[0] | 0x20) == (path[0] | 0x20);
    absolute = same_drive ? std::string(current_folder) + "\\" +
                                std::string(path.substr(2))
                          : std::string(path.substr(0, 2)) + "\\" +
                                std::string(path.substr(2));
  } else if (!path.empty() && IsSeparator(path[0])) {
    // "\name": from the root of the current folder.
    std::string root;
    std::string_view rest;
    SplitRoot(current_folder, &root, &rest);
    absolute = root + std::string(path);
  } else {
    absolute = std::string(current_folder) + "\\" + std::string(path);
  }

  std::string root;
  std::string_view rest;
  SplitRoot(absolute, &root, &rest);
  std::vector<std::string> names;
  AddNames(rest, &names);
  std::string whole = root;
  for (const std::string& name : names) {
    whole += '\\';
    whole += name;
  }
  if (names.empty()) whole += '\\';
  if (Utf16Length(whole) <= kClassicPathLimit) {
    *out = std::string(path);
    return PathFault::kNone;
  }
  // Only a drive's colon is taken; any other refused character is named
  // here rather than left to a call that would say only "not found".
  for (std::string_view name : names) {
    for (unsigned char c : name) {
      if (IsRefused(c)) return PathFault::kRefusedCharacter;
    }
  }
  for (std::size_t i = 2; i < root.size(); ++i) {
    if (IsRefused(static_cast<unsigned char>(root[i])) && root[i] != '\\') {
      return PathFault::kRefusedCharacter;
    }
  }
  if (IsShare(root)) {
    *out = "\\\\?\\UNC\\" + whole.substr(2);
  } else {
    *out = "\\\\?\\" + whole;
  }
  return Utf16Length(*out) > kLongestPath ? PathFault::kTooLong
                                          : PathFault::kNone;
}

}  // namespace qv
