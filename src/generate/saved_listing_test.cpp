/*
 * Takes saved listings through the encoder, the decoder and SavedGames, then checks that altered
 * bytes are refused with the right fault and that times are shown in UTC. SomeGames and SomeHead
 * give a file of 476 bytes, 360 of them records, and those sizes decide where the damage cases
 * land. WithChecksum puts a fitting checksum after an altered body, so that a case can reach the
 * checks on flags, counts and records.
 */
#include "generate/saved_listing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace qv {
namespace {

// A host that never stops and records nothing.
class QuietHost : public ReadHost {
 public:
  void SetStatus(const std::string&) override {}
  void Pump() override {}
  void Sleep(int) override {}
  bool StopRequested() override { return stop; }
  bool stop = false;
};

// Edge values: a 300-byte name needs more than one byte of its length, and the widths and heights
// run from -1 to the largest 32-bit int. The records take 18 + 13 + 313 + 16 = 360 bytes.
std::vector<Game> SomeGames() {
  return {{"alpha", 320, 240, false},
          {"", 0, 0, true},  // kept as the listing gave it
          {std::string(300, 'n'), -1, 2147483647, true},
          {"con", 256, 224, false}};
}

// All four flag bits come out set, and the texts hold non-ASCII bytes and line breaks, which pass
// unchanged because strings are stored by length.
SavedListingHead SomeHead() {
  SavedListingHead head;
  head.xml = true;
  head.listinfo_refused = true;
  head.keys = KeySet::kCurrent;
  head.saved_at = 1797500000;
  head.emulator = "/opt/emu \xc3\xa9/mame";
  head.identity = "123 456 7 8\nexit status 0\n0.251 (unknown)\n";
  return head;
}

std::string Encoded(const SavedListingHead& head,
                    const std::vector<Game>& games) {
  SavedGameRecords records;
  for (const Game& game : games) records.Add(game);
  return EncodeSavedListing(head, records);
}

TEST(SavedListingTest, WhatIsSavedComesBackAsItWas) {
  for (const std::optional<KeySet> keys :
       {std::optional<KeySet>(), std::optional<KeySet>(KeySet::kClassic),
        std::optional<KeySet>(KeySet::kCurrent)}) {
    for (const std::vector<Game>& games : {std::vector<Game>(), SomeGames()}) {
      SavedListingHead head = SomeHead();
      head.keys = keys;
      head.xml = keys.has_value();
      // Kept in a named string because records points into it for as long as source reads.
      const std::string bytes = Encoded(head, games);
      SavedListingHead read;
      std::string_view records;
      // Starts at -1 so that a count left unset cannot pass for the empty list's 0.
      std::int64_t count = -1;
      ASSERT_EQ(DecodeSavedListing(bytes, &read, &records, &count),
                SavedListingFault::kNone);
      EXPECT_EQ(read.xml, head.xml);
      EXPECT_EQ(read.listinfo_refused, head.listinfo_refused);
      EXPECT_EQ(read.keys, head.keys);
      EXPECT_EQ(read.saved_at, head.saved_at);
      EXPECT_EQ(read.emulator, head.emulator);
      EXPECT_EQ(read.identity, head.identity);
      EXPECT_EQ(count, static_cast<std::int64_t>(games.size()));
      QuietHost host;
      SavedGames source(records, host);
      Game game;
      for (const Game& expected : games) {
        ASSERT_EQ(source.Next(game), NextResult::kGame);
        EXPECT_EQ(game.name, expected.name);
        EXPECT_EQ(game.width, expected.width);
        EXPECT_EQ(game.height, expected.height);
        EXPECT_EQ(game.vertical, expected.vertical);
      }
      EXPECT_EQ(source.Next(game), NextResult::kEnd);
      EXPECT_EQ(source.Position(), source.SizeHint());
    }
  }
}

TEST(SavedListingTest, AStopIsSeenBetweenGames) {
  const std::string bytes = Encoded(SomeHead(), SomeGames());
  SavedListingHead head;
  std::string_view records;
  std::int64_t count = 0;
  ASSERT_EQ(DecodeSavedListing(bytes, &head, &records, &count),
            SavedListingFault::kNone);
  QuietHost host;
  SavedGames source(records, host);
  Game game;
  ASSERT_EQ(source.Next(game), NextResult::kGame);
  // Three games are still unread here; at the end of the records Next would give kEnd despite the
  // stop.
  host.stop = true;
  EXPECT_EQ(source.Next(game), NextResult::kStopped);
}

// `body` with its checksum after it: a lie made to pass the checksum shows
// the checks behind it.
std::string WithChecksum(std::string body) {
  const std::uint64_t hash = HashOfBytes(body);
  for (int i = 0; i < 8; ++i)
    body.push_back(static_cast<char>(hash >> (8 * i)));
  return body;
}

TEST(SavedListingTest, EveryDamageMakesTheFileUnusable) {
  const std::string good = Encoded(SomeHead(), SomeGames());
  const std::string body = good.substr(0, good.size() - 8);
  // Where the game count lies: after the magic, version, flags, time and
  // the two texts.
  const SavedListingHead head = SomeHead();
  // Comes to 92 with texts of 16 and 42 bytes. The length of the records follows at 100 and the
  // first record at 108.
  const std::size_t count_at =
      10 + 4 + 4 + 8 + 4 + head.emulator.size() + 4 + head.identity.size();
  const auto with_count = [&](std::uint64_t count) {
    std::string bytes = body;
    for (int i = 0; i < 8; ++i) {
      bytes[count_at + i] = static_cast<char>(count >> (8 * i));
    }
    return WithChecksum(bytes);
  };
  const auto with_byte = [&](std::size_t at, char value) {
    std::string bytes = body;
    bytes[at] = value;
    return WithChecksum(bytes);
  };
  struct Case {
    const char* what;
    std::string bytes;
    SavedListingFault fault;
  };
  // Without the checksum, the last 8 record bytes are taken for it, and 360 no longer fits in the
  // 352 left. A count of 5 passes the bound of 27 and fails on the fifth record, while 3 leaves
  // the last game's 16 bytes unread. Byte 14 is the lowest of the flags, where 0x13 sets the
  // unknown bit 0x10. Byte count_at + 16 + 3 is the top of the first name's length, which becomes
  // 0x7f000005.
  const Case cases[] = {
      {"empty", "", SavedListingFault::kCutShort},
      {"the magic alone", good.substr(0, 10), SavedListingFault::kCutShort},
      {"cut in the middle", good.substr(0, good.size() / 2),
       SavedListingFault::kCutShort},
      {"without its checksum", body, SavedListingFault::kCutShort},
      {"another file", "[some other file]\n" + good,
       SavedListingFault::kNotOurs},
      {"another format version", with_byte(10, 2),
       SavedListingFault::kOtherVersion},
      {"a byte changed",
       [&] {
         std::string bytes = good;
         // Byte 238 lies within the 300-byte name, so every length still holds and only the
         // checksum can tell.
         bytes[bytes.size() / 2] ^= 0x20;
         return bytes;
       }(),
       SavedListingFault::kDamaged},
      {"bytes after its checksum", good + "x", SavedListingFault::kDamaged},
      {"a count of more games than it holds", with_count(5),
       SavedListingFault::kDamaged},
      {"a count of fewer games than it holds", with_count(3),
       SavedListingFault::kDamaged},
      {"a count beyond any file", with_count(~0ull),
       SavedListingFault::kDamaged},
      {"an unknown flag", with_byte(14, 0x13), SavedListingFault::kDamaged},
      {"a vertical flag of 2", with_byte(body.size() - 1, 2),
       SavedListingFault::kDamaged},
      {"a name length beyond the file", with_byte(count_at + 16 + 3, 0x7f),
       SavedListingFault::kDamaged},
  };
  for (const Case& c : cases) {
    SavedListingHead read;
    std::string_view records;
    std::int64_t count = 0;
    EXPECT_EQ(DecodeSavedListing(c.bytes, &read, &records, &count), c.fault)
        << c.what;
  }
  // No cut and no single flipped bit is ever taken for a good file.
  for (std::size_t size = 0; size < good.size(); ++size) {
    SavedListingHead read;
    std::string_view records;
    std::int64_t count = 0;
    EXPECT_NE(DecodeSavedListing(good.substr(0, size), &read, &records, &count),
              SavedListingFault::kNone)
        << "cut at " << size;
    // With size running from 0 to 475 this tries all 476 * 8 = 3808 single flips, those in the
    // magic, version and checksum included.
    for (int bit = 0; bit < 8; ++bit) {
      std::string bytes = good;
      bytes[size] ^= static_cast<char>(1 << bit);
      EXPECT_NE(DecodeSavedListing(bytes, &read, &records, &count),
                SavedListingFault::kNone)
          << "bit " << bit << " of byte " << size;
    }
  }
}

TEST(SavedListingTest, TheTimeIsShownInUtc) {
  // 2000-02-29 is the last day of a 400-year era, 1709251199 the last second of a leap day, and -1
  // needs the correction for times before 1970.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01 00:00 UTC"},
      {951782400, "2000-02-29 00:00 UTC"},
      {1709251199, "2024-02-29 23:59 UTC"},
      {1798070400 + 3600 + 120, "2026-12-24 01:02 UTC"},
      {-1, "1969-12-31 23:59 UTC"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(FormatSavedAt(seconds), text) << seconds;
  }
}

}  // namespace
}  // namespace qv
