/*
 * Runs the XML listing reader over fixtures and small hand-written listings, and checks the games,
 * host calls, byte counts and errors that come out. Most tests take the same path: a text goes
 * into a ByteSource, an XmlListingReader is built on it with a recording host, and AllGames()
 * drains it into short strings that are compared as a list. Three parameterized suites hold their
 * cases in tables: the rules for one machine, what may stand before or around the root element,
 * and listings that end in an error. PieceSource sets how many bytes arrive per read, because
 * results must not depend on where the text is split.
 */
#include "generate/xml_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generate/listing_parser.h"
#include "platform/line_reader.h"
#include "test_support.h"

namespace qv {
namespace {

// The file is opened in binary so that its bytes, line ends included, arrive unchanged. A file
// that cannot be opened fails the test without ending it; the result is then "", and a reader
// given that raises its error for an empty listing.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/fixtures/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using test::RecordingHost;

// Hands out a text `piece` bytes at a time.
class PieceSource : public ByteSource {
 public:
  // `piece` must be at least 1: with 0 the first Read() would return 0, which the reader takes as
  // the end of the text.
  PieceSource(std::string text, std::size_t piece)
      : text_(std::move(text)), piece_(piece) {}
  // Returns the smallest of the room offered, the piece size and what is left. A text of 10 bytes
  // in pieces of 3 comes as 3, 3, 3, 1 and then 0 at every further call. It never fails, so the
  // error string stays untouched.
  std::ptrdiff_t Read(char* buffer, std::size_t size, std::string*) override {
    const std::size_t count = std::min({size, piece_, text_.size() - at_});
    std::copy_n(text_.data() + at_, count, buffer);
    at_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  // A fixed number that does not depend on the text, so a test can tell that the reader passes on
  // its source's hint instead of working out a size of its own.
  std::int64_t SizeHint() const override { return 4242; }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// Puts a game into one string, such as "a 224x256 vertical", so that a failed comparison prints
// something readable.
std::string Describe(const Game& g) {
  return g.name + " " + std::to_string(g.width) + "x" +
         std::to_string(g.height) + (g.vertical ? " vertical" : "");
}

// Every game that `source` delivers, as "name WxH[ vertical]".
std::vector<std::string> AllGames(GameSource& source) {
  std::vector<std::string> games;
  Game game;
  NextResult result;
  // One Game is refilled on every round, so it is described before the next call. The loop ends on
  // any result but kGame; the check after it tells a real end from a stop. A ReadError passes
  // straight through, and the games gathered so far are lost with it.
  while ((result = source.Next(game)) == NextResult::kGame) {
    games.push_back(Describe(game));
  }
  EXPECT_EQ(result, NextResult::kEnd);
  return games;
}

// The reader keeps references to the source and the host. The source is declared before the reader
// and so outlives it; the host belongs to the caller.
std::vector<std::string> XmlGames(const std::string& xml, ReadHost& host) {
  auto source = MakeStringSource(xml);
  XmlListingReader reader(*source, host);
  return AllGames(reader);
}

std::string Listing(const std::string& machines) {
  return "<?xml version=\"1.0\"?>\n<mame build=\"test\">\n" + machines +
         "</mame>\n";
}

// The games of the fixture, worked out from the rules: devices, the BIOS and
// the set that does not run are skipped; the machine without a display, the
// vector and svg screens, and the machine whose first screen is a vector one
// are passed over; rotate 90 and 270 swap width and height.
const std::vector<std::string> kFixtureGames = {
    "sidescroll 384x224",       "mazerun 224x288 vertical",
    "blastup 224x256 vertical", "pocketlcd 160x144",
    "twinscreen 256x224",       "chasequote 304x240",
    "mixedcase 320x240",
};

// Covers the whole path from file to games, order included, since the lists are compared element
// by element.
TEST(XmlListingReader, DeliversTheFixtureGames) {
  RecordingHost host;
  EXPECT_EQ(XmlGames(ReadFixture("listxml_small.xml"), host), kFixtureGames);
}

// Both readers go through the same AllGames(), so a difference can come from the readers or the
// two fixtures, not from how the games are collected.
TEST(XmlListingReader, GivesTheSameGamesAsTheTextListing) {
  RecordingHost xml_host;
  const auto from_xml = XmlGames(ReadFixture("listxml_small.xml"), xml_host);

  RecordingHost text_host;
  LineReader lines(
      MakeStringSource(ReadFixture("listxml_small_as_listinfo.txt")));
  ListingParser parser(lines, text_host);
  const auto from_text = AllGames(parser);

  EXPECT_EQ(from_xml, from_text);
  // Two empty lists would also be equal; the size check rules that out.
  EXPECT_EQ(from_xml.size(), kFixtureGames.size());
}

// The expected list has 11 names against 7 delivered games: pinmech, vecwar, svgtoy and vecfirst
// are passed over inside Next(), which reports them to the host and then reads on without
// returning.
TEST(XmlListingReader, ShowsEveryCountedMachineOnceAndPumpsOnce) {
  RecordingHost host;
  XmlGames(ReadFixture("listxml_small.xml"), host);
  // Skipped machines (sysbios, soundchip, cpuboard, brokenset) never show;
  // passed-over ones do, as a game block without a usable video line does.
  const std::vector<std::string> expected = {
      "sidescroll", "mazerun",    "blastup",   "pinmech",
      "vecwar",     "svgtoy",     "pocketlcd", "twinscreen",
      "vecfirst",   "chasequote", "mixedcase"};
  std::vector<std::string> events;
  for (const std::string& name : expected) {
    // The order matters: Next() asks for a stop before it shows the name, and pumps after it.
    // Comparing the full event list also catches an extra or repeated call.
    events.insert(events.end(), {"stop?", "status:" + name, "pump"});
  }
  EXPECT_EQ(host.events, events);
}

struct MachineCase {
  const char* what;
  const char* machine;
  const char* expected;  // "" when nothing is delivered
};

class XmlMachineTest : public testing::TestWithParam<MachineCase> {};

TEST_P(XmlMachineTest, DeliversWhatTheRulesSay) {
  SCOPED_TRACE(GetParam().what);
  RecordingHost host;
  const auto games = XmlGames(Listing(GetParam().machine), host);
  const std::string expected = GetParam().expected;
  if (expected.empty()) {
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(games.empty()) << games.front();
  } else {
    // Comparing with a list of one also fails when a second game is delivered, for instance from a
    // later display.
    EXPECT_EQ(games, std::vector<std::string>{expected});
  }
}

// Cases with elements on lines of their own also exercise the line filter that runs ahead of the
// parser. Worked example: rotate 90 with width 256 and height 224 gives "a 224x256 vertical".
// Nesting is judged by depth: a display directly in a machine is at depth 3, while one inside a
// port or slot is at depth 4 and is ignored, so the machine's own display can still decide later.
const MachineCase kMachineCases[] = {
    {"one-line elements around the display, as the emulator writes them",
     "<machine name=\"a\" sourcefile=\"a.cpp\">\n"
     "\t<rom name=\"a.1\" size=\"4096\" crc=\"0\"/>\r\n"
     "\t<chip type=\"cpu\" tag=\"main\" name=\"Z80\" clock=\"1\"/>\n"
     "\t<display tag=\"screen\" type=\"raster\" rotate=\"90\" width=\"256\" "
     "height=\"224\"/>\n"
     "\t<display tag=\"second\" type=\"raster\" width=\"640\" "
     "height=\"480\"/>\n"
     "\t<sound channels=\"1\"/>\n"
     "</machine>\n",
     "a 224x256 vertical"},
    {"ports and DIP switches around the display, as the emulator writes them",
     "<machine name=\"a\">\n"
     "\t<port tag=\":IN0\">\n\t\t<analog mask=\"1\"/>\n\t</port>\n"
     "\t<dipswitch name=\"Lives\" tag=\":DSW\" mask=\"3\">\n"
     "\t\t<diplocation name=\"SW1\" number=\"1\"/>\n"
     "\t\t<dipvalue name=\"3\" value=\"0\" default=\"yes\"/>\n"
     "\t</dipswitch>\n"
     "\t<display type=\"raster\" width=\"320\" height=\"240\"/>\n"
     "</machine>\n",
     "a 320x240"},
    {"a display in a port of its own lines is not the machine's",
     "<machine name=\"a\">\n<port tag=\"p\">\n"
     "<display type=\"raster\" width=\"640\" height=\"480\"/>\n</port>\n"
     "<display type=\"raster\" width=\"320\" height=\"240\"/>\n</machine>\n",
     "a 320x240"},
    {"no rotate attribute is horizontal",
     R"(<machine name="a"><display type="raster" width="320" height="240"/></machine>)",
     "a 320x240"},
    {"rotate 90 swaps",
     R"(<machine name="a"><display type="raster" rotate="90" width="288" height="224"/></machine>)",
     "a 224x288 vertical"},
    {"rotate 270 swaps",
     R"(<machine name="a"><display type="raster" rotate="270" width="400" height="300"/></machine>)",
     "a 300x400 vertical"},
    {"rotate 180 stays horizontal",
     R"(<machine name="a"><display type="raster" rotate="180" width="400" height="300"/></machine>)",
     "a 400x300"},
    {"lcd counts",
     R"(<machine name="a"><display type="lcd" width="160" height="144"/></machine>)",
     "a 160x144"},
    {"vector is passed over",
     R"(<machine name="a"><display type="vector" width="320" height="240"/></machine>)",
     ""},
    {"unknown type is passed over",
     R"(<machine name="a"><display type="unknown" width="320" height="240"/></machine>)",
     ""},
    {"raster without height is passed over",
     R"(<machine name="a"><display type="raster" width="320"/></machine>)", ""},
    {"raster without width is passed over",
     R"(<machine name="a"><display type="raster" height="240"/></machine>)",
     ""},
    {"no display is passed over",
     R"(<machine name="a"><sound channels="1"/></machine>)", ""},
    {"the first display decides over a later raster one",
     R"(<machine name="a"><display type="svg"/><display type="raster" width="320" height="240"/></machine>)",
     ""},
    {"the first display decides over a later rotated one",
     R"(<machine name="a"><display type="raster" width="256" height="224"/><display type="raster" rotate="90" width="640" height="480"/></machine>)",
     "a 256x224"},
    {"a display nested deeper is not the machine's",
     R"(<machine name="a"><slot name="s"><display type="raster" width="640" height="480"/></slot></machine>)",
     ""},
    {"isdevice yes is skipped",
     R"(<machine name="a" isdevice="yes"><display type="raster" width="320" height="240"/></machine>)",
     ""},
    {"isbios yes is skipped",
     R"(<machine name="a" isbios="yes"><display type="raster" width="320" height="240"/></machine>)",
     ""},
    {"runnable no is skipped",
     R"(<machine name="a" runnable="no"><display type="raster" width="320" height="240"/></machine>)",
     ""},
    {"flags set to no count",
     R"(<machine name="a" isdevice="no" isbios="no" runnable="yes"><display type="raster" width="320" height="240"/></machine>)",
     "a 320x240"},
    {"the name is lower-cased",
     R"(<machine name="MiXeD9"><display type="raster" width="320" height="240"/></machine>)",
     "mixed9 320x240"},
    {"numbers go through the one conversion",
     R"(<machine name="a"><display type="raster" width=" 320px" height="239.9"/></machine>)",
     "a 320x239"},
    {"a size that is not a number is 0",
     R"(<machine name="a"><display type="raster" width="wide" height="240"/></machine>)",
     "a 0x240"},
    {"the older game element counts too",
     R"(<game name="a"><display type="raster" width="320" height="240"/></game>)",
     "a 320x240"},
    {"a display after the machine is not its display",
     R"(<machine name="a"></machine><display type="raster" width="320" height="240"/>)",
     ""},
};

// The generated test names carry just the index of a case, which is why the test body puts `what`
// into the trace.
INSTANTIATE_TEST_SUITE_P(Rules, XmlMachineTest,
                         testing::ValuesIn(kMachineCases));

// With pieces of 1 byte nearly every read ends inside a line, so the reader has to hold back the
// start of a line and join it to what follows.
TEST(XmlListingReader, ReadsTheSameGamesWhateverTheChunks) {
  const std::string xml = ReadFixture("listxml_small.xml");
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
    RecordingHost host;
    PieceSource source(xml, piece);
    XmlListingReader reader(source, host);
    EXPECT_EQ(AllGames(reader), kFixtureGames) << "pieces of " << piece;
    // Position() counts bytes read from the source, not bytes handed to the parser, so lines that
    // the filter drops are included and the total matches the text.
    EXPECT_EQ(reader.Position(), static_cast<std::int64_t>(xml.size()));
    EXPECT_EQ(reader.SizeHint(), 4242);
  }
}

TEST(XmlListingReader, StopsAtTheNextCountedMachine) {
  RecordingHost host;
  auto source = MakeStringSource(ReadFixture("listxml_small.xml"));
  XmlListingReader reader(*source, host);
  Game game;
  ASSERT_EQ(reader.Next(game), NextResult::kGame);
  EXPECT_EQ(game.name, "sidescroll");

  host.stop = true;
  // On a stop, Next() returns before it clears the pending machine or shows its name. A repeated
  // call therefore asks the host again and gives the same answer without reading on.
  EXPECT_EQ(reader.Next(game), NextResult::kStopped);
  EXPECT_EQ(host.statuses.back(), "sidescroll");  // mazerun was not shown
  EXPECT_EQ(reader.Next(game), NextResult::kStopped);

  // The machine it stopped at is still the next one to be read.
  host.stop = false;
  ASSERT_EQ(reader.Next(game), NextResult::kGame);
  EXPECT_EQ(Describe(game), "mazerun 224x288 vertical");
}

// The flag is checked before a machine's status is shown and not again after the pump, so a stop
// raised in between takes effect at the next counted machine.
TEST(XmlListingReader, StopSetWhilePumpingEndsAtTheFollowingMachine) {
  RecordingHost host;
  host.stop_after_statuses = 1;
  auto source = MakeStringSource(ReadFixture("listxml_small.xml"));
  XmlListingReader reader(*source, host);
  Game game;
  // The machine shown before the close still comes through whole.
  ASSERT_EQ(reader.Next(game), NextResult::kGame);
  EXPECT_EQ(game.name, "sidescroll");
  EXPECT_EQ(reader.Next(game), NextResult::kStopped);
}

// A machine that does not count never becomes pending in Next(), so the host is not even asked
// about a stop. The run reaches kEnd, which AllGames() checks, although the flag is set
// throughout.
TEST(XmlListingReader, SkippedMachinesDoNotSeeTheStopFlag) {
  RecordingHost host;
  host.stop = true;
  const auto games = XmlGames(
      Listing(
          R"(<machine name="d" isdevice="yes"><display type="raster" width="1" height="1"/></machine>
                 <machine name="b" isbios="yes"/>)"),
      host);
  EXPECT_TRUE(games.empty());
  EXPECT_TRUE(host.events.empty());
}

// Listings whose root element stands alone on a line, as an empty listing's
// does, after whatever may come before it; and lines before the root that
// only look like one-line elements.
struct RootCase {
  const char* what;
  std::string text;
  std::vector<std::string> games;
};

class XmlRootTest : public testing::TestWithParam<RootCase> {};

// A piece larger than the text delivers it in a single read; pieces of 3 split tags, comment marks
// and CR LF pairs between reads. Most cases expect no games, so what they test is that the reader
// reaches kEnd without an error.
TEST_P(XmlRootTest, ReadsToTheEndWhateverThePieces) {
  const RootCase& c = GetParam();
  for (std::size_t piece : {c.text.size() + 1, std::size_t{3}}) {
    RecordingHost host;
    PieceSource source(c.text, piece);
    XmlListingReader reader(source, host);
    // Catching the error here reports the case and piece size, and lets the loop go on to the
    // other size.
    try {
      EXPECT_EQ(AllGames(reader), c.games) << c.what << ", pieces of " << piece;
    } catch (const ReadError& e) {
      ADD_FAILURE() << c.what << ", pieces of " << piece << ": " << e.what();
    }
  }
}

const std::string kOneMachine =
    "<machine name=\"a\">\n\t<rom name=\"r\" size=\"1\"/>\n"
    "\t<display type=\"raster\" width=\"320\" height=\"240\"/>\n</machine>\n";

// A root such as <mame/> looks just like a one-line element that may be dropped; without it the
// parser would find no element and report a listing that breaks off. The type declaration puts ]
// and > inside a comment and a quoted value, where they must not be taken for the end of the
// subset.
const RootCase kRootCases[] = {
    {"an empty listing", "<?xml version=\"1.0\"?>\n<mame build=\"x\"/>\n", {}},
    {"the root alone, no line end", "<mame/>", {}},
    {"the root alone, CR LF", "<?xml version=\"1.0\"?>\r\n<mame/>\r\n", {}},
    {"a comment before the root that holds an element line",
     "<?xml version=\"1.0\"?>\n<!--\n<rom name=\"x\"/>\n-->\n<mame "
     "build=\"x\"/>\n",
     {}},
    {"an instruction before the root that holds an element line",
     "<?xml version=\"1.0\"?>\n<?note\n<rom/>\n?>\n<mame/>\n",
     {}},
    {"a type declaration whose subset holds element lines",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE mame [\n<!ELEMENT mame ANY>\n"
     "<!-- ] > -->\n<!ENTITY e \"\n<rom/>\n]>\">\n]>\n<mame/>\n",
     {}},
    {"games after such a prolog",
     "<?xml version=\"1.0\"?>\n<!--\n<rom/>\n-->\n<mame>\n" + kOneMachine +
         "</mame>\n",
     {"a 320x240"}},
    {"one-line elements right after the root's line",
     "<mame>\n<rom name=\"x\"/>\n" + kOneMachine + "<rom/>\n</mame>\n",
     {"a 320x240"}},
};

INSTANTIATE_TEST_SUITE_P(Root, XmlRootTest, testing::ValuesIn(kRootCases));

// A token far longer than a chunk (an attribute value, a comment, a text) is
// read whole, however the source hands it over.
TEST(XmlListingReader, ReadsHugeTokens) {
  // 4 MiB, sixteen times the 256 KiB chunk, so the token cannot fit into one ordinary read.
  const std::string big(4 << 20, 'x');
  const std::string display =
      "<display type=\"raster\" width=\"320\" height=\"240\"/>";
  const std::pair<const char*, std::string> listings[] = {
      {"attribute value", Listing("<machine name=\"a\" sourcefile=\"" + big +
                                  "\">" + display + "</machine>\n")},
      {"comment", Listing("<machine name=\"a\"><!--" + big + "-->" + display +
                          "</machine>\n")},
      {"text", Listing("<machine name=\"a\"><description>" + big +
                       "</description>" + display + "</machine>\n")},
  };
  for (const auto& [what, xml] : listings) {
    // Pieces of 65536 are a quarter of a chunk. Once the parser holds back more than a chunk,
    // Feed() asks for at least that many new bytes and repeats Read() until it has them or the
    // text ends. With the second size, the source fills whatever room it is offered.
    for (std::size_t piece : {std::size_t{65536}, xml.size()}) {
      RecordingHost host;
      PieceSource source(xml, piece);
      XmlListingReader reader(source, host);
      EXPECT_EQ(AllGames(reader), std::vector<std::string>{"a 320x240"})
          << what << ", pieces of " << piece;
      EXPECT_EQ(reader.Position(), static_cast<std::int64_t>(xml.size()));
    }
  }
}

struct BrokenCase {
  const char* what;
  std::string text;
  std::string read_error;    // after the text, when not empty
  int games_first;           // delivered before the error
  const char* message_part;  // found in the error message
};

class XmlBrokenTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(XmlBrokenTest, DeliversWhatCameBeforeThenRaises) {
  const BrokenCase& c = GetParam();
  SCOPED_TRACE(c.what);
  RecordingHost host;
  // Small pieces show that the end of the text still gets parsed whole; the
  // failing source hands the text over in one piece before its error.
  auto source = c.read_error.empty()
                    ? std::unique_ptr<ByteSource>(new PieceSource(c.text, 5))
                    : test::MakeFailingSource(c.text, c.read_error);
  XmlListingReader reader(*source, host);
  Game game;
  for (int i = 0; i < c.games_first; ++i) {
    // The assertion ends the test at the first missing game, so the error check below starts at
    // the right place.
    ASSERT_EQ(reader.Next(game), NextResult::kGame) << "game " << i;
  }
  std::string first_message;
  try {
    reader.Next(game);
    // FAIL() records the failure and returns from the test; it does not go through the catch
    // below.
    FAIL() << "no error raised";
  } catch (const ReadError& e) {
    first_message = e.what();
  }
  // Just a part is compared, because the full message can also hold the parser's own wording for
  // the error.
  EXPECT_NE(first_message.find(c.message_part), std::string::npos)
      << first_message;
  // The error stays: a later call does not pretend the listing ended.
  try {
    // Fail() stored the message, and Next() raises it again before doing anything else, so the
    // text matches exactly, line number included.
    reader.Next(game);
    FAIL() << "no error on the second call";
  } catch (const ReadError& e) {
    EXPECT_EQ(first_message, e.what());
  }
}

const std::string kTwoGames =
    "<?xml version=\"1.0\"?>\n<mame>\n"
    "<machine name=\"one\"><display type=\"raster\" width=\"320\" "
    "height=\"240\"/></machine>\n"
    "<machine name=\"two\"><display type=\"raster\" width=\"320\" "
    "height=\"240\"/></machine>\n";

const BrokenCase kBrokenCases[] = {
    {"cut after a machine", kTwoGames, "", 2, "breaks off at line 5"},
    {"cut inside a tag", kTwoGames + "<machine name=\"thr", "", 2,
     "breaks off at line 5"},
    {"cut inside a machine after its display",
     kTwoGames + "<machine name=\"three\"><display type=\"lcd\" width=\"1\" "
                 "height=\"1\"/>\n<rom ",
     "", 3, "breaks off at line 6"},
    {"tags that do not match", kTwoGames + "<machine>\n</mame>\n", "", 2,
     "not well-formed at line 6"},
    {"an undefined entity",
     "<mame>\n<machine "
     "name=\"a\"><description>&nope;</description></machine></mame>",
     "", 0, "not well-formed at line 2"},
    {"junk after the listing", kTwoGames + "</mame>\nmore\n", "", 2,
     "not well-formed at line 6"},
    {"a text listing", "game (\n\tname sidescroll\n)\n", "", 0,
     "not well-formed at line 1"},
    {"nothing at all", "", "", 0, "The XML listing is empty"},
    {"skipped one-line elements keep the line count",
     "<?xml version=\"1.0\"?>\n<mame>\n<machine name=\"a\">\n"
     "\t<rom name=\"r\" size=\"1\"/>\n\t<chip type=\"cpu\"/>\n"
     "</mame>\n",
     "device unplugged", 0, "at line 6"},
    {"a read error", kTwoGames, "device unplugged", 2,
     "after line 5: device unplugged"},
};

INSTANTIATE_TEST_SUITE_P(Broken, XmlBrokenTest,
                         testing::ValuesIn(kBrokenCases));

}  // namespace
}  // namespace qv
