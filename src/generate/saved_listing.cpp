/*
 * Turns a head and its game records into one checksummed string of bytes, takes such a string
 * apart again and replays the games in it. Put and Reader are two halves of one byte format, so a
 * field changed in the encoder must change in the decoder too. DecodeSavedListing walks every
 * record once, and SavedGames::Next leans on that pass: it ignores ReadRecord's result, so it must
 * be given only records from a successful decode.
 */
#include "generate/saved_listing.h"

#include <cstdio>
#include <type_traits>

namespace qv {
namespace {

constexpr std::string_view kMagic = "QVLISTING\n";
constexpr std::uint32_t kXml = 1;
constexpr std::uint32_t kListInfoRefused = 2;
constexpr std::uint32_t kKeysKnown = 4;
constexpr std::uint32_t kCurrentKeys = 8;
// The smallest game record: an empty name, the sizes and the flag.
constexpr std::size_t kMinRecord = 4 + 4 + 4 + 1;

// Writes sizeof(T) bytes, lowest first, so the argument's type fixes the field's width and callers
// cast sizes before passing them. 300 as a u32 becomes 2c 01 00 00.
template <typename T>
void Put(std::string& out, T value) {
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  }
}

void PutText(std::string& out, std::string_view text) {
  Put(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Reads within `bytes`, never past its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <typename T>
  bool Get(T* value) {
    using U = std::make_unsigned_t<T>;
    if (bytes_.size() - at_ < sizeof(T)) return false;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bits |= static_cast<U>(static_cast<unsigned char>(bytes_[at_ + i]))
              << (8 * i);
    }
    at_ += sizeof(T);
    *value = static_cast<T>(bits);
    return true;
  }
  bool GetBytes(std::uint64_t size, std::string_view* out) {
    // at_ never passes the end, so this subtraction cannot wrap, whereas at_ + size could for a
    // huge size read from the file.
    if (bytes_.size() - at_ < size) return false;
    *out = bytes_.substr(at_, static_cast<std::size_t>(size));
    at_ += static_cast<std::size_t>(size);
    return true;
  }
  bool GetText(std::string* text) {
    std::uint32_t size = 0;
    std::string_view view;
    if (!Get(&size) || !GetBytes(size, &view)) return false;
    text->assign(view);
    return true;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Reads one record; false when it does not fit in what is left.
bool ReadRecord(Reader& reader, Game* game) {
  std::string_view name;
  std::uint32_t size = 0;
  std::uint8_t vertical = 0;
  if (!reader.Get(&size) || !reader.GetBytes(size, &name) ||
      !reader.Get(&game->width) || !reader.Get(&game->height) ||
      !reader.Get(&vertical) || vertical > 1) {
    return false;
  }
  game->name.assign(name);
  game->vertical = vertical == 1;
  return true;
}

}  // namespace

void SavedGameRecords::Add(const Game& game) {
  Put(bytes_, static_cast<std::uint32_t>(game.name.size()));
  bytes_.append(game.name);
  Put(bytes_, game.width);
  Put(bytes_, game.height);
  Put(bytes_, static_cast<std::uint8_t>(game.vertical ? 1 : 0));
  ++count_;
}

std::string EncodeSavedListing(const SavedListingHead& head,
                               const SavedGameRecords& games) {
  std::string out(kMagic);
  Put(out, kSavedListingVersion);
  std::uint32_t flags = 0;
  if (head.xml) flags |= kXml;
  if (head.listinfo_refused) flags |= kListInfoRefused;
  // Tests whether a key set is present, not which one: kClassic adds 4 alone, kCurrent adds 4 + 8,
  // and no set adds neither.
  if (head.keys) flags |= kKeysKnown;
  if (head.keys == KeySet::kCurrent) flags |= kCurrentKeys;
  Put(out, flags);
  Put(out, head.saved_at);
  PutText(out, head.emulator);
  PutText(out, head.identity);
  Put(out, static_cast<std::uint64_t>(games.count()));
  Put(out, static_cast<std::uint64_t>(games.bytes().size()));
  out += games.bytes();
  // The hash is worked out before Put appends to out, so it covers all that precedes it and not
  // itself.
  Put(out, HashOfBytes(out));
  return out;
}

SavedListingFault DecodeSavedListing(std::string_view bytes,
                                     SavedListingHead* head,
                                     std::string_view* records,
                                     std::int64_t* games) {
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    return kMagic.substr(0, bytes.size()) == bytes
               ? SavedListingFault::kCutShort
               : SavedListingFault::kNotOurs;
  }
  Reader reader(bytes.substr(kMagic.size()));
  std::uint32_t version = 0;
  // The version is judged before the checksum, because another format need not keep its checksum
  // in the same place.
  if (!reader.Get(&version)) return SavedListingFault::kCutShort;
  if (version != kSavedListingVersion) return SavedListingFault::kOtherVersion;
  // The checksum first: nothing of a damaged file is believed.
  if (bytes.size() < kMagic.size() + 4 + 8) return SavedListingFault::kCutShort;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader tail(bytes.substr(body.size()));
  std::uint64_t checksum = 0;
  tail.Get(&checksum);
  std::uint32_t flags = 0;
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  SavedListingHead read;
  // Starts again over the body alone, so that the checksum's 8 bytes cannot be read as fields.
  reader = Reader(body.substr(kMagic.size() + 4));
  const bool whole = reader.Get(&flags) && reader.Get(&read.saved_at) &&
                     reader.GetText(&read.emulator) &&
                     reader.GetText(&read.identity) && reader.Get(&count) &&
                     reader.Get(&size);
  if (!whole || size > reader.left()) {
    // A file cut short fails its checksum too; which it is tells the user
    // more.
    return checksum == HashOfBytes(body) ? SavedListingFault::kDamaged
                                         : SavedListingFault::kCutShort;
  }
  if (checksum != HashOfBytes(body)) return SavedListingFault::kDamaged;
  // The records must fill the rest exactly. 360 bytes of them allow at most 360 / 13 = 27 games,
  // so an absurd count is refused before the loop.
  if (size != reader.left() || (flags & ~0xfu) != 0 ||
      ((flags & kCurrentKeys) && !(flags & kKeysKnown)) ||
      count > size / kMinRecord) {
    return SavedListingFault::kDamaged;
  }
  std::string_view games_bytes;
  reader.GetBytes(size, &games_bytes);
  // Every record must be whole and the count right, before a game is used.
  Reader check(games_bytes);
  Game game;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!ReadRecord(check, &game)) return SavedListingFault::kDamaged;
  }
  if (check.left() != 0) return SavedListingFault::kDamaged;
  read.xml = (flags & kXml) != 0;
  read.listinfo_refused = (flags & kListInfoRefused) != 0;
  if (flags & kKeysKnown) {
    read.keys = (flags & kCurrentKeys) ? KeySet::kCurrent : KeySet::kClassic;
  }
  *head = std::move(read);
  *records = games_bytes;
  *games = static_cast<std::int64_t>(count);
  return SavedListingFault::kNone;
}

