// The colours of the windows' texts in the system's schemes: every caption
// reads on what lies behind it, in the ordinary scheme and in contrast and
// dark ones, enabled and disabled.

#include "win32/system_colours.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qv {
namespace {

struct Scheme {
  const char* name;
  std::map<int, COLORREF> colours;
};

// Those that the texts are drawn in; the rest as the system has them.
const Scheme kSchemes[] = {
    {"classic",
     {{COLOR_BTNFACE, RGB(192, 192, 192)},
      {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
      {COLOR_GRAYTEXT, RGB(128, 128, 128)},
      {COLOR_3DLIGHT, RGB(223, 223, 223)},
      {COLOR_HOTLIGHT, RGB(0, 0, 255)}}},
    {"contrast_black",
     {{COLOR_BTNFACE, RGB(0, 0, 0)},
      {COLOR_WINDOWTEXT, RGB(255, 255, 255)},
      {COLOR_GRAYTEXT, RGB(63, 242, 63)},
      {COLOR_3DLIGHT, RGB(192, 192, 192)},
      {COLOR_HOTLIGHT, RGB(255, 255, 0)}}},
    {"contrast_white",
     {{COLOR_BTNFACE, RGB(255, 255, 255)},
      {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
      {COLOR_GRAYTEXT, RGB(96, 0, 0)},
      {COLOR_3DLIGHT, RGB(0, 0, 0)},
      {COLOR_HOTLIGHT, RGB(0, 0, 159)}}},
    {"dark_with_pale_link",
     {{COLOR_BTNFACE, RGB(32, 32, 32)},
      {COLOR_WINDOWTEXT, RGB(230, 230, 230)},
      {COLOR_GRAYTEXT, RGB(40, 40, 40)},
      {COLOR_3DLIGHT, RGB(60, 60, 60)},
      {COLOR_HOTLIGHT, RGB(20, 20, 60)}}},
};

// The lightest and darkest colours of the painted pictures that text may
// lie over.
constexpr COLORREF kArtworkColours[] = {RGB(255, 255, 255), RGB(200, 216, 232)};

class SystemColoursTest : public ::testing::TestWithParam<Scheme> {};

TEST_P(SystemColoursTest, EveryTextReadsOnWhatIsBehindIt) {
  const Scheme& scheme = GetParam();
  const SystemColour colour = [&](int index) {
    const auto found = scheme.colours.find(index);
    return found != scheme.colours.end() ? found->second : GetSysColor(index);
  };
  const TextPlace places[] = {TextPlace::kOnFace, TextPlace::kOverArtwork,
                              TextPlace::kStatusLine, TextPlace::kLink};
  for (const TextPlace place : places) {
    for (const bool enabled : {true, false}) {
      const TextColours got = ColoursOf(place, enabled, colour);
      const std::string what = "place " +
                               std::to_string(static_cast<int>(place)) +
                               (enabled ? ", enabled" : ", disabled");
      if (got.background < 0) {
        // Only text over the artwork lets the picture show through.
        EXPECT_EQ(place, TextPlace::kOverArtwork) << what;
        for (const COLORREF artwork : kArtworkColours) {
          EXPECT_TRUE(Readable(got.text, artwork)) << what;
        }
      } else {
        EXPECT_TRUE(Readable(got.text, colour(got.background))) << what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, SystemColoursTest,
                         ::testing::ValuesIn(kSchemes),
                         [](const auto& info) { return info.param.name; });

TEST(SystemColoursTest, TheSchemesOwnColoursAreTaken) {
  const Scheme& black = kSchemes[1];
  const SystemColour colour = [&](int index) {
    return black.colours.at(index);
  };
  // The system's text colour on its face, its grey for a disabled caption,
  // its link colour for a link.
  EXPECT_EQ(ColoursOf(TextPlace::kOnFace, true, colour).text,
            RGB(255, 255, 255));
  EXPECT_EQ(ColoursOf(TextPlace::kOnFace, true, colour).background,
            COLOR_BTNFACE);
  EXPECT_EQ(ColoursOf(TextPlace::kOnFace, false, colour).text,
            RGB(63, 242, 63));
  EXPECT_EQ(ColoursOf(TextPlace::kLink, true, colour).text, RGB(255, 255, 0));
  // In the ordinary scheme, text over the pictures paints nothing behind it.
  const Scheme& classic = kSchemes[0];
  const SystemColour ordinary = [&](int index) {
    return classic.colours.at(index);
  };
  EXPECT_EQ(ColoursOf(TextPlace::kOverArtwork, true, ordinary).background, -1);
  EXPECT_EQ(ColoursOf(TextPlace::kStatusLine, true, ordinary).background,
            COLOR_3DLIGHT);
}

TEST(SystemColoursTest, ContrastRatio) {
  EXPECT_TRUE(Readable(RGB(0, 0, 0), RGB(255, 255, 255)));
  EXPECT_TRUE(Readable(RGB(255, 255, 255), RGB(0, 0, 0)));
  EXPECT_FALSE(Readable(RGB(0, 0, 0), RGB(0, 0, 0)));
  EXPECT_FALSE(Readable(RGB(255, 255, 255), RGB(192, 192, 192)));
  EXPECT_FALSE(Readable(RGB(0, 0, 255), RGB(0, 0, 0)));
}

}  // namespace
}  // namespace qv
