#pragma once
// Where the emulator reads game INI files: the folders of its `inipath`
// option, in the order it looks in them (the first file found wins), and
// the folder a run writes into.

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace qv {

class Disk;

// One folder of the inipath.
struct IniPathEntry {
  std::string listed;  // as the option list gives it
  // With its variables expanded as the emulator expands them; a relative
  // entry is taken beside the emulator, where its owner runs it from.
  std::string folder;
  bool relative = false;
};

// The folders of `inipath` (separated by `;`; empty ones are skipped).
std::vector<IniPathEntry> IniPathEntries(std::string_view inipath,
                                         const std::string& emulator_folder,
                                         const VariableLookup& variable);

// The folder a run writes into when none is given.
struct IniFolderChoice {
  std::string folder;
  // Its place among the entries; -1 when the emulator does not read it.
  int entry = -1;
  // It does not exist yet and is to be made (one level, in the owner's
  // home).
  bool make = false;
};

// The first entry that the emulator reads wherever it is started from (an
// absolute one) and that this user can write in; a missing one counts when
// it lies in the user's `home` and the folder above it exists (a fresh
// `~/.mame`), and is then to be made. Else the relative entry `ini`, beside
// the emulator; else `ini` beside the emulator, which it then does not read.
IniFolderChoice ChooseIniFolder(const std::vector<IniPathEntry>& entries,
                                const std::string& emulator_folder,
                                const std::string& home, Disk& disk);

// The place of the existing folder `folder` among the entries, -1 when the
// emulator does not read it.
int EntryOf(const std::vector<IniPathEntry>& entries, const std::string& folder,
            Disk& disk);

// The names the emulator reads for whole classes of games (all of them, the
// vertical ones, the consoles, ...) and for its own settings: a game's file
// never takes one of them. Compared without case.
bool IsClassIniName(std::string_view game_name);

}  // namespace qv
