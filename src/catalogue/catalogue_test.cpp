/*
 * Checks how catalogue text becomes entries, two resolution lists and default selections, and what
 * is left behind when a load fails. Text cases go through Load, which feeds a string to the line
 * reader without a disk. File cases go through LoadFile or LoadCatalogueFromPlaces over a
 * FakeDisk, whose members say which files exist, cannot be opened or fail while being read. Load
 * and LoadFile pass their result through ErrorOf, so those tests also check that the returned flag
 * and the error text agree. Each load gets a new Catalogue, because the loader expects an empty
 * one.
 */
#include "catalogue/catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/line_reader.h"
#include "platform/paths.h"
#include "test_support.h"

namespace qv {
namespace {

using test::FakeDisk;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Spelled out here instead of using kListIndexError, so a change to the header's text fails these
// tests.
constexpr const char kIndexError[] = "List index out of bounds (1)";

// The loader's error text, "" after a load that succeeded. A load reports
// failure exactly when it gives an error text.
std::string ErrorOf(bool loaded, const std::string& error) {
  // Has to be an EXPECT: the ASSERT macros return without a value and do not compile in a function
  // that returns a string.
  EXPECT_EQ(loaded, error.empty()) << error;
  return error;
}

std::string Load(const std::string& text, Catalogue& catalogue) {
  LineReader reader(MakeStringSource(text));
  std::string error;
  // ErrorOf takes the text by const reference, so it sees what the load wrote whichever argument
  // is evaluated first. Passed by value, the string could be copied while still empty.
  return ErrorOf(LoadCatalogue(reader, catalogue, &error), error);
}

// The same check as Load, but starting from a path, so errors in opening the file are covered too.
std::string LoadFile(Disk& disk, const std::string& path,
                     Catalogue& catalogue) {
  std::string error;
  return ErrorOf(LoadCatalogueFile(disk, path, catalogue, &error), error);
}

::testing::Matcher<const CatalogueEntry&> Entry(const std::string& width,
                                                const std::string& height,
                                                const std::string& tag) {
  // The field names given here appear in a failure message, which shows which of the three strings
  // differs.
  return ::testing::AllOf(
      Field("width", &CatalogueEntry::width, width),
      Field("height", &CatalogueEntry::height, height),
      Field("orientation", &CatalogueEntry::orientation, tag));
}

// One line of the file, and what it adds.
struct LineCase {
  std::string line;
  // Empty for a line that is skipped, as are the two lists below.
  std::vector<CatalogueEntry> entries;
  std::vector<std::string> non_interlace;
  std::vector<std::string> interlace;  // after "Auto"
};

// GoogleTest finds this by argument type, so it must stay in the namespace of LineCase. The
// brackets make leading and trailing spaces visible in a failure, as in "[640 480 ]".
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << "[" << c.line << "]";
}

class CatalogueLineTest : public ::testing::TestWithParam<LineCase> {};

// Loads one line alone in a new catalogue. The same body serves data lines and skipped lines; a
// skipped line must still load without an error.
TEST_P(CatalogueLineTest, AddsWhatTheLineKindCallsFor) {
  const LineCase& c = GetParam();
  Catalogue catalogue;
  ASSERT_EQ(Load(c.line + "\n", catalogue), "");
  // Stops the test on a wrong count, because the loop below indexes catalogue.entries by the size
  // of the expected list.
  ASSERT_EQ(catalogue.entries.size(), c.entries.size());
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    EXPECT_THAT(catalogue.entries[i],
                Entry(c.entries[i].width, c.entries[i].height,
                      c.entries[i].orientation));
  }
  EXPECT_THAT(catalogue.non_interlace, ElementsAreArray(c.non_interlace));
  // "Auto" heads the list even when the line itself adds nothing, so the rows leave it out and it
  // is put in front here.
  std::vector<std::string> interlace = {"Auto"};
  interlace.insert(interlace.end(), c.interlace.begin(), c.interlace.end());
  EXPECT_THAT(catalogue.interlace, ElementsAreArray(interlace));
}

