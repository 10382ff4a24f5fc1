#include "generate/key_set.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

TEST(KeySetNameTest, NamesRoundTripAndOthersAreRefused) {
  for (const KeySet keys : {KeySet::kClassic, KeySet::kCurrent}) {
    EXPECT_EQ(KeySetNamed(KeySetName(keys)), keys);
  }
  EXPECT_EQ(KeySetNamed("auto"), std::nullopt);
  EXPECT_EQ(KeySetNamed("Current"), std::nullopt);
}

}  // namespace
}  // namespace qv
