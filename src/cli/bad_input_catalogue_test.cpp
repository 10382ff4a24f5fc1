// Bad input and faults, end to end through quorvane-ini: Broken and odd mode
// catalogues. Each row runs through BadInputTest (bad_input_test.cpp).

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

// --- The catalogue -------------------------------------------------------

const Row kCatalogueRows[] = {
    {"CatalogueMissing",
     [](Scene& s) {
       s.FromListing(TwoGames());
       fs::remove(s.catalogue);
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: File not found"},
     {}},
    {"CatalogueIsAFolder",
     [](Scene& s) {
       s.FromListing(TwoGames());
       fs::remove(s.catalogue);
       fs::create_directory(s.catalogue);
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: Is a directory"},
     {}},
    {"CatalogueWithoutReadPermission",
     [](Scene& s) -> std::string {
       if (geteuid() == 0)
         return "permission bits do not stop root from reading";
       s.FromListing(TwoGames());
       chmod(s.catalogue.c_str(), 0);
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: File access denied"},
     {}},
    {"CatalogueReadFails",
     [](Scene& s) {
       // Opens like a file, fails when read.
       s.FromListing(TwoGames());
       s.catalogue = "/proc/self/mem";
       s.args.back() = s.catalogue;
       return "";
     },
     1,
     {"quorvane-ini: /proc/self/mem: Input/output error"},
     {}},
    {"CatalogueEmpty",
     [](Scene& s) {
       // Every game falls back to 1024x768, which is to be stretched with a
       // non-interlace mode that the catalogue does not have.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "");
       s.Existing("beta", "kept\r\n");
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: no mode up to 288 lines",
      "List index out of bounds (1)"},
     {}},
    {"CatalogueEmptyWithoutStretch",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.args.insert(s.args.end(), {"--tall", "none"});
       WriteFile(s.catalogue, "");
       s.after = [](Scene& s) {
         EXPECT_THAT(ReadFile(s.ini + "/alpha.ini"),
                     HasSubstr("resolution 1024x768\r\n"));
       };
       return "";
     },
     0,
     {},
     {"alpha", "beta"}},
    {"CatalogueBinary",
     [](Scene& s) {
       // Its first two lines hold spaces and load as modes; the third holds
       // none: a single field.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, Binary(4096));
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: List index out of bounds (1)"},
     {}},
    {"Catalogue50MegabyteLineWithoutLineEnd",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "320 240\n" + std::string(50 << 20, '9'));
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: List index out of bounds (1)"},
     {}},
    {"Catalogue50MegabyteHeight",
     [](Scene& s) {
       // A height of 50 million digits is held at the largest number.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue,
                 "256 240\n320 " + std::string(50 << 20, '9') + "\n");
       return "";
     },
     0,
     {},
     {"alpha", "beta"}},
    {"Catalogue10MegabytesOfModes",
     [](Scene& s) {
       // Refused after the ten thousandth mode, and read no further.
       s.FromListing(TwoGames());
       std::string modes;
       while (modes.size() < (10u << 20)) modes += "1 1\n";
       WriteFile(s.catalogue, modes);
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: More than 10000 modes: not a mode "
      "catalogue"},
     {}},
    {"CatalogueLineOf30MegabytesOfSpaces",
     [](Scene& s) {
       // Skipped as a line that begins with a space, in little memory: only
       // the first fields of a line are kept.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue,
                 "320 240\n" + std::string(30 << 20, ' ') + "\n256 224\n");
       if (!UnderAddressSanitizer()) s.place.memory_limit = kMemoryLimit;
       s.after = [](Scene& s) {
         EXPECT_THAT(ReadFile(s.ini + "/alpha.ini"),
                     HasSubstr("resolution 320x240\r\n"));
         EXPECT_THAT(ReadFile(s.ini + "/beta.ini"),
                     HasSubstr("resolution 256x224\r\n"));
       };
       return "";
     },
     0,
     {},
     {"alpha", "beta"}},
    {"CatalogueLineWithoutEndBeyondMemory",
     [](Scene& s) -> std::string {
       // An endless line runs out of memory: an error naming the file, not
       // an abort.
       if (UnderAddressSanitizer()) {
         return "the address sanitizer cannot run under a memory cap";
       }
       s.FromListing(TwoGames());
       s.catalogue = "/dev/zero";
       s.args.back() = s.catalogue;
       s.place.memory_limit = kMemoryLimit;
       return "";
     },
     1,
     {"quorvane-ini: /dev/zero: Out of memory"},
     {}},
    {"CatalogueNulBytes",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "256 224\n3\0002\0000 24\0000\n\0 1\n320 240\n"s);
       return "";
     },
     0,
     {},
     {"alpha", "beta"}},
    {"CatalogueCarriageReturnLineEnds",
     [](Scene& s) {
       // A carriage return alone ends no line: this is one line, one mode,
       // 256 by "240\r320", whose height reads as 240. alpha (320 wide) fits
       // no mode, falls back to 1024x768 and is stretched to that mode;
       // beta fits it as it is.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "256 240\r320 240\r");
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.ini + "/alpha.ini"),
                   "## alpha ##\r\n\r\nhwstretch 1\r\neffect sharp\r\n"
                   "resolution 256x240\r\n");
         EXPECT_EQ(ReadFile(s.ini + "/beta.ini"),
                   "## beta ##\r\n\r\nhwstretch 0\r\nresolution 256x240\r\n");
       };
       return "";
     },
     0,
     {},
     {"alpha", "beta"}},
    {"CatalogueSingleFieldLineInTheMiddle",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "256 224\n320\n320 240\n");
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: List index out of bounds (1)"},
     {}},
    {"CatalogueTabsInsteadOfSpaces",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "256\t224\n320\t240\n");
       return "";
     },
     1,
     {"quorvane-ini: {catalogue}: List index out of bounds (1)"},
     {}},
    {"CatalogueWidthsBeyond32Bits",
     [](Scene& s) {
       // Oversized numbers are held at 2147483647, never wrapped to small or
       // negative ones (4294967616 would wrap to 320, alpha's exact width):
       // alpha gets the last mode wide enough, beta its own size.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "99999999999 240\n4294967616 240\n256 224\n");
       s.after = [](Scene& s) {
         EXPECT_THAT(ReadFile(s.ini + "/alpha.ini"),
                     HasSubstr("resolution 2147483647x240\r\n"));
         EXPECT_THAT(ReadFile(s.ini + "/beta.ini"),
                     HasSubstr("resolution 256x224\r\n"));
       };
       return "";
     },
     0,
     {},
     {"alpha", "beta"}},
};

INSTANTIATE_TEST_SUITE_P(Catalogue, BadInputTest,
                         ::testing::ValuesIn(kCatalogueRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qv::test
