#include "generate/listing_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/line_reader.h"
#include "sample_data.h"
#include "test_support.h"

namespace qv {
namespace {

using test::GameBlock;
using test::RecordingHost;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Game G(std::string name, int width, int height, bool vertical) {
  Game game;
  game.name = std::move(name);
  game.width = width;
  game.height = height;
  game.vertical = vertical;
  return game;
}

struct Parsed {
  std::vector<Game> games;
  NextResult last = NextResult::kEnd;
};

// Calls NextGame until it reports anything but a game.
Parsed ParseAll(const std::string& listing, RecordingHost& host) {
  LineReader reader(MakeStringSource(listing));
  Parsed parsed;
  for (int guard = 0; guard < 1000; ++guard) {
    Game game;
    parsed.last = NextGame(reader, host, game);
    if (parsed.last != NextResult::kGame) break;
    parsed.games.push_back(game);
  }
  return parsed;
}

Parsed ParseAll(const std::string& listing) {
  RecordingHost host;
  return ParseAll(listing, host);
}

TEST(ListingParserTest, EmptyListingEndsAtOnce) {
  RecordingHost host;
  const Parsed parsed = ParseAll("", host);
  EXPECT_THAT(parsed.games, IsEmpty());
  EXPECT_EQ(parsed.last, NextResult::kEnd);
  EXPECT_THAT(host.statuses, IsEmpty());
  EXPECT_THAT(host.sleeps, IsEmpty());
}

TEST(ListingParserTest, DeliversEveryGameInOrder) {
  const Parsed parsed =
      ParseAll("emulator ( name mame )\n\n" +
               GameBlock("pacman",
                         "\tvideo ( screen raster orientation vertical x 224 "
                         "y 288 aspect 3:4 freq 60.61 )") +
               GameBlock("sf2",
                         "\tvideo ( screen raster orientation horizontal x 384 "
                         "y 224 aspect 4:3 freq 59.63 )") +
               GameBlock("1941j", "\tvideo ( screen raster x 384 y 240 )"));
  EXPECT_EQ(parsed.last, NextResult::kEnd);
  EXPECT_THAT(parsed.games, ElementsAre(G("pacman", 224, 288, true),
                                        G("sf2", 384, 224, false),
                                        G("1941j", 384, 240, false)));
}

// One block whose lines vary, and the game it gives.
struct BlockCase {
  std::string listing;
  Game game;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.listing; }

class ListingBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ListingBlockTest, DeliversTheGame) {
  const Parsed parsed = ParseAll(GetParam().listing);
  EXPECT_EQ(parsed.last, NextResult::kEnd);
  EXPECT_THAT(parsed.games, ElementsAre(GetParam().game));
}

INSTANTIATE_TEST_SUITE_P(
    AnyCase, ListingBlockTest,
    ::testing::Values(
        BlockCase{"GAME (\n\tNAME PacMan\n\tVIDEO ( SCREEN RASTER ORIENTATION "
                  "VERTICAL X 224 Y 288 )\n)\n",
                  G("pacman", 224, 288, true)},
        BlockCase{"Game (\n\tname MiXeD\n\tVideo ( Vertical x 240 y 320 )\n)\n",
                  G("mixed", 240, 320, true)},
        BlockCase{
            "game (\n\tname a\n\tvideo ( orientation VeRtIcAl x 1 y 2 )\n)\n",
            G("a", 1, 2, true)}));

INSTANTIATE_TEST_SUITE_P(
    Sizes, ListingBlockTest,
    ::testing::Values(
        BlockCase{GameBlock("a", "\tvideo ( x 64 y 48 )"),
                  G("a", 64, 48, false)},
        // Only four characters are taken.
        BlockCase{GameBlock("a", "\tvideo ( x 12345 y 288 )"),
                  G("a", 1234, 288, false)},
        BlockCase{GameBlock("a", "\tvideo ( x 320 y 99999 )"),
                  G("a", 320, 9999, false)},
        // Fewer where the line ends sooner, in either order.
        BlockCase{GameBlock("a", "\tvideo ( y 240 x 320"),
                  G("a", 320, 240, false)},
        BlockCase{GameBlock("a", "\tvideo ( x 320 y 24"),
                  G("a", 320, 24, false)},
        // Characters up to code 32 are trimmed before the conversion.
        BlockCase{GameBlock("a", "\tvideo ( x  32 y \t24 )"),
                  G("a", 32, 24, false)},
        // The first marker counts.
        BlockCase{GameBlock("a", "\tvideo ( x 320 y 240 x 999 y 999 )"),
                  G("a", 320, 240, false)},
        BlockCase{GameBlock("a", "\tvideo ( aspect 4 x 3 x 320 y 240 )"),
                  G("a", 3, 240, false)},
        // Not a clean number: the conversion's value.
        BlockCase{GameBlock("a", "\tvideo ( x abc y 240 )"),
                  G("a", 0, 240, false)},
        BlockCase{GameBlock("a", "\tvideo ( x 0x10 y 240 )"),
                  G("a", 16, 240, false)},
        BlockCase{GameBlock("a", "\tvideo ( x -12 y 240 )"),
                  G("a", -12, 240, false)},
        // " x " without " y ": no height.
        BlockCase{GameBlock("a", "\tvideo ( screen raster x 320 )"),
                  G("a", 320, 0, false)},
        BlockCase{GameBlock("a", "video ( screen raster x 320 )"),
                  G("a", 320, 0, false)}));

INSTANTIATE_TEST_SUITE_P(
    Orientation, ListingBlockTest,
    ::testing::Values(
        BlockCase{
            GameBlock("a", "\tvideo ( orientation horizontal x 320 y 240 )"),
            G("a", 320, 240, false)},
        // Only the video line decides.
        BlockCase{"game (\n\tname a\n\tdescription \"Vertical Shooter\"\n"
                  "\tvideo ( x 320 y 240 )\n)\n",
                  G("a", 320, 240, false)},
        BlockCase{GameBlock("a", "\tvideo ( x 320 y 240 )verticalish"),
                  G("a", 320, 240, true)}));

INSTANTIATE_TEST_SUITE_P(
    NameLine, ListingBlockTest,
    ::testing::Values(
        // The last field of the line after the opening line, whatever it is.
        BlockCase{GameBlock("pacman", "\tvideo ( x 1 y 2 )"),
                  G("pacman", 1, 2, false)},
        BlockCase{"game (\nPacMan\n\tvideo ( x 1 y 2 )\n)\n",
                  G("pacman", 1, 2, false)},
        BlockCase{"game (\n\tname  a  b\n\tvideo ( x 1 y 2 )\n)\n",
                  G("b", 1, 2, false)},
        BlockCase{"game (\n\tname a \n\tvideo ( x 1 y 2 )\n)\n",
                  G("", 1, 2, false)},
        BlockCase{"game (\n\tname \"a b\"\n\tvideo ( x 1 y 2 )\n)\n",
                  G("", 1, 2, false)},
        BlockCase{"game (\n\tname \xC4\x42\n\tvideo ( x 1 y 2 )\n)\n",
                  G("\xC4"
                    "b",
                    1, 2, false)},
        // CR LF line ends do not reach the name or the values.
        BlockCase{"game (\r\n\tname ABC\r\n\tvideo ( x 320 y 240 )\r\n)\r\n",
                  G("abc", 320, 240, false)},
        // "game (" inside the block is not looked for before the video line.
        BlockCase{"game (\n\tname a\n\tdescription \"the game (1985)\"\n"
                  "\tvideo ( x 320 y 240 )\n)\n",
                  G("a", 320, 240, false)},
        // The opening marker may stand anywhere in its line.
        BlockCase{"xyzgame (\n\tname a\n\tvideo ( x 320 y 240 )\n)\n",
                  G("a", 320, 240, false)}));

TEST(ListingParserTest, VideoLineWithoutWidthPassesTheGameOver) {
  const Parsed parsed = ParseAll(
      GameBlock("vec", "\tvideo ( screen vector orientation vertical )") +
      GameBlock("next", "\tvideo ( x 256 y 224 )"));
  EXPECT_THAT(parsed.games, ElementsAre(G("next", 256, 224, false)));
}

// A block ends at its closing line, so a block without a video line can
// never hand its name to the size of the next one, nor swallow it.
class ClosingLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ClosingLineTest, BlockWithoutVideoEndsThere) {
  const std::string& closing = GetParam();
  const std::string listing =
      "game (\n\tname bios\n\tdescription \"A BIOS\"\n\trom ( name b size 1 "
      ")\n" +
      closing + "\n" + "game (\n\tname real\n\tvideo ( x 288 y 224 )\n)\n" +
      "game (\n\tname nosize\n" + closing + "\n" +
      "game (\n\tname last\n\tvideo ( vertical x 240 y 256 )\n)\n";
  const Parsed parsed = ParseAll(listing);
  EXPECT_EQ(parsed.last, NextResult::kEnd);
  EXPECT_THAT(parsed.games, ElementsAre(G("real", 288, 224, false),
                                        G("last", 240, 256, true)));
}

