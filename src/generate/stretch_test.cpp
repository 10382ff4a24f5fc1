/*
 * Drives ChooseStretch with tables of a match, a set of options and the expected outcome, one
 * table for each rule of the policy. Cases sit on both sides of each limit, and the entries are
 * mostly chosen so that the resulting size shows which one was read. A second fixture holds the
 * inputs that must fail, and two single tests check that unneeded entries are ignored and that an
 * empty width is accepted.
 */
#include "generate/stretch.h"

#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

using ::testing::HasSubstr;

using test::M;

// Bit values, so that cases can join options with a bitwise or. The enum is unscoped because the
// joined value has to convert to the unsigned parameter of Options.
enum Ticks : unsigned {
  kNone = 0,
  kInterlace = 1,
  kNonInterlace = 2,
  kCap256 = 4,
};

// Assigns all three flags from the bits, so non_interlace, which StretchOptions turns on by
// default, is off here unless its bit is passed. The default entries differ, 320x240 against
// 800x600, so a case that starts from another mode shows by its result which entry was taken.
StretchOptions Options(unsigned ticks,
                       std::string non_interlace_entry = "320x240",
                       std::string interlace_entry = "800x600") {
  StretchOptions options;
  options.interlace = (ticks & kInterlace) != 0;
  options.non_interlace = (ticks & kNonInterlace) != 0;
  options.cap_256 = (ticks & kCap256) != 0;
  options.non_interlace_entry = std::move(non_interlace_entry);
  options.interlace_entry = std::move(interlace_entry);
  return options;
}

struct StretchCase {
  std::string what;
  ModeMatch match;
  StretchOptions options;
  bool stretch;
  int width;
  int height;
  bool notice = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StretchCase. Failures then name the case instead of dumping its bytes.
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.what; }

class ChooseStretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(ChooseStretchTest, Decides) {
  const StretchCase& c = GetParam();
  std::string error;
  StretchChoice choice;
  // An assertion that stops the case, because on failure ChooseStretch does not write the choice
  // and the checks below would only compare defaults.
  ASSERT_TRUE(ChooseStretch(c.match, c.options, &choice, &error))
      << c.what << ": " << error;
  EXPECT_EQ(choice.stretch, c.stretch) << c.what;
  EXPECT_EQ(choice.width, c.width) << c.what;
  EXPECT_EQ(choice.height, c.height) << c.what;
  EXPECT_EQ(choice.notice_256x264, c.notice) << c.what;
}

// A height of 240 is neither above 288 nor above 256, and a target width of 256 sets no marker, so
// the ticked options have nothing to act on. The 640x480 and 1024x768 modes do enter the tall
// branch, but with both of its options off it changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Plain, ChooseStretchTest,
    ::testing::Values(
        StretchCase{"an ordinary game, every option ticked",
                    M(256, 224, 320, 240), Options(kInterlace | kCap256), false,
                    320, 240},
        StretchCase{"an ordinary game with non-interlace ticked",
                    M(256, 224, 320, 240), Options(kNonInterlace), false, 320,
                    240},
        StretchCase{"a tall game with nothing ticked", M(512, 448, 640, 480),
                    Options(kNone), false, 640, 480},
        StretchCase{"the fallback mode with nothing ticked",
                    M(800, 600, 1024, 768), Options(kNone), false, 1024, 768}));

// The notice is set from the matcher's mode before any option is looked at, so it stays true even
// when an entry changes the size to 384x288. The same test sets the tall marker, which is why 264
// lines, though between 257 and 288, do not reach the 256-line rule. Both numbers must match:
// 264x256 and 256x265 give no notice.
INSTANTIATE_TEST_SUITE_P(
    Notice256x264, ChooseStretchTest,
    ::testing::Values(
        StretchCase{"256x264, nothing ticked: notice, no stretch",
                    M(256, 256, 256, 264), Options(kNone), false, 256, 264,
                    true},
        StretchCase{"256x264, non-interlace: its entry, stretched",
                    M(256, 256, 256, 264), Options(kNonInterlace, "384x288"),
                    true, 384, 288, true},
        StretchCase{"256x264, interlace with Auto: stretched, mode kept",
                    M(256, 256, 256, 264), Options(kInterlace, "", "Auto"),
                    true, 256, 264, true},
        StretchCase{"256x264 takes the tall branch, so the 257-288 rule does "
                    "not apply",
                    M(256, 256, 256, 264), Options(kCap256, "384x288"), false,
                    256, 264, true},
        StretchCase{"264x256 is no notice", M(256, 256, 264, 256),
                    Options(kNone), false, 264, 256, false},
        StretchCase{"256x265 is no notice", M(256, 256, 256, 265),
                    Options(kNone), false, 256, 265, false}));

