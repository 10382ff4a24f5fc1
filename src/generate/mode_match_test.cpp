/*
 * Checks the mode choice through tables of cases, each a small catalogue, a native size, three
 * switches and the result expected. The MatchCase tables share one test body and are grouped by
 * rule: the two passes, the fallback, orientation, the height cap and the vertical monitor.
 * Further tables check the two width factors and the rounding on their own. Many catalogues open
 * with a 100x100 entry, which is too small for their targets and fills the first place, the one
 * refinement skips.
 */
#include "generate/mode_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace qv {
namespace {

using test::M;

// "W H" or "W H tag" per entry, as stored.
Catalogue Modes(const std::vector<std::vector<std::string>>& lines) {
  Catalogue catalogue;
  for (const auto& fields : lines) {
    CatalogueEntry entry;
    // Sizes stay text here, so the tests also run the conversion in ModesOf. An entry with fewer
    // than two fields makes at() throw.
    entry.width = fields.at(0);
    entry.height = fields.at(1);
    if (fields.size() > 2) entry.orientation = fields[2];
    catalogue.entries.push_back(entry);
  }
  return catalogue;
}

// The fields from width to cap_256 follow the parameter order of MatchMode; read the bare booleans
// in the rows against it.
struct MatchCase {
  std::string what;
  std::vector<std::vector<std::string>> modes;
  int width;
  int height;
  bool vertical_game;
  bool monitor_vertical;
  bool cap_256;
  ModeMatch expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MatchCase; it makes a failing case print as its description.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.what; }

class MatchModeTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchModeTest, ChoosesTheMode) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(MatchMode(c.width, c.height, c.vertical_game, c.monitor_vertical,
                      c.cap_256, Modes(c.modes)),
            c.expected)
      << c.what;
}

// In the first case the qualifying pass ends on 400x300, 144 + 76 = 220 away, and refinement moves
// to 320x240, 80 away. 256x240 is only 16 away but stands first, so it is passed over. In the two
// ties, 320x250 and 330x240 both lie 10 from 320x240; the comparison is strict, so whichever was
// picked earlier stays. The untidy texts "320px" and "240p" have to be read as 320 and 240.
INSTANTIATE_TEST_SUITE_P(
    Passes, MatchModeTest,
    ::testing::Values(
        MatchCase{"refinement beats the last qualifying entry; the first "
                  "entry is never refined to",
                  {{"256", "240"}, {"320", "240"}, {"400", "300"}},
                  256,
                  224,
                  false,
                  false,
                  false,
                  M(256, 224, 320, 240)},
        MatchCase{"equal distance: the qualifying pass's pick stays",
                  {{"100", "100"}, {"320", "250"}, {"330", "240"}},
                  320,
                  240,
                  false,
                  false,
                  false,
                  M(320, 240, 330, 240)},
        MatchCase{
            "equal distance: the earlier refinement pick stays",
            {{"100", "100"}, {"330", "240"}, {"320", "250"}, {"340", "240"}},
            320,
            240,
            false,
            false,
            false,
            M(320, 240, 330, 240)},
        MatchCase{"the first entry wins only as the last qualifying one",
                  {{"320", "240"}, {"100", "100"}},
                  256,
                  224,
                  false,
                  false,
                  false,
                  M(256, 224, 320, 240)},
        MatchCase{"a single entry",
                  {{"320", "240"}},
                  256,
                  224,
                  false,
                  false,
                  false,
                  M(256, 224, 320, 240)},
        MatchCase{
            "an exact fit",
            {{"100", "100"}, {"400", "300"}, {"256", "224"}, {"320", "240"}},
            256,
            224,
            false,
            false,
            false,
            M(256, 224, 256, 224)},
        MatchCase{
            "both sides must be large enough",
            {{"100", "100"}, {"640", "200"}, {"200", "480"}, {"640", "480"}},
            256,
            224,
            false,
            false,
            false,
            M(256, 224, 640, 480)},
        MatchCase{"untidy catalogue texts are converted",
                  {{"100", "100"}, {"320px", "240p"}, {"abc", "999"}},
                  300,
                  200,
                  false,
                  false,
                  false,
                  M(300, 200, 320, 240)}));

