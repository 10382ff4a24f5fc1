// quorvane-ini --report: the tables it prints after a run agree with the
// run's own --dry-run lines, counted here one by one, and with the
// catalogue, read here on its own to tell which games no mode fits.

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "generate/mode_report.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

const std::string kSource = QV_SOURCE_DIR;
// The test finds this exact line in the output to tell the dry-run lines from the table, so it has
// to match the printed heading character for character.
const std::string kCsvHeader = "table,width,height,orientation,games,stretched";

// A newline at the end of the text adds no empty last element, but a blank line in the middle
// stays as an empty string. Empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The catalogue's modes as width and height, read without the tool's code.
std::vector<std::pair<int, int>> CatalogueModes(const std::string& path) {
  std::vector<std::pair<int, int>> modes;
  for (const std::string& line : Lines(ReadFile(path))) {
    // Blank lines and lines that begin with h, H or a space are not read as modes. What remains
    // counts when it starts with two numbers, so "320 240" gives {320, 240}; text after the second
    // number is ignored.
    if (line.empty() || line[0] == 'h' || line[0] == 'H' || line[0] == ' ') {
      continue;
    }
    int w = 0, h = 0;
    if (std::sscanf(line.c_str(), "%d %d", &w, &h) == 2)
      modes.push_back({w, h});
  }
  return modes;
}