// The limit is on the target width, not the chosen one, and is strict: 641 counts as tall with a
// chosen height of only 240, while 640 does not, although both cases choose a width of 800.
INSTANTIATE_TEST_SUITE_P(
    WideTargets, ChooseStretchTest,
    ::testing::Values(
        StretchCase{"target width 641 is tall whatever the height",
                    M(641, 200, 800, 240), Options(kNonInterlace, "384x288"),
                    true, 384, 288},
        StretchCase{"target width 640 is not", M(640, 200, 800, 240),
                    Options(kNonInterlace, "384x288"), false, 800, 240},
        StretchCase{"the tall marker blocks the 257-288 rule",
                    M(641, 200, 800, 270), Options(kCap256, "384x288"), false,
                    800, 270}));

// Two limits meet here. The chosen height decides whether the rule applies, 289 yes and 288 no;
// the target height then decides whether to stretch, 450 yes and 451 no. Past that second limit
// the entry is not read, so 640x480 stays. The 512x448i case relies on the number conversion
// ignoring the trailing letter.
INSTANTIATE_TEST_SUITE_P(
    Interlace, ChooseStretchTest,
    ::testing::Values(
        StretchCase{"target height 450: stretched with the interlace entry",
                    M(640, 450, 640, 480), Options(kInterlace), true, 800, 600},
        StretchCase{"target height 451: not stretched, the mode stays",
                    M(640, 451, 640, 480), Options(kInterlace), false, 640,
                    480},
        StretchCase{"Auto keeps the matcher's mode", M(640, 448, 640, 480),
                    Options(kInterlace, "320x240", "Auto"), true, 640, 480},
        StretchCase{"auto in any case", M(640, 448, 640, 480),
                    Options(kInterlace, "320x240", "aUTO"), true, 640, 480},
        StretchCase{"the entry is split at x and converted",
                    M(640, 448, 640, 480), Options(kInterlace, "", "512x448i"),
                    true, 512, 448},
        StretchCase{"only the first two fields count", M(640, 448, 640, 480),
                    Options(kInterlace, "", "512x448x2"), true, 512, 448},
        StretchCase{"a chosen height of 289 is tall", M(256, 289, 320, 289),
                    Options(kInterlace), true, 800, 600},
        StretchCase{"a chosen height of 288 is not", M(256, 288, 320, 288),
                    Options(kInterlace), false, 320, 288}));

// With both options on, interlace first writes 800x600 and the non-interlace step then replaces it
// with 384x288. For a target height of 600, interlace sets stretch to false and the later step
// sets it back to true, as that step has no height limit.
INSTANTIATE_TEST_SUITE_P(
    NonInterlace, ChooseStretchTest,
    ::testing::Values(
        StretchCase{"tall game: stretched with the non-interlace entry",
                    M(512, 448, 640, 480), Options(kNonInterlace, "384x288"),
                    true, 384, 288},
        StretchCase{"no height test for the non-interlace entry",
                    M(512, 600, 800, 600), Options(kNonInterlace, "384x288"),
                    true, 384, 288},
        StretchCase{"both ticked: non-interlace decides", M(512, 448, 640, 480),
                    Options(kInterlace | kNonInterlace, "384x288"), true, 384,
                    288},
        StretchCase{"both ticked over 450: non-interlace still stretches",
                    M(512, 600, 800, 600),
                    Options(kInterlace | kNonInterlace, "384x288"), true, 384,
                    288}));