// The fallback, marked as such: no mode of the catalogue fits.
ModeMatch NoFit(int target_w, int target_h) {
  ModeMatch m = M(target_w, target_h, 1024, 768);
  m.no_mode_fits = true;
  return m;
}

// No entry is large enough here, except in the last case. With the target 224x288, the entry
// 200x200 is just 112 away and the fallback 1280, so refinement would take the small mode if it
// did not test the size again. For 1500x1000 the catalogue's 1024x768 is itself too small, and the
// result is still marked as not fitting. For 800x600 the same entry qualifies, so the numbers are
// equal but the mark stays off.
INSTANTIATE_TEST_SUITE_P(
    Fallback, MatchModeTest,
    ::testing::Values(
        MatchCase{"larger than every mode",
                  {{"320", "240"}, {"400", "300"}},
                  800,
                  600,
                  false,
                  false,
                  false,
                  NoFit(800, 600)},
        MatchCase{"empty catalogue",
                  {},
                  256,
                  224,
                  false,
                  false,
                  false,
                  NoFit(256, 224)},
        MatchCase{"empty catalogue, vertical game",
                  {},
                  224,
                  288,
                  true,
                  false,
                  false,
                  NoFit(224, 288)},
        MatchCase{"nothing qualifies even without the orientation rule",
                  {{"100", "100", "vert"}, {"200", "200"}},
                  224,
                  288,
                  true,
                  false,
                  false,
                  NoFit(224, 288)},
        MatchCase{"the fallback stands even when smaller than the game",
                  {{"100", "100"}, {"1024", "768"}},
                  1500,
                  1000,
                  false,
                  false,
                  false,
                  NoFit(1500, 1000)},
        MatchCase{"a catalogue's own 1024x768 that fits is no fallback",
                  {{"100", "100"}, {"1024", "768"}},
                  800,
                  600,
                  false,
                  false,
                  false,
                  M(800, 600, 1024, 768)}));

// With the target 224x288, the tagged modes 300x400 and 320x480 lie 188 and 288 away. The pass
// ends on the second and refinement moves to the first, while the untagged 240x320, only 48 away,
// is left out. When no tagged mode is large enough, the rule is dropped and 400x300 is found;
// 320x240 is too low in either pass. The horizontal game does take 240x320, although a tagged mode
// comes later.
INSTANTIATE_TEST_SUITE_P(
    Orientation, MatchModeTest,
    ::testing::Values(
        MatchCase{"no vert entries: the pass runs again without the rule",
                  {{"320", "240"}, {"400", "300"}},
                  224,
                  288,
                  true,
                  false,
                  false,
                  M(224, 288, 400, 300)},
        MatchCase{
            "vert entries too small: the pass runs again without the rule",
            {{"100", "100", "vert"}, {"320", "240"}, {"400", "300"}},
            224,
            288,
            true,
            false,
            false,
            M(224, 288, 400, 300)},
        MatchCase{"only vert entries, even when another is closer",
                  {{"100", "100"},
                   {"300", "400", "vert"},
                   {"240", "320"},
                   {"320", "480", "vert"}},
                  224,
                  288,
                  true,
                  false,
                  false,
                  M(224, 288, 300, 400)},
        MatchCase{"the tag must be exactly vert",
                  {{"100", "100"},
                   {"240", "320", "vertical"},
                   {"240", "300", "VERT"},
                   {"320", "480", "vert"}},
                  224,
                  288,
                  true,
                  false,
                  false,
                  M(224, 288, 320, 480)},
        MatchCase{"a horizontal game ignores the tags",
                  {{"100", "100"}, {"240", "320"}, {"320", "480", "vert"}},
                  224,
                  288,
                  false,
                  false,
                  false,
                  M(224, 288, 240, 320)}));

