// Where the About dialog opens: over the main window, where it was last
// closed against it, inside the screen's work area.

#include "form/about_place.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr PlaceRect kWorkArea{0, 0, 1024, 738};
// The main window centred on that work area, as it starts.
constexpr PlaceRect kMain{302, 196, 419, 346};
constexpr int kWidth = 317;
constexpr int kHeight = 140;

struct PlaceCase {
  const char* label;
  PlaceRect main;
  std::optional<AboutClosedAt> last;
  PlaceRect work_area;
  PlaceRect want;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.label; }

class AboutPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(AboutPlaceTest, OpensOverTheMainWindow) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(AboutPlace(c.main, c.last, kWidth, kHeight, c.work_area), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Places, AboutPlaceTest,
    ::testing::Values(
        // The main window starts centred on the desktop: so does About.
        PlaceCase{"first, centred",
                  kMain,
                  std::nullopt,
                  kWorkArea,
                  {353, 299, kWidth, kHeight}},
        PlaceCase{"first, over a main window that has moved",
                  {10, 20, 419, 346},
                  std::nullopt,
                  kWorkArea,
                  {61, 123, kWidth, kHeight}},
        PlaceCase{"where it was last closed",
                  kMain,
                  AboutClosedAt{{40, 50, kWidth, kHeight}, kMain},
                  kWorkArea,
                  {40, 50, kWidth, kHeight}},
        // The main window moved 500 to the right and 300 down since.
        PlaceCase{"moved with the main window",
                  {802, 496, 419, 346},
                  AboutClosedAt{{340, 250, kWidth, kHeight}, kMain},
                  {0, 0, 1600, 1200},
                  {840, 550, kWidth, kHeight}},
        PlaceCase{"moved with the main window to another screen",
                  {1400, 100, 419, 346},
                  AboutClosedAt{{340, 250, kWidth, kHeight}, kMain},
                  {1024, 0, 1280, 1024},
                  {1438, 154, kWidth, kHeight}},
        PlaceCase{"kept inside on the right and at the bottom",
                  {900, 600, 419, 346},
                  AboutClosedAt{{700, 500, kWidth, kHeight}, kMain},
                  kWorkArea,
                  {707, 598, kWidth, kHeight}},
        PlaceCase{"kept inside on the left and at the top",
                  {-300, -150, 419, 346},
                  AboutClosedAt{{340, 250, kWidth, kHeight}, kMain},
                  {0, 30, 1024, 708},
                  {0, 30, kWidth, kHeight}},
        PlaceCase{"a work area smaller than About: its top-left kept",
                  kMain,
                  AboutClosedAt{{340, 250, kWidth, kHeight}, kMain},
                  {5, 7, 300, 100},
                  {5, 7, kWidth, kHeight}}));

}  // namespace
}  // namespace qv
