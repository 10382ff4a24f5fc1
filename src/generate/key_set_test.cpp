#include "generate/key_set.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace qv {
namespace {

struct OptionListCase {
  std::string what;
  std::string list;
  std::optional<KeySet> keys;
};

void PrintTo(const OptionListCase& c, std::ostream* os) { *os << c.what; }

class KeySetForOptionListTest
    : public ::testing::TestWithParam<OptionListCase> {};

TEST_P(KeySetForOptionListTest, Decides) {
  EXPECT_EQ(KeySetForOptionList(GetParam().list), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeySetForOptionListTest,
    ::testing::Values(
        OptionListCase{"switchres without hwstretch",
                       "#\n# CORE OPTIONS\n#\nunevenstretch  1\n\n"
                       "switchres                 0\nfilter  1\n",
                       KeySet::kCurrent},
        OptionListCase{"hwstretch wins, wherever it stands",
                       "switchres 0\r\nresolution auto\r\nhwstretch 1\r\n",
                       KeySet::kClassic},
        OptionListCase{"hwstretch alone, last line without a line end",
                       "video d3d\nhwstretch\t0", KeySet::kClassic},
        OptionListCase{"names only count as a line's first word",
                       "# switchres 1\nresolution switchres\n"
                       "switchresx 1\n nohwstretch 0\n",
                       std::nullopt},
        OptionListCase{"an indented name counts", "  switchres 1\n",
                       KeySet::kCurrent},
        OptionListCase{"an error message", "Error: unknown option: -showconfig\n",
                       std::nullopt},
        OptionListCase{"nothing", "", std::nullopt}));

TEST(LooksLikeTextTest, TellsTextFromBinary) {
  const std::pair<std::string, bool> cases[] = {
      {"switchres 0\r\n\tfilter 1\f\n", true},
      {"rompath \xc3\xa9mu\n", true},
      {std::string("switchres 0\n\0", 14), false},
      {"a\x01b", false},
      {"a\x7f", false},
      {"", true},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(LooksLikeText(bytes), text) << ::testing::PrintToString(bytes);
  }
}

TEST(KeySetNameTest, NamesRoundTripAndOthersAreRefused) {
  for (const KeySet keys : {KeySet::kClassic, KeySet::kCurrent}) {
    EXPECT_EQ(KeySetNamed(KeySetName(keys)), keys);
  }
  EXPECT_EQ(KeySetNamed("auto"), std::nullopt);
  EXPECT_EQ(KeySetNamed("Current"), std::nullopt);
}

}  // namespace
}  // namespace qv
