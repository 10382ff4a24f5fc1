// Bad input and faults, end to end through quorvane-ini: Broken and odd
// listings, text and XML. Each row runs through BadInputTest
// (bad_input_test.cpp).

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bad_input_test.h"
#include "cli_runner.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::string_literals;

// --- The listing ---------------------------------------------------------

const Row kListingRows[] = {
    {"ListingEmpty",
     [](Scene& s) {
       s.FromListing("");
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     0,
     {"0 games read"},
     {}},
    {"ListingMissing",
     [](Scene& s) {
       s.FromListing("");
       fs::remove(s.listing);
       return "";
     },
     1,
     {"quorvane-ini: {listing}: File not found"},
     {}},
    {"ListingBinary",
     [](Scene& s) {
       s.FromListing(Binary(1 << 20));
       return "";
     },
     0,
     {"0 games read"},
     {}},
    {"ListingTruncatedInABlock",
     [](Scene& s) {
       s.FromListing(TwoGames() + "game (\n\tname gamma\n\tdescription \"Gam");
       return "";
     },
     0,
     {"2 games read"},
     {"alpha", "beta"}},
    {"ListingBlockWithoutClosingLine",
     [](Scene& s) {
       // alpha's block lacks its ")": its video line still ends it.
       s.FromListing("game (\n\tname alpha\n\tvideo ( x 320 y 240 )\n" +
                     Block("beta", "x 256 y 224") +
                     "game (\n\tname gamma\n\tvideo ( x 384 y 288 )\n");
       return "";
     },
     0,
     {"3 games read"},
     {"alpha", "beta", "gamma"}},
    {"ListingBlockWithoutVideoDoesNotLendItsName",
     [](Scene& s) {
       // alpha's block ends at its ")" with no video line: beta's size must
       // not be written under alpha's name.
       s.FromListing("game (\n\tname alpha\n\tdescription \"no video\"\n)\n" +
                     Block("beta", "x 256 y 224"));
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     0,
     {"1 games read"},
     {"beta"}},
    {"Listing100MegabyteLine",
     [](Scene& s) {
       s.FromListing("game (\n\tname alpha\n\tdescription \"" +
                     std::string(100 << 20, 'x') +
                     "\"\n\tvideo ( x 320 y 240 )\n)\n" +
                     Block("beta", "x 256 y 224"));
       return "";
     },
     0,
     {"2 games read"},
     {"alpha", "beta"}},
    {"ListingNameLineOf30MegabytesOfSpaces",
     [](Scene& s) {
       // Only the name line's last field is kept, however many come before.
       s.FromListing("game (\n" + std::string(30 << 20, ' ') +
                     "alpha\n\tvideo ( x 320 y 240 )\n)\n" +
                     Block("beta", "x 256 y 224"));
       if (!UnderAddressSanitizer()) s.place.memory_limit = kMemoryLimit;
       return "";
     },
     0,
     {"2 games read"},
     {"alpha", "beta"}},
    {"ListingLineWithoutEndBeyondMemory",
     [](Scene& s) -> std::string {
       if (UnderAddressSanitizer()) {
         return "the address sanitizer cannot run under a memory cap";
       }
       s.FromListing("");
       s.listing = "/dev/zero";
       s.args[1] = s.listing;
       s.place.memory_limit = kMemoryLimit;
       return "";
     },
     1,
     {"quorvane-ini: /dev/zero: Out of memory"},
     {}},
    {"ListingNameTooLongForAFile",
     [](Scene& s) {
       s.FromListing(Block(std::string(300, 'n'), "x 320 y 240") +
                     Block("beta", "x 256 y 224"));
       return "";
     },
     0,
     {"passed over a game whose name cannot be a file name", "(300 bytes)"},
     {"beta"}},
    {"ListingNulBytes",
     [](Scene& s) {
       s.FromListing(
           "game (\n\tna\0me al\0pha\n\tvideo ( x 3\00020 y 240 )\n)\n"s +
           Block("beta", "x 256 y 224"));
       return "";
     },
     0,
     {"passed over a game whose name cannot be a file name: \"al\\x00pha\""},
     {"beta"}},
    {"ListingNamesWithPathSeparatorsOrDotDot",
     [](Scene& s) {
       s.FromListing(
           Block("../escape", "x 320 y 240") + Block("..", "x 320 y 240") +
           Block(".", "x 320 y 240") + Block("sub/dir", "x 320 y 240") +
           Block("back\\slash", "x 320 y 240") +
           Block("/etc/passwd", "x 320 y 240") + Block("beta", "x 256 y 224"));
       return "";
     },
     0,
     {"name: \"../escape\"", "name: \"..\"", "name: \".\"", "name: \"sub/dir\"",
      "name: \"back\\x5cslash\"", "name: \"/etc/passwd\"", "6 passed over"},
     {"beta"}},
    {"ListingQuotedNameLine",
     [](Scene& s) {
       // The quoted value swallows the line's last space, so the last field
       // is empty; a quoted value without a space keeps its quotes.
       s.FromListing(
           "game (\n\tname \"Two Words\"\n\tvideo ( x 320 y 240 )\n)\n"
           "game (\n\tname \"one\"\n\tvideo ( x 320 y 240 )\n)\n" +
           Block("beta", "x 256 y 224"));
       return "";
     },
     0,
     {"name: \"\"", "name: \"\"one\"\"", "2 passed over"},
     {"beta"}},
    {"ListingSameNameTwice",
     [](Scene& s) {
       // The later game's file replaces the earlier one's: the file is the
       // one a listing of the later game alone gives over the same old file.
       s.FromListing(Block("twin", "x 640 y 480") +
                     Block("twin", "x 256 y 224"));
       s.Existing("twin", "old\r\n");
       s.after = [](Scene& s) {
         TempFolder alone;
         WriteFile(alone / "listing", Block("twin", "x 256 y 224"));
         WriteFile(alone / "twin.ini", "old\r\n");
         const CliRun run = RunCli({"--listing", alone / "listing", "--ini-dir",
                                    alone.path(), "--catalogue", s.catalogue});
         ASSERT_EQ(run.exit_code, 0) << run.err;
         EXPECT_EQ(ReadFile(s.ini + "/twin.ini"), ReadFile(alone / "twin.ini"));
       };
       return "";
     },
     0,
     {"2 games read"},
     {"twin"}},
    {"XmlListingWithoutMachines",
     [](Scene& s) {
       // The root element alone is a whole listing: no game, no error.
       s.FromListing("<?xml version=\"1.0\"?>\n<mame build=\"x\"/>\n");
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     0,
     {"0 games read"},
     {}},
    {"ListingEndsAfterBlockOpeningLine",
     [](Scene& s) {
       s.FromListing(Block("alpha", "x 320 y 240") + "game (\n");
       return "";
     },
     0,
     {"1 games read"},
     {"alpha"}},
    {"ListingEndsWithBlockOpeningLineWithoutLineEnd",
     [](Scene& s) {
       s.FromListing("game (");
       return "";
     },
     0,
     {"0 games read"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Listing, BadInputTest,
                         ::testing::ValuesIn(kListingRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qv::test