// The second field alone picks the list, and the item is built from the text as written. "0x121"
// is read as hexadecimal 289, one over the limit of 288, so "320x0x121" goes to the interlace
// list; a reading that stopped at the x would give 0 and the other list. An empty height or "abc"
// counts as low. "# 320 240" has the height 320, not 240. Only a space separates fields, so in "\t
// 224" the tab is the width.
INSTANTIATE_TEST_SUITE_P(
    DataLines, CatalogueLineTest,
    ::testing::Values(
        LineCase{"320 240", {{"320", "240", ""}}, {"320x240"}, {}},
        // Heights above 288 go to the interlace list.
        LineCase{"640 480", {{"640", "480", ""}}, {}, {"640x480"}},
        LineCase{"800 600 VERT", {{"800", "600", "vert"}}, {}, {"800x600"}},
        LineCase{"384 288", {{"384", "288", ""}}, {"384x288"}, {}},
        LineCase{"384 289", {{"384", "289", ""}}, {}, {"384x289"}},
        // Two spaces: an empty height and the next field as the tag.
        LineCase{"640  480", {{"640", "", "480"}}, {"640x"}, {}},
        LineCase{"640 480 ", {{"640", "480", ""}}, {}, {"640x480"}},
        LineCase{
            "640 480 vert extra", {{"640", "480", "vert"}}, {}, {"640x480"}},
        // The height value is the number the text begins with.
        LineCase{"640 480i", {{"640", "480i", ""}}, {}, {"640x480i"}},
        LineCase{"640 abc", {{"640", "abc", ""}}, {"640xabc"}, {}},
        LineCase{"320 $120", {{"320", "$120", ""}}, {"320x$120"}, {}},
        LineCase{"320 0x121", {{"320", "0x121", ""}}, {}, {"320x0x121"}},
        // Tags keep every byte but A to Z, which are lower-cased.
        LineCase{"320 240 Vert", {{"320", "240", "vert"}}, {"320x240"}, {}},
        LineCase{
            "320 240 VERT\xC9", {{"320", "240", "vert\xC9"}}, {"320x240"}, {}},
        LineCase{"320 240 horizontal",
                 {{"320", "240", "horizontal"}},
                 {"320x240"},
                 {}},
        // Widths and heights are kept as written.
        LineCase{"0320 0240 x", {{"0320", "0240", "x"}}, {"0320x0240"}, {}},
        // No comment syntax: any other first field makes an entry.
        LineCase{"# 320 240", {{"#", "320", "240"}}, {}, {"#x320"}},
        LineCase{"# 240 320", {{"#", "240", "320"}}, {"#x240"}, {}},
        LineCase{"hh 320 240", {{"hh", "320", "240"}}, {}, {"hhx320"}},
        LineCase{"\t 224", {{"\t", "224", ""}}, {"\tx224"}, {}}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
      // Test names may hold only letters, digits and underscores, so the index is used instead of
      // the line's text. Inserting a row renumbers the ones after it.
      return "Line" + std::to_string(info.index);
    });

// A line is skipped when its first field is empty or is exactly "h" or "H"; "hh" in the rows above
// makes an entry. The lone "h" shows that this is decided before the second field is asked for,
// since any other single field is an error.
INSTANTIATE_TEST_SUITE_P(
    SkippedLines, CatalogueLineTest,
    ::testing::Values(LineCase{"", {}, {}, {}},
                      LineCase{" 320 240", {}, {}, {}},
                      LineCase{"  ", {}, {}, {}},
                      LineCase{"h 320 240", {}, {}, {}},
                      LineCase{"H Width Height Orientation", {}, {}, {}},
                      LineCase{"h", {}, {}, {}}, LineCase{"H", {}, {}, {}}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
      return "Skip" + std::to_string(info.index);
    });