// The cap applies above 256, so a height of exactly 256 leaves height_capped false. A height of
// 257 becomes 256, and 320x256 then fits with distance 0, ahead of 320x288 at 32. Without the
// option the same game needs 257 lines, one more than 320x256 has, and gets 320x288.
INSTANTIATE_TEST_SUITE_P(
    HeightCap, MatchModeTest,
    ::testing::Values(
        MatchCase{"256 stays uncapped",
                  {{"100", "100"}, {"320", "256"}, {"320", "288"}},
                  320,
                  256,
                  false,
                  false,
                  true,
                  M(320, 256, 320, 256, false)},
        MatchCase{"257 becomes 256",
                  {{"100", "100"}, {"320", "256"}, {"320", "288"}},
                  320,
                  257,
                  false,
                  false,
                  true,
                  M(320, 256, 320, 256, true)},
        MatchCase{"480 becomes 256",
                  {{"100", "100"}, {"640", "480"}, {"640", "256"}},
                  640,
                  480,
                  false,
                  false,
                  true,
                  M(640, 256, 640, 256, true)},
        MatchCase{"no cap without the option",
                  {{"100", "100"}, {"320", "256"}, {"320", "288"}},
                  320,
                  257,
                  false,
                  false,
                  false,
                  M(320, 257, 320, 288, false)}));

// A 256x224 game turns into a target of 381x256. In the first case 384x288 is picked, which sets
// off the retry with a width of 340 and the same pick. Where 350x300 is listed, it is too narrow
// for 381 but fits 340, and at 54 it beats 384x288 at 76. The capped case keeps 160 x 1.7 = 272,
// since a retry would have lowered it to 243. The vertical game gets a 288-line mode as well, yet
// keeps its unscaled width of 288.
INSTANTIATE_TEST_SUITE_P(
    VerticalMonitor, MatchModeTest,
    ::testing::Values(
        MatchCase{"second-factor retry after a 288-line pick",
                  {{"320", "240"}, {"384", "288"}, {"400", "300"}},
                  256,
                  224,
                  false,
                  true,
                  false,
                  M(340, 256, 384, 288)},
        MatchCase{
            "vertical game: sides swap, no factor, tags ignored, no retry",
            {{"100", "100"}, {"300", "288"}, {"640", "480", "vert"}},
            224,
            288,
            true,
            true,
            false,
            M(288, 224, 300, 288)},
        MatchCase{"no retry when the pick is not 288 high",
                  {{"100", "100"}, {"400", "300"}, {"390", "256"}},
                  256,
                  224,
                  false,
                  true,
                  false,
                  M(381, 256, 390, 256)},
        MatchCase{"no retry after the cap",
                  {{"100", "100"}, {"280", "288"}, {"400", "300"}},
                  320,
                  160,
                  false,
                  true,
                  true,
                  M(272, 256, 280, 288, true)},
        MatchCase{"the retry can change the pick",
                  {{"100", "100"}, {"384", "288"}, {"350", "300"}},
                  256,
                  224,
                  false,
                  true,
                  false,
                  M(340, 256, 350, 300)},
        MatchCase{"the retry runs once, even when it picks 288 again",
                  {{"100", "100"}, {"999", "288"}},
                  256,
                  224,
                  false,
                  true,
                  false,
                  M(340, 256, 999, 288)}));

// The vertical-monitor target width: native height × 1.7, halves to even.
struct FactorCase {
  int native_height;
  int target_width;
};

class FirstFactorTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FirstFactorTest, RoundsHalvesToEven) {
  // The native width of 200 becomes the target height. The empty catalogue leads to the fallback,
  // whose 768 lines do not set off the retry, so the width seen is the one from the first factor.
  const ModeMatch m =
      MatchMode(200, GetParam().native_height, false, true, false, Modes({}));
  EXPECT_EQ(m.target_width, GetParam().target_width);
  EXPECT_EQ(m.target_height, 200);
  EXPECT_EQ(m.chosen_width, 1024);
  EXPECT_EQ(m.chosen_height, 768);
}

