#include "generate/listing_cache.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace qv {
namespace {

using test::FakeDisk;

// Two runs' worth of emulators beyond the limit: the oldest files go, the
// newest stay.
TEST(ListingCacheTest, KeepsTheNewestEmulatorsOnly) {
  FakeDisk disk;
  disk.folders = {"/", "/c"};
  ListingCache cache(disk, "/c/saved");
  std::vector<std::string> emulators;
  for (std::size_t i = 0; i < kMaxSavedEmulators + 2; ++i) {
    SavedListingHead head;
    head.emulator = "/emu" + std::to_string(i) + "/mame";
    head.identity = "build " + std::to_string(i);
    std::string error;
    ASSERT_TRUE(cache.Save(head, SavedGameRecords(), &error)) << error;
    emulators.push_back(head.emulator);
  }
  // The first one saved anew counts as new.
  SavedListingHead head;
  head.emulator = emulators[2];
  head.identity = "build 2";
  std::string error;
  ASSERT_TRUE(cache.Save(head, SavedGameRecords(), &error));
  for (std::size_t i = 0; i < emulators.size(); ++i) {
    const bool kept = i == 2 || i + kMaxSavedEmulators - 1 >= emulators.size();
    EXPECT_EQ(
        cache.Load(emulators[i], "build " + std::to_string(i)).found,
        kept ? LoadedListing::Found::kUsable : LoadedListing::Found::kNone)
        << emulators[i];
  }
  EXPECT_EQ(disk.FilesUnder("/c/saved/").size(), kMaxSavedEmulators);
}

}  // namespace
}  // namespace qv