// Mixes both kinds of mode with skipped lines in mid-file. "256 224" stands twice and must give
// two entries and two items: nothing is merged or sorted.
TEST(CatalogueTest, KeepsFileOrderAcrossBothListsAndRepeats) {
  Catalogue catalogue;
  ASSERT_EQ(Load("H width height\n"
                 "640 480\n"
                 "256 224\n"
                 "\n"
                 "h 1 1\n"
                 "800 600 vert\n"
                 " 100 100\n"
                 "256 224\n"
                 "320 240 VERT\n",
                 catalogue),
            "");
  EXPECT_THAT(catalogue.entries,
              ElementsAre(Entry("640", "480", ""), Entry("256", "224", ""),
                          Entry("800", "600", "vert"), Entry("256", "224", ""),
                          Entry("320", "240", "vert")));
  EXPECT_THAT(catalogue.non_interlace,
              ElementsAre("256x224", "256x224", "320x240"));
  EXPECT_THAT(catalogue.interlace, ElementsAre("Auto", "640x480", "800x600"));
  // Three low modes are too few for the 23rd to be chosen, so the first is selected.
  EXPECT_EQ(catalogue.non_interlace_default, 0);
  EXPECT_EQ(catalogue.interlace_default, 0);
}

TEST(CatalogueTest, EmptyFileGivesOnlyAutoSelected) {
  Catalogue catalogue;
  ASSERT_EQ(Load("", catalogue), "");
  EXPECT_THAT(catalogue.entries, IsEmpty());
  EXPECT_THAT(catalogue.non_interlace, IsEmpty());
  // There is no item to select here, while the interlace list always has "Auto" at index 0 after a
  // complete load.
  EXPECT_EQ(catalogue.non_interlace_default, -1);
  EXPECT_THAT(catalogue.interlace, ElementsAre("Auto"));
  EXPECT_EQ(catalogue.interlace_default, 0);
}

// The carriage return must go with the line end. Left in place, the "\r\n" line would be a single
// field and stop the load with the index error, and "320 240\r\n" would keep a stray byte in its
// height.
TEST(CatalogueTest, ReadsCrLfLinesAndALastLineWithoutLineEnd) {
  Catalogue catalogue;
  ASSERT_EQ(Load("h w h\r\n"
                 "\r\n"
                 "320 240\r\n"
                 "800 600 VERT\r\n"
                 "384 288",
                 catalogue),
            "");
  EXPECT_THAT(catalogue.entries,
              ElementsAre(Entry("320", "240", ""), Entry("800", "600", "vert"),
                          Entry("384", "288", "")));
  EXPECT_THAT(catalogue.non_interlace, ElementsAre("320x240", "384x288"));
  EXPECT_THAT(catalogue.interlace, ElementsAre("Auto", "800x600"));
}

// The default of the non-interlace list: the 23rd item once there are more
// than 22, else the first; taller modes do not count.
struct DefaultCase {
  int low_modes;
  int tall_modes;
  // Zero-based index into non_interlace, so 22 means the 23rd item; -1 when the list is empty.
  int expected_default;
};

class CatalogueDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(CatalogueDefaultTest, SelectsTheTwentyThirdWhenThereIsOne) {
  const DefaultCase& c = GetParam();
  std::string text = "H modes\n";
  // Low modes are numbered by height, from 200 up, so each item tells its own position. This holds
  // for at most 89 of them: the 90th would be 289 lines high and land in the other list.
  for (int i = 0; i < c.low_modes; ++i) {
    text += std::to_string(200 + i) + " " + std::to_string(200 + i) + "\n";
    // Tall modes are put between the low ones, so a default counted over all modes would differ
    // from one counted over the low list.
    if (i < c.tall_modes) text += "640 480\n";
  }
  // Adds the tall modes that found no low one to follow: all three for {0, 3}, and eight for {22,
  // 30}.
  for (int i = c.low_modes; i < c.tall_modes; ++i) text += "640 480\n";
  Catalogue catalogue;
  ASSERT_EQ(Load(text, catalogue), "");
  // Also guards the read of item 22 further down, which needs at least 23 items.
  ASSERT_EQ(catalogue.non_interlace.size(),
            static_cast<std::size_t>(c.low_modes));
  EXPECT_EQ(catalogue.non_interlace_default, c.expected_default);
  EXPECT_EQ(catalogue.interlace_default, 0);
  if (c.expected_default == 22) {
    // The low mode with i = 22 is 222 by 222. For {24, 2} it is the 25th mode of the file but
    // still the 23rd of its list.
    EXPECT_EQ(catalogue.non_interlace[22], "222x222");
  }
}