INSTANTIATE_TEST_SUITE_P(Forms, ClosingLineTest,
                         ::testing::Values(")", "  )  ", "\t)", ")\r",
                                           std::string("\x01)\x1f", 3)));

TEST(ListingParserTest, NameLineThatClosesEndsTheBlock) {
  for (const std::string closing : {")", "\t)", " ) "}) {
    const Parsed parsed =
        ParseAll("game (\n" + closing + "\n" +
                 "game (\n\tname b\n\tvideo ( x 320 y 240 )\n)\n");
    EXPECT_THAT(parsed.games, ElementsAre(G("b", 320, 240, false)))
        << "[" << closing << "]";
  }
}

TEST(ListingParserTest, OtherBlocksAreNotGames) {
  const Parsed parsed =
      ParseAll("resource (\n\tname neogeo\n\tvideo ( x 320 y 224 )\n)\n" +
               GameBlock("mslug", "\tvideo ( x 304 y 224 )"));
  EXPECT_THAT(parsed.games, ElementsAre(G("mslug", 304, 224, false)));
}

TEST(ListingParserTest, GameMarkerAfterTheVideoLineOpensABlock) {
  // What remains of a delivered block is read as lines outside any block.
  const Parsed parsed = ParseAll(
      "game (\n\tname a\n\tvideo ( x 320 y 240 )\n"
      "\tcomment \"see game (sequel)\"\n\tname Zed\n\tvideo ( x 256 y 224 "
      ")\n)\n");
  EXPECT_THAT(parsed.games,
              ElementsAre(G("a", 320, 240, false), G("zed", 256, 224, false)));
}

