#pragma once
// The saved listings of the emulators a user runs: one file per emulator in
// a folder of the user's own, each replaced whole (a temporary file renamed
// over it), so that a run reading it never sees half of one. They are the
// tool's own files: one the user made read-only is still read, and one in
// doubt is replaced whatever it is, but a folder. At most
// kMaxSavedEmulators are kept; the oldest goes first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generate/saved_listing.h"

namespace qv {

class Disk;

inline constexpr std::size_t kMaxSavedEmulators = 4;

// What Load found for an emulator.
struct LoadedListing {
  enum class Found {
    kNone,        // nothing saved for it
    kUsable,      // saved for this very build: `head`, `records`, `games`
    kOtherBuild,  // saved for another build of it
    kUnusable,    // a file that cannot be used: `why`
  };
  Found found = Found::kNone;
  std::string why;
  SavedListingHead head;
  std::string bytes;  // the whole file
  std::int64_t games = 0;
  // The game records, within `bytes`.
  std::string_view records() const {
    return std::string_view(bytes).substr(records_at, records_size);
  }
  std::size_t records_at = 0;
  std::size_t records_size = 0;
};

class ListingCache {
 public:
  // `folder`: where the files go; "" keeps none.
  ListingCache(Disk& disk, std::string folder)
      : disk_(disk), folder_(std::move(folder)) {}

  bool enabled() const { return !folder_.empty(); }
  // The file kept for `emulator` (the path it is run by).
  std::string EntryPath(const std::string& emulator) const;
  // Makes the folder when it is missing, and checks that it is the user's
  // own: when it is not (a link, another user's, not a folder), nothing is
  // read from it or saved in it (false, with `error`).
  bool Open(std::string* error);
  // Once Open has found the folder the user's own: removes the temporary
  // files that runs killed while saving left there, and returns how many.
  std::size_t RemoveLeftovers();
  // The saved listing of `emulator`, usable when it was saved for the build
  // `identity` tells.
  LoadedListing Load(const std::string& emulator, const std::string& identity);
  // Saves a listing whole, or not at all (false, with `error`), and drops the
  // oldest of the other emulators' files beyond the limit.
  bool Save(const SavedListingHead& head, const SavedGameRecords& games,
            std::string* error);

 private:
  Disk& disk_;
  std::string folder_;
};

}  // namespace qv