// The pair 22 and 23 brackets the change of default. {22, 30} has 52 modes in all and still
// selects the first.
INSTANTIATE_TEST_SUITE_P(
    Counts, CatalogueDefaultTest,
    ::testing::Values(DefaultCase{0, 0, -1}, DefaultCase{0, 3, -1},
                      DefaultCase{1, 0, 0}, DefaultCase{22, 0, 0},
                      DefaultCase{22, 30, 0}, DefaultCase{23, 0, 22},
                      DefaultCase{24, 2, 22}, DefaultCase{40, 0, 22}));

// The fourth line has a tab and no space, so it is one field. The two modes before it stay, the
// two after it are never added, and both defaults keep their initial -1.
TEST(CatalogueErrorTest, SingleFieldLineStopsTheLoadAndKeepsWhatCameBefore) {
  Catalogue catalogue;
  const std::string error = Load(
      "h w h\n"
      "320 240\n"
      "640 480\n"
      "320\t240\n"
      "800 600\n"
      "256 224\n",
      catalogue);
  EXPECT_EQ(error, kIndexError);
  EXPECT_THAT(catalogue.entries,
              ElementsAre(Entry("320", "240", ""), Entry("640", "480", "")));
  EXPECT_THAT(catalogue.non_interlace, ElementsAre("320x240"));
  EXPECT_THAT(catalogue.interlace, ElementsAre("Auto", "640x480"));
  EXPECT_EQ(catalogue.non_interlace_default, -1);
  EXPECT_EQ(catalogue.interlace_default, -1);
}

TEST(CatalogueErrorTest, SingleFieldFirstLineLeavesOnlyAuto) {
  // Covers a bad line with a good one after it, one without a line end, and one whose carriage
  // return must not count as a second field.
  for (const char* text : {"320\n", "vert\n320 240\n", "320", "x\r\n"}) {
    Catalogue catalogue;
    EXPECT_EQ(Load(text, catalogue), kIndexError) << text;
    EXPECT_THAT(catalogue.entries, IsEmpty()) << text;
    EXPECT_THAT(catalogue.non_interlace, IsEmpty()) << text;
    EXPECT_THAT(catalogue.interlace, ElementsAre("Auto")) << text;
    EXPECT_EQ(catalogue.non_interlace_default, -1) << text;
    EXPECT_EQ(catalogue.interlace_default, -1) << text;
  }
}

// A file of more modes than a card has is refused at the first mode over
// the limit, whatever else it holds, and reads no further.
TEST(CatalogueErrorTest, TooManyModesStopTheLoadAtTheFirstOverTheLimit) {
  std::string text = "h w h\n";
  // Each pass adds exactly one mode, but every second pass also adds an empty line and a line
  // starting with a space. The file thus has about twice as many lines as modes, which shows that
  // the limit counts modes, not lines.
  for (std::size_t i = 0; i < kMaxCatalogueModes; ++i) {
    text += (i % 2 == 0 ? "320 240\n" : "\n 1 2\n640 480 vert\n");
  }
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "one mode over" : "at the limit");
    Catalogue catalogue;
    // "256 224" is mode 10001 and must be refused. The lone "320" after it would give the index
    // error instead if the load read on.
    const std::string error =
        Load(over ? text + "256 224\n320\n" : text, catalogue);
    EXPECT_EQ(error, over ? kTooManyModes : "");
    EXPECT_EQ(catalogue.entries.size(), kMaxCatalogueModes);
    // The extra one is "Auto". Half of the modes are low and half tall, so the lists hold 5000 and
    // 5001 items.
    EXPECT_EQ(catalogue.non_interlace.size() + catalogue.interlace.size(),
              kMaxCatalogueModes + 1);
    // With 5000 low modes the 23rd is the default at the limit; one mode more makes the load
    // incomplete, so none is set.
    EXPECT_EQ(catalogue.non_interlace_default, over ? -1 : 22);
  }
  // The number is written separately in the limit and in its error text; this fails when only one
  // of them is changed.
  EXPECT_THAT(kTooManyModes, HasSubstr(std::to_string(kMaxCatalogueModes)));
}

