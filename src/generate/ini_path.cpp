/*
 * Turns the emulator's INI search path into a list of folders and chooses the one for the game
 * files. IniPathEntries keeps the order of the list, and the choice reports its entry as an index
 * into that same vector, so the vector must not be reordered in between. An absolute folder that
 * can be written in comes first, then a relative `ini` entry, then `ini` under the emulator's
 * folder.
 */
#include "generate/ini_path.h"

#include "platform/disk.h"
#include "text/ascii.h"

namespace qv {
namespace {

// The relative entry of the emulator's own `ini` folder, however written.
bool IsIniEntry(std::string_view listed) {
  while (listed.substr(0, 2) == "./" || listed.substr(0, 2) == ".\\") {
    listed.remove_prefix(2);
  }
  while (!listed.empty() && (listed.back() == '/' || listed.back() == '\\')) {
    listed.remove_suffix(1);
  }
  return LowerAscii(std::string(listed)) == "ini";
}

// True when `path` lies inside the folder `home`.
bool IsInside(const std::string& path, const std::string& home) {
  // The length test also makes the read of path[home.size()] below valid. That character must be a
  // separator: with home "/home/al", the path "/home/alice/ini" has the same prefix but goes on
  // with "i", so it is outside.
  if (home.empty() || path.size() <= home.size() + 1 ||
      path.compare(0, home.size(), home) != 0) {
    return false;
  }
  const char after = path[home.size()];
  const char last = home.back();
  return after == '/' || after == '\\' || last == '/' || last == '\\';
}

}  // namespace

std::vector<IniPathEntry> IniPathEntries(std::string_view inipath,
                                         const std::string& emulator_folder,
                                         const VariableLookup& variable) {
  std::vector<IniPathEntry> entries;
  while (!inipath.empty()) {
    const std::size_t end = inipath.find(';');
    const std::string_view listed = inipath.substr(0, end);
    inipath.remove_prefix(end == std::string_view::npos ? inipath.size()
                                                        : end + 1);
    if (listed.empty()) continue;
    IniPathEntry entry;
    entry.listed = std::string(listed);
    // Expanded before the test for an absolute path, since a variable may supply the leading part.
    // `listed` keeps the unexpanded text, which IsIniEntry looks at later.
    entry.folder = ExpandVariables(listed, variable);
    // "ini/" is "ini"; the root keeps its separator.
    while (entry.folder.size() > 1 &&
           (entry.folder.back() == '/' || entry.folder.back() == '\\') &&
           !(entry.folder.size() == 3 && entry.folder[1] == ':')) {
      entry.folder.pop_back();
    }
    entry.relative = !IsAbsolutePath(entry.folder);
    if (entry.relative) {
      std::string_view rest = entry.folder;
      while (rest.substr(0, 2) == "./" || rest.substr(0, 2) == ".\\") {
        rest.remove_prefix(2);
      }
      // "./" has become "." by now, and it stands for the emulator's folder itself.
      entry.folder = rest.empty() || rest == "."
                         ? emulator_folder
                         : JoinPath(emulator_folder, rest);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

IniFolderChoice ChooseIniFolder(const std::vector<IniPathEntry>& entries,
                                const std::string& emulator_folder,
                                const std::string& home, Disk& disk) {
  IniFolderChoice choice;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IniPathEntry& entry = entries[i];
    if (entry.relative) continue;
    // An existing folder only has to be writable. A missing one is taken only inside home, with a
    // writable parent and nothing else under its name.
    if (disk.FolderExists(entry.folder)) {
      if (!disk.CanWriteIn(entry.folder)) continue;
    } else if (disk.EntryExists(entry.folder) ||
               !IsInside(entry.folder, home) ||
               !disk.CanWriteIn(FolderOf(entry.folder))) {
      continue;
    } else {
      // The function returns right after this, so the flag cannot carry over to a later entry.
      choice.make = true;
    }
    choice.folder = entry.folder;
    choice.entry = static_cast<int>(i);
    return choice;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].relative && IsIniEntry(entries[i].listed)) {
      choice.folder = entries[i].folder;
      choice.entry = static_cast<int>(i);
      return choice;
    }
  }
  choice.folder = JoinPath(emulator_folder, "ini");
  // Gives -1 when no entry leads to this folder.
  choice.entry = EntryOf(entries, choice.folder, disk);
  return choice;
}

int EntryOf(const std::vector<IniPathEntry>& entries, const std::string& folder,
            Disk& disk) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Equal text settles it without asking the disk; SameFolder covers other spellings.
    if (entries[i].folder == folder ||
        disk.SameFolder(entries[i].folder, folder)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool IsClassIniName(std::string_view game_name) {
  static constexpr std::string_view kClassNames[] = {
      "mame",     "ui",     "plugin",  "debug",    "vertical",
      "horizont", "arcade", "console", "computer", "othersys",
      "raster",   "vector", "lcd"};
  // The table has to stay in lower case, as only the game's name is lowered. Names match whole:
  // "Vector" does, "vectors" does not.
  const std::string lower = LowerAscii(std::string(game_name));
  for (const std::string_view name : kClassNames) {
    if (lower == name) return true;
  }
  return false;
}

}  // namespace qv