// Heights ending in 5 put the product on a half: 225 gives 382.5 and goes down to 382, 235 gives
// 399.5 and goes up to 400. Rounding halves upwards would fail on 225, 245, 265 and 285. The
// others, such as 224 with 380.8, round the ordinary way.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstFactorTest,
    ::testing::Values(FactorCase{224, 381}, FactorCase{240, 408},
                      FactorCase{256, 435}, FactorCase{225, 382},
                      FactorCase{235, 400}, FactorCase{245, 416},
                      FactorCase{215, 366}, FactorCase{255, 434},
                      FactorCase{265, 450}, FactorCase{285, 484},
                      FactorCase{0, 0}));

// The retry's target width: native height × 1.52. A 999x288 mode is picked
// first whatever the width, which sets the retry off.
class SecondFactorTest : public ::testing::TestWithParam<FactorCase> {};

// For 224 the first round aims at 381 and the second at 340. Applying the second factor to the
// widened 381 would give 579 instead. The 999 columns exceed each first-round width in the table,
// 467.5 before rounding at most.
TEST_P(SecondFactorTest, UsesTheUnscaledHeight) {
  const ModeMatch m = MatchMode(200, GetParam().native_height, false, true,
                                false, Modes({{"100", "100"}, {"999", "288"}}));
  EXPECT_EQ(m, M(GetParam().target_width, 200, 999, 288));
}

// Covers products that round down (340.48 and 389.12), one that rounds up (364.8) and two whole
// ones (342 and 418).
INSTANTIATE_TEST_SUITE_P(Table, SecondFactorTest,
                         ::testing::Values(FactorCase{224, 340},
                                           FactorCase{240, 365},
                                           FactorCase{256, 389},
                                           FactorCase{225, 342},
                                           FactorCase{275, 418}));

struct RoundCase {
  double value;
  std::int32_t rounded;
};

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, Rounds) {
  EXPECT_EQ(RoundHalfEven(GetParam().value), GetParam().rounded)
      << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundHalfEvenTest,
    ::testing::Values(
        RoundCase{0.0, 0}, RoundCase{0.4, 0}, RoundCase{0.5, 0},
        RoundCase{0.6, 1}, RoundCase{1.5, 2}, RoundCase{2.5, 2},
        RoundCase{3.5, 4}, RoundCase{380.8, 381}, RoundCase{382.5, 382},
        RoundCase{399.5, 400}, RoundCase{340.48, 340}, RoundCase{364.8, 365},
        RoundCase{-0.5, 0}, RoundCase{-1.5, -2}, RoundCase{-2.5, -2},
        RoundCase{-2.6, -3}, RoundCase{2147483646.5, 2147483646},
        RoundCase{2147483647.0, std::numeric_limits<std::int32_t>::max()},
        RoundCase{3e10, std::numeric_limits<std::int32_t>::max()},
        RoundCase{1e300, std::numeric_limits<std::int32_t>::max()},
        RoundCase{-2147483648.0, std::numeric_limits<std::int32_t>::min()},
        RoundCase{-3e10, std::numeric_limits<std::int32_t>::min()}));

// The product is about 3.65e9, above the 32-bit maximum, so the target width has to stop at that
// maximum. A wrapped, negative width would let nearly any mode pass as wide enough.
TEST(MatchModeTest, HugeNativeHeightSaturatesInsteadOfWrapping) {
  const ModeMatch m = MatchMode(200, std::numeric_limits<std::int32_t>::max(),
                                false, true, false, Modes({}));
  EXPECT_EQ(m.target_width, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(m.chosen_width, 1024);
}

}  // namespace
}  // namespace qv
