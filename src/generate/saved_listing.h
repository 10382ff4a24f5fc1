#pragma once
// The file that keeps what a run needs of an emulator's listing, so that a
// later run against the same emulator build need not ask it again.
//
// Layout (integers little-endian):
//   "QVLISTING\n"                     magic
//   u32 format version                kSavedListingVersion
//   u32 flags                         bit 0: the listing came as XML;
//                                     bit 1: -listinfo was refused first;
//                                     bit 2: the key set is known;
//                                     bit 3: it is the current set
//   i64 saved at                      seconds since 1970, UTC
//   u32 length, bytes                 the emulator's path
//   u32 length, bytes                 the emulator's identity
//   u64 games
//   u64 length of the game records
//   game records, each:               u32 name length, name bytes,
//                                     i32 width, i32 height, u8 vertical
//   u64 checksum                      FNV-1a of every byte before it
//
// The file is outside input: every length and count is checked against the
// bytes that are there, and any fault makes the whole file unusable.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "generate/game.h"
#include "generate/key_set.h"

namespace qv {

inline constexpr std::uint32_t kSavedListingVersion = 1;
// A saved listing larger than this is neither written nor read (20,000
// games take about 0.4 MB).
inline constexpr std::size_t kMaxSavedListingBytes = 8u << 20;

struct SavedListingHead {
  bool xml = false;               // the listing came as XML
  bool listinfo_refused = false;  // after the emulator refused -listinfo
  std::optional<KeySet> keys;     // from its option list, when it gave one
  std::int64_t saved_at = 0;      // seconds since 1970, UTC
  std::string emulator;           // the path it was run by
  std::string identity;           // what tells this build from another
};

// The games of a listing as they are read, in the saved form.
class SavedGameRecords {
 public:
  void Add(const Game& game);
  std::int64_t count() const { return count_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::int64_t count_ = 0;
};

// The whole file for `head` and `games`.
std::string EncodeSavedListing(const SavedListingHead& head,
                               const SavedGameRecords& games);

// Why a file is not a usable saved listing.
enum class SavedListingFault {
  kNone,
  kNotOurs,       // no magic: some other file
  kOtherVersion,  // written by another format version
  kCutShort,      // ends before its parts do
  kDamaged,       // the checksum or a part does not hold
};

// Reads `bytes`. On success `head` is set and `records` points at the game
// records inside `bytes` (which must outlive it), holding `*games` games
// that SavedGames reads without further checks.
SavedListingFault DecodeSavedListing(std::string_view bytes,
                                     SavedListingHead* head,
                                     std::string_view* records,
                                     std::int64_t* games);

// "damaged", "cut short" ... for a note to the user.
const char* DescribeFault(SavedListingFault fault);

// The games of decoded records, one at a time, with the host told of each
// as a listing reader tells it.
class SavedGames : public GameSource {
 public:
  SavedGames(std::string_view records, ReadHost& host)
      : records_(records), host_(host) {}
  NextResult Next(Game& game) override;
  std::int64_t Position() const override {
    return static_cast<std::int64_t>(at_);
  }
  std::int64_t SizeHint() const override {
    return static_cast<std::int64_t>(records_.size());
  }

 private:
  std::string_view records_;
  ReadHost& host_;
  std::size_t at_ = 0;
};

// FNV-1a (64 bits) of `bytes`: the file's checksum, and the hash that names
// an emulator's file.
std::uint64_t HashOfBytes(std::string_view bytes);

// "2026-12-17 01:23 UTC" for seconds since 1970.
std::string FormatSavedAt(std::int64_t seconds);

}  // namespace qv