const char* DescribeFault(SavedListingFault fault) {
  switch (fault) {
    case SavedListingFault::kNone:
      return "usable";
    case SavedListingFault::kNotOurs:
      return "not a saved listing";
    case SavedListingFault::kOtherVersion:
      return "written by another version of the tool";
    case SavedListingFault::kCutShort:
      return "cut short";
    case SavedListingFault::kDamaged:
      return "damaged";
  }
  return "damaged";
}

NextResult SavedGames::Next(Game& game) {
  // The end is looked at before a stop, so a listing read to its last game gives kEnd even when a
  // stop was requested.
  if (at_ == records_.size()) return NextResult::kEnd;
  if (host_.StopRequested()) return NextResult::kStopped;
  Reader reader(records_.substr(at_));
  ReadRecord(reader, &game);  // checked whole when the file was decoded
  at_ = records_.size() - reader.left();
  host_.SetStatus(game.name);
  host_.Pump();
  return NextResult::kGame;
}

std::uint64_t HashOfBytes(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    // Without the cast, bytes from 0x80 up would be sign-extended where char is signed, and the
    // hash would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string FormatSavedAt(std::int64_t seconds) {
  // Days since 1970 to a civil date (the proleptic Gregorian calendar).
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division rounds towards zero: -1 gives day 0 and rest -1, corrected here to day -1 and rest
  // 86399, which is 23:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Moves day zero to 1 March of year 0, so that a leap day falls at the end of its year. An era
  // is 400 years, or 146097 days.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing. For 2000-02-29, day 11016 since 1970, z is 730484,
  // era 4 and doe 146096, the era's last day: (146096 - 100 + 4 - 1) / 365 gives 399, where plain
  // division would give 400.
  const std::int64_t yoe =
      (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, five of them to 153 days. In the same example doy is 365, mp is 1827
  // / 153 = 11, the day 365 - 337 + 1 = 29 and the month 2. January and February belong to the
  // next calendar year, hence 399 + 1600 + 1 = 2000.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld UTC",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day),
                static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60));
  return text;
}

}  // namespace qv