TEST(ListingParserTest, LastLineOpeningABlockGivesEnd) {
  for (const std::string tail : {"game (", "game (\n", "game (\r\n"}) {
    RecordingHost host;
    const Parsed parsed =
        ParseAll(GameBlock("a", "\tvideo ( x 1 y 2 )") + tail, host);
    EXPECT_EQ(parsed.last, NextResult::kEnd) << tail;
    EXPECT_THAT(parsed.games, ElementsAre(G("a", 1, 2, false))) << tail;
    EXPECT_EQ(host.SleepsOf(2), 2) << tail;
  }
  const Parsed named = ParseAll("game (\n\tname a");
  EXPECT_EQ(named.last, NextResult::kEnd);
  EXPECT_THAT(named.games, IsEmpty());
}

TEST(ListingParserTest, BlockThatRunsToTheEndGivesEnd) {
  const Parsed parsed = ParseAll("game (\n\tname a\n\tdescription \"x\"\n");
  EXPECT_EQ(parsed.last, NextResult::kEnd);
  EXPECT_THAT(parsed.games, IsEmpty());
}

TEST(ListingParserTest, SleepsTwoMillisecondsPerBlockOpened) {
  RecordingHost host;
  const Parsed parsed = ParseAll(
      "emulator ( name x )\n" + GameBlock("a", "\tvideo ( x 1 y 2 )") +
          "game (\n\tname nosize\n)\n" + GameBlock("v", "\tvideo ( vector )") +
          GameBlock("b", "\tvideo ( x 3 y 4 )"),
      host);
  EXPECT_EQ(parsed.games.size(), 2u);
  EXPECT_THAT(host.sleeps, ElementsAre(2, 2, 2, 2));
}

