#include "generate/listing_cache.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/disk.h"
#include "platform/paths.h"

namespace qv {
namespace {

constexpr std::string_view kPrefix = "listing-";
constexpr std::string_view kSuffix = ".bin";
constexpr std::size_t kHashDigits = 16;

bool IsEntryName(std::string_view name) {
  return name.size() == kPrefix.size() + kHashDigits + kSuffix.size() &&
         name.substr(0, kPrefix.size()) == kPrefix &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

}  // namespace

std::string ListingCache::EntryPath(const std::string& emulator) const {
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%016llx%.*s",
                static_cast<int>(kPrefix.size()), kPrefix.data(),
                static_cast<unsigned long long>(HashOfBytes(emulator)),
                static_cast<int>(kSuffix.size()), kSuffix.data());
  return JoinPath(folder_, name);
}

bool ListingCache::Open(std::string* error) {
  if (disk_.MakeOwnFolder(folder_, error)) return true;
  *error = folder_ + ": " + *error;
  return false;
}

std::size_t ListingCache::RemoveLeftovers() {
  return disk_.RemoveLeftovers(folder_);
}

LoadedListing ListingCache::Load(const std::string& emulator,
                                 const std::string& identity) {
  LoadedListing loaded;
  std::string error;
  // The user may have made it read-only: it is read all the same.
  switch (disk_.ReadOwnFile(EntryPath(emulator), kMaxSavedListingBytes,
                            &loaded.bytes, &error)) {
    case ExistingFile::kNone:
      return loaded;
    case ExistingFile::kFile:
      break;
    case ExistingFile::kTooLarge:
      loaded.why = "larger than a saved listing can be";
      loaded.found = LoadedListing::Found::kUnusable;
      return loaded;
    case ExistingFile::kUnreadable:
      loaded.why = "unreadable: " + error;
      loaded.found = LoadedListing::Found::kUnusable;
      return loaded;
    case ExistingFile::kReadOnly:
    case ExistingFile::kLink:
    case ExistingFile::kFolder:
    case ExistingFile::kNotAFile:
      loaded.why = "not a file of the tool's own";
      loaded.found = LoadedListing::Found::kUnusable;
      return loaded;
  }
  std::string_view records;
  const SavedListingFault fault =
      DecodeSavedListing(loaded.bytes, &loaded.head, &records, &loaded.games);
  if (fault == SavedListingFault::kNone) {
    loaded.records_at =
        static_cast<std::size_t>(records.data() - loaded.bytes.data());
    loaded.records_size = records.size();
  }
  if (fault != SavedListingFault::kNone) {
    loaded.why = DescribeFault(fault);
    loaded.found = LoadedListing::Found::kUnusable;
  } else if (loaded.head.emulator != emulator) {
    loaded.why = "saved for another emulator";
    loaded.found = LoadedListing::Found::kUnusable;
  } else if (loaded.head.identity != identity) {
    loaded.found = LoadedListing::Found::kOtherBuild;
  } else {
    loaded.found = LoadedListing::Found::kUsable;
  }
  return loaded;
}

bool ListingCache::Save(const SavedListingHead& head,
                        const SavedGameRecords& games, std::string* error) {
  if (!Open(error)) return false;
  const std::string path = EntryPath(head.emulator);
  const std::string bytes = EncodeSavedListing(head, games);
  // A file no run would read is not written.
  if (bytes.size() > kMaxSavedListingBytes) {
    *error = path + ": larger than a saved listing can be";
    return false;
  }
  // Whatever else goes by its name is replaced, where the folder allows.
  if (!disk_.WriteOwnFile(path, bytes, error)) {
    *error = path + ": " + *error;
    return false;
  }
  std::vector<std::pair<std::string, FileStamp>> entries;
  for (auto& file : disk_.FilesIn(folder_)) {
    if (IsEntryName(file.first) && JoinPath(folder_, file.first) != path) {
      entries.push_back(std::move(file));
    }
  }
  if (entries.size() < kMaxSavedEmulators) return true;
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.second.modified_ns < b.second.modified_ns;
  });
  // The one just saved counts among the ones kept.
  const std::size_t drop = entries.size() - (kMaxSavedEmulators - 1);
  for (std::size_t i = 0; i < drop; ++i) {
    disk_.RemoveFile(JoinPath(folder_, entries[i].first), nullptr);
  }
  return true;
}

}  // namespace qv
