#include "catalogue/catalogue.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/disk.h"
#include "platform/paths.h"
#include "text/ascii.h"
#include "text/fields.h"
#include "text/number.h"
#include "text/out_of_memory.h"

namespace qv {
namespace {
// The non-interlace list selects its 23rd item when it has one.
constexpr std::size_t kDefaultNonInterlaceIndex = 22;
}  // namespace

bool LoadCatalogue(LineReader& reader, Catalogue& catalogue,
                   std::string* error) {
  catalogue.interlace.emplace_back(kAutoEntry);
  std::string line;
  try {
    while (!reader.AtEnd()) {
      reader.ReadLine(line);
      // Only the first three fields count, however many the line holds.
      const std::vector<std::string_view> fields = FirstFields(line, " ", 3);
      if (fields[0].empty()) continue;
      if (fields[0].size() == 1 && LowerAscii(fields[0][0]) == 'h') {
        continue;  // header line
      }
      if (fields.size() < 2) {
        if (error) *error = kListIndexError;
        return false;
      }
      if (catalogue.entries.size() >= kMaxCatalogueModes) {
        if (error) *error = kTooManyModes;
        return false;
      }
      const std::int32_t height = TextToInt(fields[1]);
      CatalogueEntry entry;
      entry.width = fields[0];
      entry.height = fields[1];
      if (fields.size() >= 3) entry.orientation = LowerAscii(fields[2]);
      std::string item = entry.width + "x" + entry.height;
      std::vector<std::string>& list = height <= kMaxNonInterlaceHeight
                                           ? catalogue.non_interlace
                                           : catalogue.interlace;
      // The lists stay of one length even when memory runs out here.
      list.push_back(std::move(item));
      try {
        catalogue.entries.push_back(std::move(entry));
      } catch (...) {
        list.pop_back();
        throw;
      }
    }
  } catch (const ReadError& e) {
    if (error) *error = e.what();
    return false;
  } catch (const std::bad_alloc&) {
    // A line too long for the memory at hand.
    if (error) *error = kOutOfMemory;
    return false;
  }
  catalogue.non_interlace_default =
      catalogue.non_interlace.size() > kDefaultNonInterlaceIndex
          ? static_cast<int>(kDefaultNonInterlaceIndex)
          : (catalogue.non_interlace.empty() ? -1 : 0);
  catalogue.interlace_default = 0;
  return true;
}

bool LoadCatalogueFile(Disk& disk, const std::string& path,
                       Catalogue& catalogue, std::string* error) {
  std::string why;
  std::unique_ptr<ByteSource> source = disk.OpenForReading(path, &why);
  if (!source) {
    if (error) *error = why.empty() ? kFileNotFound : why;
    return false;
  }
  LineReader reader(std::move(source));
  return LoadCatalogue(reader, catalogue, error);
}

std::vector<std::string> CataloguePlaces(std::string_view program_folder) {
  const std::string above = FolderOf(program_folder);
  // The data folder joined a name at a time, so that its path has the one
  // separator of the folder it starts from.
  std::string data = above == program_folder ? "." : above;
  const std::string_view folder = kInstalledDataFolder;
  for (std::size_t start = 0; start <= folder.size();) {
    const std::size_t end = std::min(folder.find('/', start), folder.size());
    data = JoinPath(data, folder.substr(start, end - start));
    start = end + 1;
  }
  return {JoinPath(program_folder, kCatalogueFileName),
          JoinPath(data, kCatalogueFileName)};
}

bool LoadCatalogueFromPlaces(Disk& disk, const std::vector<std::string>& places,
                             Catalogue& catalogue, std::string* loaded_from,
                             std::string* error) {
  for (const std::string& place : places) {
    std::string why;
    std::unique_ptr<ByteSource> source = disk.OpenForReading(place, &why);
    // A place where no file is (nor anything a link there leads to) is
    // passed over; one that holds something that cannot be read stops the
    // search with the disk's reason.
    if (!source && !disk.FileExists(place) && !disk.FolderExists(place)) {
      continue;
    }
    if (loaded_from) *loaded_from = place;
    if (!source) {
      if (error) *error = why.empty() ? kFileNotFound : why;
      return false;
    }
    LineReader reader(std::move(source));
    return LoadCatalogue(reader, catalogue, error);
  }
  if (error) {
    *error = std::string(kFileNotFound) + " (looked for ";
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (i > 0) *error += i + 1 == places.size() ? " and " : ", ";
      *error += places[i];
    }
    *error += ")";
  }
  return false;
}

}  // namespace qv
