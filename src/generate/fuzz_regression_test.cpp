// Replays the fuzz seeds and every input the fuzzers have kept (fuzz/seeds and
// fuzz/regressions) through the same property checks as the fuzz targets.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../fuzz/properties.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  std::string (*check)(std::string_view);
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FuzzInputsTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputsTest, SeedsAndKeptInputsHoldEveryProperty) {
  const fs::path fuzz = fs::path(QV_SOURCE_DIR) / "fuzz";
  const std::vector<fs::path> seeds = FilesIn(fuzz / "seeds" / GetParam().name);
  ASSERT_FALSE(seeds.empty()) << "no seeds for " << GetParam().name;
  std::vector<fs::path> inputs = seeds;
  for (const fs::path& kept : FilesIn(fuzz / "regressions" / GetParam().name)) {
    inputs.push_back(kept);
  }
  for (const fs::path& input : inputs) {
    EXPECT_EQ(GetParam().check(Bytes(input)), "") << input;
  }
}

// Inputs in fuzz/findings show faults that are known and not yet mended; they
// move to fuzz/regressions once they are. Run them with
// --gtest_also_run_disabled_tests.
TEST_P(FuzzInputsTest, DISABLED_OpenFindingsHoldEveryProperty) {
  const fs::path findings =
      fs::path(QV_SOURCE_DIR) / "fuzz" / "findings" / GetParam().name;
  for (const fs::path& input : FilesIn(findings)) {
    EXPECT_EQ(GetParam().check(Bytes(input)), "") << input;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzInputsTest,
    ::testing::Values(Target{"split_fields", &fuzz::CheckSplitFieldsInput},
                      Target{"catalogue", &fuzz::CheckCatalogue},
                      Target{"listing", &fuzz::CheckListing},
                      Target{"xml_listing", &fuzz::CheckXmlListing},
                      Target{"saved_listing", &fuzz::CheckSavedListing}),
    [](const ::testing::TestParamInfo<Target>& info) {
      return std::string(info.param.name);
    });

// The checks themselves must see the faults they are there for.
TEST(FuzzPropertiesTest, OneBlockCheckRejectsANameFromAnEarlierBlock) {
  const std::string span =
      "game (\n\tname first\n)\ngame (\n\tname second\n"
      "\tvideo ( x 320 y 240 )\n";
  Game game;
  game.name = "second";
  EXPECT_TRUE(fuzz::FromOneBlock(span, game));
  game.name = "first";
  EXPECT_FALSE(fuzz::FromOneBlock(span, game));
}

TEST(FuzzPropertiesTest, LongestLineCountsTheLineAcrossCopies) {
  EXPECT_EQ(fuzz::LongestLine("ab\ncdef", 4), 6u);  // "cdef" + "ab"
  EXPECT_EQ(fuzz::LongestLine("abc", 4), 12u);      // one line throughout
}

}  // namespace
}  // namespace qv