TEST(CatalogueErrorTest, MissingFileIsFileNotFoundAndAddsNothing) {
  FakeDisk disk;
  Catalogue catalogue;
  EXPECT_EQ(LoadFile(disk, "/prog/DaviriRUR.txt", catalogue), "File not found");
  EXPECT_THAT(catalogue.entries, IsEmpty());
  EXPECT_THAT(catalogue.non_interlace, IsEmpty());
  // Without "Auto", a file that was never opened can be told from an empty one, which does add it.
  EXPECT_THAT(catalogue.interlace, IsEmpty());
  EXPECT_EQ(catalogue.non_interlace_default, -1);
  EXPECT_EQ(catalogue.interlace_default, -1);
}

TEST(CatalogueErrorTest, UnreadableFileGivesTheDiskTextAndAddsNothing) {
  FakeDisk disk;
  // The content is valid, so only the mark on the next line can make the load fail.
  disk.files["/prog/DaviriRUR.txt"] = "320 240\n";
  disk.unreadable.insert("/prog/DaviriRUR.txt");
  Catalogue catalogue;
  EXPECT_EQ(LoadFile(disk, "/prog/DaviriRUR.txt", catalogue),
            kFileAccessDenied);
  EXPECT_THAT(catalogue.entries, IsEmpty());
  EXPECT_THAT(catalogue.interlace, IsEmpty());
}

TEST(CatalogueErrorTest, ReadErrorMidFileGivesItsTextAndNoDefaults) {
  FakeDisk disk;
  disk.files["/prog/DaviriRUR.txt"] = "320 240\n640 480\n";
  disk.read_errors["/prog/DaviriRUR.txt"] = "Bad sector";
  Catalogue catalogue;
  // Asks only that the disk's text is contained, leaving room for other words around it.
  EXPECT_THAT(LoadFile(disk, "/prog/DaviriRUR.txt", catalogue),
              HasSubstr("Bad sector"));
  EXPECT_EQ(catalogue.non_interlace_default, -1);
  EXPECT_EQ(catalogue.interlace_default, -1);
  // Whatever was read stays consistent: every entry has its item.
  EXPECT_LE(catalogue.entries.size(), 2u);
  // The extra one is "Auto", present once the file has opened, even if no entry was read before
  // the error.
  EXPECT_EQ(catalogue.non_interlace.size() + catalogue.interlace.size(),
            catalogue.entries.size() + 1);
}

TEST(CatalogueTest, LoadsTheNamedFileThroughTheDisk) {
  FakeDisk disk;
  disk.files["/prog/DaviriRUR.txt"] = "H\n320 240\n512 448\n";
  // A decoy: if the folder in the path were ignored, its "1 1" could turn up among the entries.
  disk.files["/other/DaviriRUR.txt"] = "1 1\n";
  Catalogue catalogue;
  ASSERT_EQ(LoadFile(disk, "/prog/DaviriRUR.txt", catalogue), "");
  EXPECT_THAT(catalogue.entries,
              ElementsAre(Entry("320", "240", ""), Entry("512", "448", "")));
  EXPECT_THAT(catalogue.non_interlace, ElementsAre("320x240"));
  EXPECT_THAT(catalogue.interlace, ElementsAre("Auto", "512x448"));
  EXPECT_EQ(catalogue.non_interlace_default, 0);
  EXPECT_EQ(catalogue.interlace_default, 0);
}

TEST(CataloguePlacesTest, BesideTheProgramThenTheSharedDataFolder) {
  struct Row {
    const char* program_folder;
    std::vector<std::string> places;
  };
  // The second place starts from the parent folder. For "/bin" that is the root, and for "tools",
  // which names no parent, it is ".".
  const Row rows[] = {
      {"/usr/bin",
       {"/usr/bin/DaviriRUR.txt", "/usr/share/quorvane-tool/DaviriRUR.txt"}},
      {"/opt/q/build/bin",
       {"/opt/q/build/bin/DaviriRUR.txt",
        "/opt/q/build/share/quorvane-tool/DaviriRUR.txt"}},
      // `|` stands for the separator the system puts after a folder that
      // has none of its own: `/`, or on Windows `\`.
      // Every separator the one the system puts, not a `/` amid them.
      {"/bin", {"/bin/DaviriRUR.txt", "|share|quorvane-tool|DaviriRUR.txt"}},
      {"tools", {"tools|DaviriRUR.txt", ".|share|quorvane-tool|DaviriRUR.txt"}},
  };
  // The joined path is "a", the separator, then "b", so index 1 holds the system's own separator.
  const char separator = JoinPath("a", "b")[1];
  std::vector<Row> all(std::begin(rows), std::end(rows));
  // On Windows, a program folder as the system names it.
  if (separator == '\\') {
    all.push_back({"C:\\q\\bin",
                   {"C:\\q\\bin\\DaviriRUR.txt",
                    "C:\\q\\share\\quorvane-tool\\DaviriRUR.txt"}});
  }
  for (const Row& row : all) {
    // Works on a copy because the row is const; the `|` marks become real separators before the
    // comparison.
    std::vector<std::string> places = row.places;
    for (std::string& place : places) {
      std::replace(place.begin(), place.end(), '|', separator);
    }
    EXPECT_EQ(CataloguePlaces(row.program_folder), places)
        << row.program_folder;
  }
}