TEST(ListingParserTest, ShowsTheNameAndPumpsOncePerLineReadInABlock) {
  RecordingHost host;
  LineReader reader(MakeStringSource(
      "emulator ( name x )\n"
      "GAME (\n\tname PacMan\n\tdescription \"d\"\n\tyear 1980\n"
      "\tVIDEO ( x 224 y 288 vertical )\n)\n"));
  Game game;
  ASSERT_EQ(NextGame(reader, host, game), NextResult::kGame);
  // Three lines after the name line, the video line included.
  EXPECT_THAT(host.statuses, ElementsAre("pacman", "pacman", "pacman"));
  EXPECT_EQ(host.pumps, 3);
  // Each line: stop test, then the line, then its status and one pump.
  EXPECT_THAT(host.events, ElementsAre("sleep:2", "stop?", "status:pacman",
                                       "pump", "stop?", "status:pacman", "pump",
                                       "stop?", "status:pacman", "pump"));
}

TEST(ListingParserTest, NoStatusOutsideABlock) {
  RecordingHost host;
  const Parsed parsed = ParseAll(
      "emulator ( name x )\nline\nother line\n\tvideo ( x 1 y 2 )\n", host);
  EXPECT_THAT(parsed.games, IsEmpty());
  EXPECT_THAT(host.statuses, IsEmpty());
  EXPECT_EQ(host.pumps, 0);
}

TEST(ListingParserTest, StopBeforeTheFirstLineAfterTheName) {
  RecordingHost host;
  host.stop = true;
  LineReader reader(
      MakeStringSource("intro\n" + GameBlock("a", "\tvideo ( x 1 y 2 )")));
  Game game;
  EXPECT_EQ(NextGame(reader, host, game), NextResult::kStopped);
  // The block was found and its name read, but no further line.
  EXPECT_THAT(host.sleeps, ElementsAre(2));
  EXPECT_THAT(host.statuses, IsEmpty());
}

TEST(ListingParserTest, StopInsideABlockWithholdsItsGame) {
  RecordingHost host;
  host.stop_after_statuses = 2;
  const Parsed parsed = ParseAll(GameBlock("a", "\tvideo ( x 1 y 2 )"), host);
  EXPECT_EQ(parsed.last, NextResult::kStopped);
  EXPECT_THAT(parsed.games, IsEmpty());
  EXPECT_THAT(host.statuses, ElementsAre("a", "a"));
}

TEST(ListingParserTest, StopIsOnlySeenInsideABlock) {
  // Set while looking for a block: the next block's first line reports it.
  RecordingHost host;
  host.stop_on_status = "a";
  const Parsed parsed =
      ParseAll("game (\n\tname a\n\tvideo ( x 1 y 2 )\n)\njunk\n" +
                   GameBlock("b", "\tvideo ( x 3 y 4 )"),
               host);
  EXPECT_THAT(parsed.games, ElementsAre(G("a", 1, 2, false)));
  EXPECT_EQ(parsed.last, NextResult::kStopped);
  EXPECT_THAT(host.statuses, Each(std::string("a")));

  // With no block left the listing simply ends.
  RecordingHost idle;
  idle.stop = true;
  const Parsed rest = ParseAll("junk\n)\nmore junk\n", idle);
  EXPECT_EQ(rest.last, NextResult::kEnd);
}

TEST(ListingParserTest, ReadErrorIsRaised) {
  RecordingHost host;
  LineReader reader(test::MakeFailingSource(
      GameBlock("a", "\tvideo ( x 1 y 2 )"), "Bad sector", 16));
  std::vector<Game> games;
  bool raised = false;
  try {
    for (int guard = 0; guard < 10; ++guard) {
      Game game;
      if (NextGame(reader, host, game) != NextResult::kGame) break;
      games.push_back(game);
    }
  } catch (const ReadError& error) {
    raised = true;
    EXPECT_THAT(error.what(), ::testing::HasSubstr("Bad sector"));
  }
  EXPECT_TRUE(raised) << "a failing listing must not look like its end";
  EXPECT_LE(games.size(), 1u);
}

TEST(ListingParserTest, AsAGameSource) {
  RecordingHost host;
  const std::string text = GameBlock("a", "\tvideo ( x 1 y 2 )");
  LineReader reader(MakeStringSource(text));
  ListingParser parser(reader, host);
  Game game;
  ASSERT_EQ(parser.Next(game), NextResult::kGame);
  EXPECT_EQ(game, G("a", 1, 2, false));
  EXPECT_EQ(parser.Next(game), NextResult::kEnd);
  EXPECT_EQ(parser.Position(), static_cast<std::int64_t>(text.size()));
}

}  // namespace
}  // namespace qv
