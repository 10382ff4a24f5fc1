/*
 * Feeds hand-made game reports into ModeReport and checks the counted rows, their order and both
 * output formats to the character. The cases cover a mixed run, an empty one and a small one whose
 * numbers differ in length.
 */
#include "generate/mode_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

// A game of native size w x h given gw x gh.
GameReport Given(int w, int h, bool vertical, int gw, int gh, bool stretch,
                 bool no_mode_fits = false) {
  // Only the fields the report reads are of interest; the name is a filler and plays no part in
  // the counts.
  GameReport r;
  r.game.name = "g";
  r.game.width = w;
  r.game.height = h;
  r.game.vertical = vertical;
  r.width = gw;
  r.height = gh;
  r.stretch = stretch;
  r.no_mode_fits = no_mode_fits;
  return r;
}

TEST(ModeReportTest, CountsGamesPerModeAndTheOnesNoModeFits) {
  ModeReport report;
  // The games arrive out of order, so the sorted rows below must come from the report. The mode
  // 1024x768 is given four times, and 640x240 twice, both times stretched.
  for (const GameReport& game : {
           Given(256, 224, false, 320, 240, false),
           Given(640, 480, false, 640, 240, true),
           Given(256, 224, false, 320, 240, false),
           Given(320, 240, false, 320, 240, false),
           // Numeric order: 64x48 before 320x240, 1000 after 999.
           Given(60, 40, false, 64, 48, false),
           Given(1280, 1024, false, 1024, 768, false, true),
           Given(999, 700, false, 1024, 768, false, true),
           Given(1280, 1024, false, 1024, 768, false, true),
           // Stretched away from the fallback: counted under its mode too.
           Given(1000, 1000, true, 640, 240, true, true),
           Given(1000, 1000, false, 1024, 768, false, true),
       }) {
    report.Add(game);
  }
  EXPECT_THAT(
      report.Modes(),
      ElementsAre(FieldsAre(64, 48, 1, 0), FieldsAre(320, 240, 3, 0),
                  FieldsAre(640, 240, 2, 2), FieldsAre(1024, 768, 4, 0)));
  // The four 1024x768 games and the stretched vertical one make five in this table. The two
  // 1000x1000 rows differ only in orientation, which keeps them apart, and false sorts before
  // true.
  EXPECT_THAT(report.NoModeFits(),
              ElementsAre(FieldsAre(999, 700, false, 1, 0),
                          FieldsAre(1000, 1000, false, 1, 0),
                          FieldsAre(1000, 1000, true, 1, 1),
                          FieldsAre(1280, 1024, false, 2, 0)));
}

TEST(ModeReportTest, AnEmptyRunGivesEmptyTables) {
  const ModeReport report;
  EXPECT_THAT(report.Modes(), IsEmpty());
  EXPECT_THAT(report.NoModeFits(), IsEmpty());
  EXPECT_EQ(FormatReportCsv(report),
            "table,width,height,orientation,games,stretched\n");
  // With no data rows the column names alone set the widths, hence the even gaps of two blanks.
  EXPECT_EQ(FormatReportText(report),
            "Modes given to the games:\n"
            "  mode  games  stretched\n"
            "Games no mode fits (given 1024x768 unless stretched), by native "
            "size:\n"
            "  native size  games  stretched\n");
}

TEST(ModeReportTest, FormatsAlignedTextAndCsv) {
  ModeReport report;
  // Twelve games give a two-digit count, which shows against the single digit below it that
  // numbers are flush right.
  for (int i = 0; i < 12; ++i)
    report.Add(Given(256, 224, false, 320, 240, false));
  report.Add(Given(1280, 1024, true, 640, 240, true, true));
  // The first column is as wide as its longest cell: 7 for "320x240", so "mode" gets 3 blanks of
  // padding, and 18 for "1280x1024 vertical", so "native size" gets 7. Two more blanks separate
  // the columns.
  EXPECT_EQ(FormatReportText(report),
            "Modes given to the games:\n"
            "  mode     games  stretched\n"
            "  320x240     12          0\n"
            "  640x240      1          1\n"
            "Games no mode fits (given 1024x768 unless stretched), by native "
            "size:\n"
            "  native size         games  stretched\n"
            "  1280x1024 vertical      1          1\n");
  // The same counts without padding; the vertical game appears once under its mode and once under
  // its native size.
  EXPECT_EQ(FormatReportCsv(report),
            "table,width,height,orientation,games,stretched\n"
            "mode,320,240,,12,0\n"
            "mode,640,240,,1,1\n"
            "no mode fits,1280,1024,v,1,1\n");
}

}  // namespace
}  // namespace qv