// The CSV rows that the dry-run lines call for, sorted. With options that
// leave the target size at the native size, a game fits no mode when no
// mode is at least as wide and as tall.
std::vector<std::string> CountedByHand(
    const std::vector<std::string>& dry_run,
    const std::vector<std::pair<int, int>>& modes) {
  // In both maps the value holds the number of games first and the sum of their stretch flags
  // second. `given` is keyed by the size of the mode a game was given, `no_fit` by the game's own
  // size and orientation.
  std::map<std::pair<int, int>, std::pair<int, int>> given;
  std::map<std::tuple<int, int, char>, std::pair<int, int>> no_fit;
  for (const std::string& line : dry_run) {
    char name[256];
    int w = 0, h = 0, gw = 0, gh = 0, stretch = 0;
    char orientation = 0;
    // The limit of 255 leaves room for the terminating zero in `name`. A line that does not yield
    // seven values fails the test but is still counted, with zeros for what was not read, so the
    // table comparison may fail as well.
    EXPECT_EQ(std::sscanf(line.c_str(), "%255s %dx%d %c -> %dx%d hwstretch %d",
                          name, &w, &h, &orientation, &gw, &gh, &stretch),
              7)
        << line;
    // A size seen for the first time starts at {0, 0}, so no separate insertion is needed.
    auto& mode = given[{gw, gh}];
    ++mode.first;
    mode.second += stretch;
    // Width and height must both be met by the same mode, and an equal size fits. With modes
    // 320x240 and 256x256, a 300x250 game fits neither: the first is too low and the second too
    // narrow.
    const bool fits = std::any_of(modes.begin(), modes.end(), [&](auto m) {
      return m.first >= w && m.second >= h;
    });
    if (!fits) {
      // Such a game is counted a second time here, on top of its place under the mode it was
      // given.
      auto& size = no_fit[{w, h, orientation}];
      ++size.first;
      size.second += stretch;
    }
  }
  std::vector<std::string> rows;
  for (const auto& [size, counts] : given) {
    // The orientation column stays empty in these rows: three games given 320x240, one of them
    // stretched, make "mode,320,240,,3,1".
    rows.push_back("mode," + std::to_string(size.first) + "," +
                   std::to_string(size.second) + ",," +
                   std::to_string(counts.first) + "," +
                   std::to_string(counts.second));
  }
  for (const auto& [key, counts] : no_fit) {
    // The orientation is appended as a char and so appears as its letter; std::to_string would
    // print its character code.
    rows.push_back("no mode fits," + std::to_string(std::get<0>(key)) + "," +
                   std::to_string(std::get<1>(key)) + "," + std::get<2>(key) +
                   "," + std::to_string(counts.first) + "," +
                   std::to_string(counts.second));
  }
  // The order is that of text, where "mode,1024" comes before "mode,320". The test sorts the
  // printed table the same way, so the order of the printed rows is not checked.
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(ReportTest, AgreesWithTheDryRunLinesCountedByHand) {
  const std::string catalogue = kSource + "/data/DaviriRUR.txt";
  struct Row {
    std::string listing;
    std::vector<std::string> options;
    bool expect_no_fit;  // the fixture has games no mode fits
  };
  // A new row needs options that keep the target size native, because CountedByHand compares
  // native sizes with the modes, and a listing that gives more than five dry-run lines.
  const Row rows[] = {
      {kSource + "/tests/fixtures/report_listing.txt", {}, true},
      {kSource + "/tests/fixtures/report_listing.txt",
       {"--tall", "none"},
       true},
      {kSource + "/tests/fixtures/report_listing.txt",
       {"--tall", "interlace", "--d3d"},
       true},
      {kSource + "/tests/fixtures/listxml_small.xml", {}, false},
  };
  for (const Row& row : rows) {
    const std::string what =
        row.listing + " " + ::testing::PrintToString(row.options);
    std::vector<std::string> args = {"--listing", row.listing, "--catalogue",
                                     catalogue,   "--dry-run", "--report=csv"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.exit_code, 0) << what << run.err;

    // The dry-run lines, then the table.
    const std::vector<std::string> lines = Lines(run.out);
    const auto header = std::find(lines.begin(), lines.end(), kCsvHeader);
    // Without the heading, `header + 1` below would step past the end, so the test has to stop
    // here.
    ASSERT_NE(header, lines.end()) << what << run.out;
    const std::vector<std::string> dry_run(lines.begin(), header);
    std::vector<std::string> table(header + 1, lines.end());
    std::sort(table.begin(), table.end());
    // An empty run would agree with an empty table and prove nothing.
    ASSERT_GT(dry_run.size(), 5u) << what;
    const std::vector<std::string> expected =
        CountedByHand(dry_run, CatalogueModes(catalogue));
    EXPECT_EQ(table, expected) << what;
    // Checks that the listing still covers the case it was chosen for; rfind with position 0 tests
    // whether the row starts with that text.
    EXPECT_EQ(std::any_of(expected.begin(), expected.end(),
                          [](const std::string& r) {
                            return r.rfind("no mode fits,", 0) == 0;
                          }),
              row.expect_no_fit)
        << what;

    // Without --dry-run, the files are written and the table is the same.
    TempFolder ini;
    // With no dry-run lines in the output, the heading is expected as the very first line. Each
    // row writes into a new folder.
    std::vector<std::string> writing = {
        "--listing",   row.listing, "--ini-dir",    ini.path(),
        "--catalogue", catalogue,   "--report=csv", "-q"};
    writing.insert(writing.end(), row.options.begin(), row.options.end());
    const CliRun written = RunCli(writing);
    ASSERT_EQ(written.exit_code, 0) << what << written.err;
    std::vector<std::string> written_table = Lines(written.out);
    // front() and erase() below are undefined on an empty vector.
    ASSERT_FALSE(written_table.empty()) << what;
    EXPECT_EQ(written_table.front(), kCsvHeader) << what;
    written_table.erase(written_table.begin());
    std::sort(written_table.begin(), written_table.end());
    EXPECT_EQ(written_table, expected) << what;
  }
}

// No games is still a successful run: the text form must equal a default-built ModeReport, and the
// CSV form is the heading alone. The bare option has to behave like "text".
TEST(ReportTest, AnEmptyListingGivesEmptyTables) {
  TempFolder dir;
  WriteFile(dir / "empty.txt", "");
  WriteFile(dir / "DaviriRUR.txt", "320 240\n");
  struct Row {
    std::string option;
    std::string out;
  };
  const Row rows[] = {
      {"--report", FormatReportText(ModeReport())},
      {"--report=text", FormatReportText(ModeReport())},
      {"--report=csv", kCsvHeader + "\n"},
  };
  for (const Row& row : rows) {
    const CliRun run =
        RunCli({"--listing", dir / "empty.txt", "--dry-run", "--catalogue",
                dir / "DaviriRUR.txt", row.option});
    EXPECT_EQ(run.exit_code, 0) << row.option << run.err;
    EXPECT_EQ(run.out, row.out) << row.option;
  }
}

// The listing x.txt is never created, so the error has to name the option rather than the absent
// file, and nothing may reach standard output.
TEST(ReportTest, AnUnknownFormatIsAUsageError) {
  TempFolder dir;
  WriteFile(dir / "DaviriRUR.txt", "320 240\n");
  const CliRun run =
      RunCli({"--listing", dir / "x.txt", "--dry-run", "--catalogue",
              dir / "DaviriRUR.txt", "--report=xls"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_THAT(run.err, HasSubstr("--report"));
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace qv::test
