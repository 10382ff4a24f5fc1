#pragma once
// The card's resolution catalogue, read from DaviriRUR.txt, and the two
// stretch resolution lists offered beside it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"

namespace qv {

class Disk;

// One data line of the catalogue file.
struct CatalogueEntry {
  std::string width;        // field 1, as written
  std::string height;       // field 2, as written
  std::string orientation;  // field 3 lower-cased; empty when absent
};

inline constexpr const char kCatalogueFileName[] = "DaviriRUR.txt";
// The catalogue's folder in an installed layout, below the data folder that
// sits beside the programs' folder.
inline constexpr const char kInstalledDataFolder[] = "share/quorvane-tool";
inline constexpr const char kAutoEntry[] = "Auto";
// A line or list entry that lacks its second field.
inline constexpr const char kListIndexError[] = "List index out of bounds (1)";
// A card has a few dozen modes. A file of more than this many is not a mode
// catalogue: each mode costs a hundred bytes and more however short its
// line, and the windows would offer every one of them.
inline constexpr std::size_t kMaxCatalogueModes = 10000;
// The load's error for such a file.
inline constexpr const char kTooManyModes[] =
    "More than 10000 modes: not a mode catalogue";
// Entries up to this height go to the non-interlace list, taller ones to the
// interlace list.
inline constexpr int kMaxNonInterlaceHeight = 288;

struct Catalogue {
  std::vector<CatalogueEntry> entries;  // in file order
  // "WxH" items of entries up to 288 lines, in file order.
  std::vector<std::string> non_interlace;
  // "Auto", then the "WxH" items of taller entries, in file order.
  std::vector<std::string> interlace;
  // Default selections; -1 selects nothing. Set only by a complete load.
  int non_interlace_default = -1;
  int interlace_default = -1;
};

// Reads catalogue lines from `reader` into `catalogue` (which should be
// empty). On an error (a line without a second field, more than
// kMaxCatalogueModes modes, a read error) returns false and sets `error` to
// its text; the entries read before it stay, and no default selection is
// made. Raises nothing: a read error comes back as its text.
bool LoadCatalogue(LineReader& reader, Catalogue& catalogue,
                   std::string* error);

// Opens `path` through `disk` and loads it. When the file cannot be opened
// the catalogue is left untouched (not even "Auto" is added) and the error
// is the disk's text ("File not found" for a missing file).
bool LoadCatalogueFile(Disk& disk, const std::string& path,
                       Catalogue& catalogue, std::string* error);

// Where the programs look for the catalogue, in order: beside the program,
// then in share/quorvane-tool/ of the folder above the program's folder
// ("/usr/bin" gives "/usr/bin/DaviriRUR.txt" and
// "/usr/share/quorvane-tool/DaviriRUR.txt").
std::vector<std::string> CataloguePlaces(std::string_view program_folder);

// Loads the catalogue from the first of `places` that holds a file, and sets
// `loaded_from` to it. A place without a file is passed over; any other
// error of a file found (unreadable, a bad line) is that file's error. When
// no place holds one, returns false with the catalogue untouched and an
// error that names every place looked at.
bool LoadCatalogueFromPlaces(Disk& disk, const std::vector<std::string>& places,
                             Catalogue& catalogue, std::string* loaded_from,
                             std::string* error);

}  // namespace qv