TEST(CataloguePlacesTest, TheFirstPlaceHoldingAFileIsLoaded) {
  const std::vector<std::string> places = {"/a/DaviriRUR.txt",
                                           "/b/DaviriRUR.txt"};
  struct Row {
    const char* what;
    std::map<std::string, std::string> files;
    std::set<std::string> unreadable;
    std::string loaded_from;  // "" when none
    // Shows which file was read: "320x240" comes only from /a and "640x240" only from /b.
    std::vector<std::string> non_interlace;
  };
  const Row rows[] = {
      {"beside the program",
       {{"/a/DaviriRUR.txt", "320 240\n"}, {"/b/DaviriRUR.txt", "640 240\n"}},
       {},
       "/a/DaviriRUR.txt",
       {"320x240"}},
      {"only in the data folder",
       {{"/b/DaviriRUR.txt", "640 240\n"}},
       {},
       "/b/DaviriRUR.txt",
       {"640x240"}},
      // A file that is there but cannot be read is not passed over for
      // another one: its error is the answer.
      {"unreadable beside the program",
       {{"/a/DaviriRUR.txt", "320 240\n"}, {"/b/DaviriRUR.txt", "640 240\n"}},
       {"/a/DaviriRUR.txt"},
       "/a/DaviriRUR.txt",
       {}},
  };
  for (const Row& row : rows) {
    FakeDisk disk;
    disk.files = row.files;
    disk.unreadable = row.unreadable;
    Catalogue catalogue;
    std::string loaded_from;
    std::string error;
    const bool loaded =
        LoadCatalogueFromPlaces(disk, places, catalogue, &loaded_from, &error);
    // Set for the unreadable file as well, so a filled loaded_from says which file was chosen, not
    // that it loaded.
    EXPECT_EQ(loaded_from, row.loaded_from) << row.what;
    // The rows hold no malformed text, so a load succeeds exactly when no file is marked
    // unreadable.
    EXPECT_EQ(loaded, row.unreadable.empty()) << row.what << error;
    EXPECT_EQ(error.empty(), loaded) << row.what << error;
    EXPECT_EQ(catalogue.non_interlace, row.non_interlace) << row.what;
  }
}

TEST(CataloguePlacesTest, NoFileAnywhereNamesEveryPlaceAndAddsNothing) {
  FakeDisk disk;
  // Lies outside both places, so it must not be found.
  disk.files["/elsewhere/DaviriRUR.txt"] = "320 240\n";
  // Takes the places from CataloguePlaces, so the two functions are tested together: /opt/q/bin,
  // then the data folder under /opt/q.
  const std::vector<std::string> places = CataloguePlaces("/opt/q/bin");
  Catalogue catalogue;
  std::string loaded_from;
  std::string error;
  EXPECT_FALSE(
      LoadCatalogueFromPlaces(disk, places, catalogue, &loaded_from, &error));
  // Only the start is fixed, because the names of the places follow in the same text.
  EXPECT_THAT(error, ::testing::StartsWith("File not found"));
  for (const std::string& place : places) EXPECT_THAT(error, HasSubstr(place));
  EXPECT_EQ(loaded_from, "");
  EXPECT_THAT(catalogue.entries, IsEmpty());
  EXPECT_THAT(catalogue.interlace, IsEmpty());
}

}  // namespace
}  // namespace qv