// The rule takes the non-interlace entry even though that option is off. In the 400x270 case, 480
// lines enter the tall branch, interlace lowers the height to 270, and this rule then fires on 270
// and ends at 320x240. In the capped cases the stretch comes from the match alone: 256 is not
// above 256, so the 999x999 entry is never read. In the last one, 256 is within the interlace
// limit of 450, so 512x448 is used.
INSTANTIATE_TEST_SUITE_P(
    Cap256, ChooseStretchTest,
    ::testing::Values(
        StretchCase{"chosen height 257", M(320, 250, 320, 257),
                    Options(kCap256, "320x256"), true, 320, 256},
        StretchCase{"chosen height 288", M(320, 250, 384, 288),
                    Options(kCap256, "320x256"), true, 320, 256},
        StretchCase{"chosen height 256", M(320, 250, 320, 256),
                    Options(kCap256, "320x256"), false, 320, 256},
        StretchCase{"chosen height 257 without the option",
                    M(320, 250, 320, 257), Options(kNone, "320x256"), false,
                    320, 257},
        StretchCase{"tested on the height the tall branch left",
                    M(512, 448, 640, 480),
                    Options(kInterlace | kCap256, "320x240", "400x270"), true,
                    320, 240},
        StretchCase{"capped target: stretched, the mode untouched",
                    M(320, 256, 320, 256, true), Options(kCap256, "999x999"),
                    true, 320, 256},
        StretchCase{"capped target: stretched even with a low mode",
                    M(320, 256, 320, 240, true), Options(kNone), true, 320,
                    240},
        StretchCase{"interlace tests the capped target height",
                    M(640, 256, 640, 480, true),
                    Options(kInterlace, "320x240", "512x448"), true, 512,
                    448}));

// Carries no expected size, since a failing call leaves the caller's choice unwritten.
struct EntryErrorCase {
  std::string what;
  ModeMatch match;
  StretchOptions options;
};

void PrintTo(const EntryErrorCase& c, std::ostream* os) { *os << c.what; }

class StretchEntryErrorTest : public ::testing::TestWithParam<EntryErrorCase> {
};

TEST_P(StretchEntryErrorTest, NeededEntryThatDoesNotSplitIsAnError) {
  std::string error;
  StretchChoice choice;
  EXPECT_FALSE(
      ChooseStretch(GetParam().match, GetParam().options, &choice, &error))
      << GetParam().what;
  EXPECT_THAT(error, HasSubstr("List index out of bounds (1)"))
      << GetParam().what;
}

// Each entry yields fewer than two fields at a lower-case x. The Auto test compares the whole
// lowered text, so an empty entry and Automatic both go on to be split, and fail there. The
// 270-line case is not tall and gets its error from the 256-line rule instead.
INSTANTIATE_TEST_SUITE_P(
    Table, StretchEntryErrorTest,
    ::testing::Values(
        EntryErrorCase{"no non-interlace entry for a tall game",
                       M(512, 448, 640, 480), Options(kNonInterlace, "")},
        EntryErrorCase{"a capital X does not split", M(512, 448, 640, 480),
                       Options(kNonInterlace, "640X480")},
        EntryErrorCase{"no non-interlace entry for a 257-288 game",
                       M(320, 250, 320, 270), Options(kCap256, "")},
        EntryErrorCase{"an empty interlace entry is not Auto",
                       M(640, 448, 640, 480),
                       Options(kInterlace, "320x240", "")},
        EntryErrorCase{"Automatic is not Auto", M(640, 448, 640, 480),
                       Options(kInterlace, "320x240", "Automatic")}));

// Empty entries make any attempt to read them fail, so a true result proves that they were left
// alone. In the second call the mode is tall, but a target height of 480 is over 450, so interlace
// declines before it looks at its entry.
TEST(ChooseStretchTest, EntriesThatAreNotNeededAreNotRead) {
  std::string error;
  // Ordinary game: neither list is used.
  StretchChoice choice;
  ASSERT_TRUE(ChooseStretch(
      M(256, 224, 320, 240),
      Options(kInterlace | kNonInterlace | kCap256, "", ""), &choice, &error))
      << error;
  EXPECT_FALSE(choice.stretch);
  // Interlace over 450 uses no entry.
  ASSERT_TRUE(ChooseStretch(M(640, 480, 640, 480), Options(kInterlace, "", ""),
                            &choice, &error))
      << error;
  EXPECT_FALSE(choice.stretch);
  EXPECT_EQ(choice.width, 640);
  EXPECT_EQ(choice.height, 480);
}

// Splitting x480 gives an empty first field and 480, which is still two fields, so the entry is
// accepted and the empty text converts to 0.
TEST(ChooseStretchTest, EntryWithoutAWidthGivesZero) {
  std::string error;
  StretchChoice choice;
  ASSERT_TRUE(ChooseStretch(M(512, 448, 640, 480),
                            Options(kNonInterlace, "x480"), &choice, &error))
      << error;
  EXPECT_TRUE(choice.stretch);
  EXPECT_EQ(choice.width, 0);
  EXPECT_EQ(choice.height, 480);
}

}  // namespace
}  // namespace qv
