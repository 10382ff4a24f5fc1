// Bad input and faults, end to end through quorvane-ini: broken catalogues,
// broken listings, and runs that meet a read-only or full disk, a vanishing
// ini folder or a misbehaving emulator. Every row checks what the user sees
// (exit code, message naming the file and the cause) and that nothing was
// lost: no crash, no hang, existing game INI files untouched unless replaced
// whole, every INI file whole, no temporary file left, nothing written
// outside the ini folder.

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

#include "cli_runner.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::string_literals;

// The card's catalogue as shipped beside the program.
std::string ShippedCatalogue() {
  return ReadFile(std::string(QV_BIN_DIR) + "/DaviriRUR.txt");
}

std::string Block(const std::string& name, const std::string& video) {
  return "game (\n\tname " + name + "\n\tdescription \"" + name +
         "\"\n\tvideo ( screen raster orientation horizontal " + video +
         " freq 60 )\n)\n";
}

// Two ordinary games.
std::string TwoGames() {
  return Block("alpha", "x 320 y 240") + Block("beta", "x 256 y 224");
}

// Bytes that look like nothing: every byte value, shuffled by a fixed rule.
std::string Binary(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// True when this build runs under the address sanitizer, which cannot work
// under a cap on the address space.
constexpr bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// The address space a row may allow the tool: many times what a run with a
// line of a few tens of megabytes needs, far less than what it took to hold
// such a line's fields one by one.
constexpr std::size_t kMemoryLimit = std::size_t{512} << 20;

// A test mount that is taken away again when the row ends.
bool MountTmpfs(const std::string& path, const char* options) {
  return mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
}
bool RemountReadOnly(const std::string& path) {
  return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
               nullptr) == 0;
}

// One row's world: a folder holding the catalogue, the listing, an emulator
// folder with its ini folder, and the command line to run.
struct Scene {
  TempFolder root;
  std::string catalogue = root / "DaviriRUR.txt";
  std::string listing = root / "listing.txt";
  std::string emulator_folder = root / "emu";
  std::string mame = root / "emu/mame";
  std::string ini = root / "emu/ini";
  std::vector<std::string> args;
  CliPlace place;  // where the tool runs and its standard output goes
  // Game INI files there before the run, by game name.
  std::map<std::string, std::string> existing;
  std::vector<std::string> mounts;
  std::thread during;  // runs beside the tool, joined after it ends
  // A further check of the row, after the run.
  std::function<void(Scene&)> after;
  // Files that a fixture emulator itself writes beside the ini folder.
  std::set<std::string> fixture_files;

  Scene() {
    fs::create_directories(ini);
    WriteFile(catalogue, ShippedCatalogue());
  }
  ~Scene() {
    if (during.joinable()) during.join();
    for (auto m = mounts.rbegin(); m != mounts.rend(); ++m) {
      umount2(m->c_str(), MNT_DETACH);
    }
  }

  // The usual command line: read `listing` into `ini`.
  void FromListing(const std::string& text) {
    WriteFile(listing, text);
    args = {"--listing", listing, "--ini-dir", ini, "--catalogue", catalogue};
  }
  // Run `script` as the emulator, with its ini folder beside it.
  void FromEmulator(const std::string& script) {
    WriteScript(mame, script);
    args = {"--mame", mame, "--catalogue", catalogue};
  }
  void Existing(const std::string& game, const std::string& bytes) {
    existing[game] = bytes;
    WriteFile(ini + "/" + game + ".ini", bytes);
  }
  // An entry other than a file named like a game's file: a folder, a FIFO,
  // or a link to `link_to`. Returns false when it cannot be made here.
  bool ExistingEntry(const std::string& game, fs::file_type type,
                     const std::string& link_to = "") {
    const std::string path = ini + "/" + game + ".ini";
    std::error_code ec;
    bool made = false;
    if (type == fs::file_type::directory) {
      made = fs::create_directory(path, ec);
      existing[game] = "[folder]";
    } else if (type == fs::file_type::fifo) {
      made = mkfifo(path.c_str(), 0600) == 0;
      existing[game] = "[fifo]";
    } else if (type == fs::file_type::symlink) {
      fs::create_symlink(link_to, path, ec);
      made = !ec;
      existing[game] = "[link to " + link_to + "]";
    }
    return made;
  }
  std::string Expand(std::string text) const {
    const std::pair<const char*, const std::string*> names[] = {
        {"{catalogue}", &catalogue}, {"{listing}", &listing},
        {"{ini}", &ini},             {"{mame}", &mame},
        {"{root}", &root.path()}};
    for (const auto& [key, value] : names) {
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
        text.replace(at, std::string(key).size(), *value);
      }
    }
    return text;
  }
};

struct Row {
  const char* name;
  // Writes the inputs and sets the command line; returns a reason to skip
  // the row on this machine, or "".
  std::function<std::string(Scene&)> prepare;
  int exit_code;
  // {catalogue} {listing} {ini} {mame} {root}
  std::vector<std::string> stderr_has;
  std::vector<std::string> written;     // games whose files the run writes
  // Other games may be written too (how many fit on a full disk).
  bool more_may_be_written = false;
  std::vector<std::string> stderr_lacks = {};
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A game INI file as the tool writes it: the heading naming the game, an
// empty line, the stretch line, the effect and Direct3D lines when
// stretched, the resolution line; CR LF after each; 4, 5 or 8 lines.
bool IsWholeIni(const std::string& game, const std::string& bytes) {
  const std::string head = "## " + game + " ##\r\n\r\n";
  if (bytes.compare(0, head.size(), head) != 0) return false;
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    return false;
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  const std::size_t n = lines.size();
  return (n == 4 || n == 5 || n == 8) &&
         lines.back().find("resolution ") != std::string::npos;
}

// The tool's lines of a game INI file: up to the end of its resolution line.
// What follows them is the owner's.
std::string ToolsPart(const std::string& bytes) {
  const std::size_t resolution = bytes.find("resolution ");
  if (resolution == std::string::npos) return bytes;
  const std::size_t end = bytes.find("\r\n", resolution);
  return end == std::string::npos ? bytes : bytes.substr(0, end + 2);
}

// Every path under `root`, except those inside `skip`.
std::set<std::string> PathsUnder(const std::string& root,
                                 const std::string& skip) {
  std::set<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    if (path == skip) {
      it.disable_recursion_pending();
      continue;
    }
    paths.insert(path);
  }
  return paths;
}

// The bytes of a file; for any other entry, what it is, without opening it
// (a FIFO would block the test).
std::string EntryAt(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  switch (status.type()) {
    case fs::file_type::regular:
      return ReadFile(path);
    case fs::file_type::directory:
      return "[folder]";
    case fs::file_type::fifo:
      return "[fifo]";
    case fs::file_type::symlink:
      return "[link to " + fs::read_symlink(path, ec).string() + "]";
    case fs::file_type::not_found:
      return "[nothing]";
    default:
      return "[other]";
  }
}

std::map<std::string, std::string> IniFiles(const std::string& ini) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(ini, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    files[it->path().filename().string()] = EntryAt(it->path().string());
  }
  return files;
}

class BadInputTest : public ::testing::TestWithParam<Row> {};

TEST_P(BadInputTest, FailsCleanlyAndLosesNothing) {
  const Row& row = GetParam();
  Scene scene;
  if (const std::string skip = row.prepare(scene); !skip.empty()) {
    GTEST_SKIP() << skip;
  }
  const std::set<std::string> outside_before =
      PathsUnder(scene.root.path(), scene.ini);

  const CliRun run = RunCli(scene.args, 120, scene.place);
  if (scene.during.joinable()) scene.during.join();

  // No crash, no hang: the tool ended by itself with the expected code.
  EXPECT_EQ(run.signal, 0) << "the tool was killed (a crash or a hang)\n"
                           << run.err;
  EXPECT_EQ(run.exit_code, row.exit_code) << run.err;
  for (const std::string& text : row.stderr_has) {
    EXPECT_THAT(run.err, HasSubstr(scene.Expand(text)));
  }
  for (const std::string& text : row.stderr_lacks) {
    EXPECT_THAT(run.err, Not(HasSubstr(scene.Expand(text))));
  }
  if (row.exit_code != 0) {
    EXPECT_THAT(run.err, HasSubstr("quorvane-ini: "));
  }

  // Nothing written outside the ini folder but the emulator's listing.
  std::set<std::string> outside_after = PathsUnder(scene.root.path(), scene.ini);
  outside_after.erase(scene.emulator_folder + "/listinfo2.txt");
  for (const std::string& file : scene.fixture_files) outside_after.erase(file);
  std::set<std::string> outside_before_less = outside_before;
  outside_before_less.erase(scene.emulator_folder + "/listinfo2.txt");
  EXPECT_EQ(outside_after, outside_before_less);

  // In the ini folder: no temporary file; each existing file as it was, or
  // replaced whole by a game of this run; every other file whole.
  const std::set<std::string> written(row.written.begin(), row.written.end());
  for (const auto& [file, bytes] : IniFiles(scene.ini)) {
    EXPECT_FALSE(file.rfind(".qv-", 0) == 0) << "left behind: " << file;
    ASSERT_GT(file.size(), 4u) << file;
    const std::string game = file.substr(0, file.size() - 4);
    const auto old = scene.existing.find(game);
    if (old != scene.existing.end() && old->second == bytes) continue;
    if (!row.more_may_be_written) {
      EXPECT_TRUE(written.count(game)) << file << " was written or changed";
    }
    // An existing file's own lines may follow the tool's.
    EXPECT_TRUE(IsWholeIni(game, old == scene.existing.end() ? bytes
                                                             : ToolsPart(bytes)))
        << file << " is not whole:\n" << bytes;
  }
  for (const std::string& game : row.written) {
    EXPECT_TRUE(
        IsWholeIni(game, ToolsPart(ReadFile(scene.ini + "/" + game + ".ini"))))
        << game << ".ini was not written whole";
  }
  for (const auto& [game, bytes] : scene.existing) {
    if (written.count(game)) continue;
    EXPECT_EQ(EntryAt(scene.ini + "/" + game + ".ini"), bytes)
        << game << ".ini was touched";
  }
  if (scene.after) scene.after(scene);
}

// --- The catalogue -------------------------------------------------------

const Row kCatalogueRows[] = {
    {"CatalogueMissing",
     [](Scene& s) {
       s.FromListing(TwoGames());
       fs::remove(s.catalogue);
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     1, {"quorvane-ini: {catalogue}: File not found"}, {}},
    {"CatalogueIsAFolder",
     [](Scene& s) {
       s.FromListing(TwoGames());
       fs::remove(s.catalogue);
       fs::create_directory(s.catalogue);
       return "";
     },
     1, {"quorvane-ini: {catalogue}: Is a directory"}, {}},
    {"CatalogueWithoutReadPermission",
     [](Scene& s) -> std::string {
       if (geteuid() == 0) return "permission bits do not stop root from reading";
       s.FromListing(TwoGames());
       chmod(s.catalogue.c_str(), 0);
       return "";
     },
     1, {"quorvane-ini: {catalogue}: File access denied"}, {}},
    {"CatalogueReadFails",
     [](Scene& s) {
       // Opens like a file, fails when read.
       s.FromListing(TwoGames());
       s.catalogue = "/proc/self/mem";
       s.args.back() = s.catalogue;
       return "";
     },
     1, {"quorvane-ini: /proc/self/mem: Input/output error"}, {}},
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
     0, {}, {"alpha", "beta"}},
    {"CatalogueBinary",
     [](Scene& s) {
       // Its first two lines hold spaces and load as modes; the third holds
       // none: a single field.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, Binary(4096));
       return "";
     },
     1, {"quorvane-ini: {catalogue}: List index out of bounds (1)"}, {}},
    {"Catalogue50MegabyteLineWithoutLineEnd",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "320 240\n" + std::string(50 << 20, '9'));
       return "";
     },
     1, {"quorvane-ini: {catalogue}: List index out of bounds (1)"}, {}},
    {"Catalogue50MegabyteHeight",
     [](Scene& s) {
       // A height of 50 million digits is held at the largest number.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue,
                 "256 240\n320 " + std::string(50 << 20, '9') + "\n");
       return "";
     },
     0, {}, {"alpha", "beta"}},
    {"CatalogueLineOf30MegabytesOfSpaces",
     [](Scene& s) {
       // Skipped as a line that begins with a space, in little memory: only
       // the first fields of a line are kept.
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "320 240\n" + std::string(30 << 20, ' ') +
                                  "\n256 224\n");
       if (!UnderAddressSanitizer()) s.place.memory_limit = kMemoryLimit;
       s.after = [](Scene& s) {
         EXPECT_THAT(ReadFile(s.ini + "/alpha.ini"),
                     HasSubstr("resolution 320x240\r\n"));
         EXPECT_THAT(ReadFile(s.ini + "/beta.ini"),
                     HasSubstr("resolution 256x224\r\n"));
       };
       return "";
     },
     0, {}, {"alpha", "beta"}},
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
     1, {"quorvane-ini: /dev/zero: Out of memory"}, {}},
    {"CatalogueNulBytes",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "256 224\n3\0002\0000 24\0000\n\0 1\n320 240\n"s);
       return "";
     },
     0, {}, {"alpha", "beta"}},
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
     0, {}, {"alpha", "beta"}},
    {"CatalogueSingleFieldLineInTheMiddle",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "256 224\n320\n320 240\n");
       return "";
     },
     1, {"quorvane-ini: {catalogue}: List index out of bounds (1)"}, {}},
    {"CatalogueTabsInsteadOfSpaces",
     [](Scene& s) {
       s.FromListing(TwoGames());
       WriteFile(s.catalogue, "256\t224\n320\t240\n");
       return "";
     },
     1, {"quorvane-ini: {catalogue}: List index out of bounds (1)"}, {}},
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
     0, {}, {"alpha", "beta"}},
};

INSTANTIATE_TEST_SUITE_P(
    Catalogue, BadInputTest, ::testing::ValuesIn(kCatalogueRows),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// --- The listing ---------------------------------------------------------

const Row kListingRows[] = {
    {"ListingEmpty",
     [](Scene& s) {
       s.FromListing("");
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     0, {"0 games read"}, {}},
    {"ListingMissing",
     [](Scene& s) {
       s.FromListing("");
       fs::remove(s.listing);
       return "";
     },
     1, {"quorvane-ini: {listing}: File not found"}, {}},
    {"ListingBinary",
     [](Scene& s) {
       s.FromListing(Binary(1 << 20));
       return "";
     },
     0, {"0 games read"}, {}},
    {"ListingTruncatedInABlock",
     [](Scene& s) {
       s.FromListing(TwoGames() + "game (\n\tname gamma\n\tdescription \"Gam");
       return "";
     },
     0, {"2 games read"}, {"alpha", "beta"}},
    {"ListingBlockWithoutClosingLine",
     [](Scene& s) {
       // alpha's block lacks its ")": its video line still ends it.
       s.FromListing(
           "game (\n\tname alpha\n\tvideo ( x 320 y 240 )\n" +
           Block("beta", "x 256 y 224") +
           "game (\n\tname gamma\n\tvideo ( x 384 y 288 )\n");
       return "";
     },
     0, {"3 games read"}, {"alpha", "beta", "gamma"}},
    {"ListingBlockWithoutVideoDoesNotLendItsName",
     [](Scene& s) {
       // alpha's block ends at its ")" with no video line: beta's size must
       // not be written under alpha's name.
       s.FromListing("game (\n\tname alpha\n\tdescription \"no video\"\n)\n" +
                     Block("beta", "x 256 y 224"));
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     0, {"1 games read"}, {"beta"}},
    {"Listing100MegabyteLine",
     [](Scene& s) {
       s.FromListing("game (\n\tname alpha\n\tdescription \"" +
                     std::string(100 << 20, 'x') +
                     "\"\n\tvideo ( x 320 y 240 )\n)\n" +
                     Block("beta", "x 256 y 224"));
       return "";
     },
     0, {"2 games read"}, {"alpha", "beta"}},
    {"ListingNameLineOf30MegabytesOfSpaces",
     [](Scene& s) {
       // Only the name line's last field is kept, however many come before.
       s.FromListing("game (\n" + std::string(30 << 20, ' ') +
                     "alpha\n\tvideo ( x 320 y 240 )\n)\n" +
                     Block("beta", "x 256 y 224"));
       if (!UnderAddressSanitizer()) s.place.memory_limit = kMemoryLimit;
       return "";
     },
     0, {"2 games read"}, {"alpha", "beta"}},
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
     1, {"quorvane-ini: /dev/zero: Out of memory"}, {}},
    {"ListingNameTooLongForAFile",
     [](Scene& s) {
       s.FromListing(Block(std::string(300, 'n'), "x 320 y 240") +
                     Block("beta", "x 256 y 224"));
       return "";
     },
     0, {"passed over a game whose name cannot be a file name", "(300 bytes)"},
     {"beta"}},
    {"ListingNulBytes",
     [](Scene& s) {
       s.FromListing("game (\n\tna\0me al\0pha\n\tvideo ( x 3\00020 y 240 )\n)\n"s +
                     Block("beta", "x 256 y 224"));
       return "";
     },
     0, {"passed over a game whose name cannot be a file name: \"al\\x00pha\""},
     {"beta"}},
    {"ListingNamesWithPathSeparatorsOrDotDot",
     [](Scene& s) {
       s.FromListing(Block("../escape", "x 320 y 240") +
                     Block("..", "x 320 y 240") + Block(".", "x 320 y 240") +
                     Block("sub/dir", "x 320 y 240") +
                     Block("back\\slash", "x 320 y 240") +
                     Block("/etc/passwd", "x 320 y 240") +
                     Block("beta", "x 256 y 224"));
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
       s.FromListing("game (\n\tname \"Two Words\"\n\tvideo ( x 320 y 240 )\n)\n"
                     "game (\n\tname \"one\"\n\tvideo ( x 320 y 240 )\n)\n" +
                     Block("beta", "x 256 y 224"));
       return "";
     },
     0, {"name: \"\"", "name: \"\"one\"\"", "2 passed over"}, {"beta"}},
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
     0, {"2 games read"}, {"twin"}},
    {"XmlListingWithoutMachines",
     [](Scene& s) {
       // The root element alone is a whole listing: no game, no error.
       s.FromListing("<?xml version=\"1.0\"?>\n<mame build=\"x\"/>\n");
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     0, {"0 games read"}, {}},
    {"ListingEndsAfterBlockOpeningLine",
     [](Scene& s) {
       s.FromListing(Block("alpha", "x 320 y 240") + "game (\n");
       return "";
     },
     0, {"1 games read"}, {"alpha"}},
    {"ListingEndsWithBlockOpeningLineWithoutLineEnd",
     [](Scene& s) {
       s.FromListing("game (");
       return "";
     },
     0, {"0 games read"}, {}},
};

INSTANTIATE_TEST_SUITE_P(
    Listing, BadInputTest, ::testing::ValuesIn(kListingRows),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// --- The run -------------------------------------------------------------

// Writes the listing into the FIFO `path` in two parts: the first 50 games,
// then, once their files are there, the ini folder is removed and the rest
// follows.
void FeedThenRemoveIni(const std::string& path, const std::string& ini) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int fd = -1;
  while (fd < 0 && Clock::now() < deadline) {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);  // blocking writes from here on
  // Should the tool be gone, a write fails instead of ending the test.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  auto write_games = [fd](int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "g%03d", i);
      text += Block(name, "x 320 y 240");
    }
    for (std::string_view rest = text; !rest.empty();) {
      const ssize_t n = write(fd, rest.data(), rest.size());
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  };
  write_games(0, 50);
  while (!fs::exists(ini + "/g049.ini") && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::error_code ignored;
  fs::remove_all(ini, ignored);
  write_games(50, 100);
  close(fd);
}

// An emulator that gives TwoGames() as its text listing and answers the
// question for its option list with the shell commands `answer`.
std::string AnswersOptionListWith(const std::string& answer) {
  return "#!/bin/sh\nif [ \"$1\" = -showconfig ]; then\n" + answer +
         "\nfi\ncat <<'EOF'\n" + TwoGames() + "EOF\n";
}

// The option list went wrong: the games get the classic keys, and the
// fixture's child for the option list is gone.
std::string OptionListGoneWrong(Scene& s, const std::string& answer) {
  const std::string pid_file = s.root / "option-list.pid";
  s.FromEmulator(AnswersOptionListWith("echo $$ > '" + pid_file + "'\n" + answer));
  s.fixture_files.insert(pid_file);
  s.after = [pid_file](Scene& s) {
    EXPECT_EQ(ReadFile(s.ini + "/alpha.ini"),
              "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
    const std::string pid = ReadFile(pid_file);
    ASSERT_FALSE(pid.empty()) << "the option list was never asked for";
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << "the option list's child is left";
  };
  return "";
}

// Games g000 to g(n-1) as the emulator's XML listing gives them.
std::string NumberedXml(int n) {
  std::string text = "<?xml version=\"1.0\"?>\n<mame build=\"test\">\n";
  char line[160];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line,
                  "<machine name=\"g%03d\"><display type=\"raster\" "
                  "rotate=\"0\" width=\"320\" height=\"240\"/></machine>\n",
                  i);
    text += line;
  }
  return text;
}

std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> names;
  char name[16];
  for (int i = from; i < to; ++i) {
    std::snprintf(name, sizeof name, "g%03d", i);
    names.push_back(name);
  }
  return names;
}

const Row kRunRows[] = {
    {"FilesThatAllChangeUnderALowLimitOnOpenFiles",
     [](Scene& s) {
       // Each replaced file waits to be freed off the writing path (the
       // old files are on the disk, so that freeing them takes the disk's
       // time); the tool may have at most 80 files open at once.
       std::string listing;
       for (const std::string& name : Numbered(0, 300)) {
         listing += Block(name, "x 320 y 240");
         s.Existing(name, "## " + name + " ##\r\n\r\nhwstretch 1\r\n"
                          "resolution 640x480\r\n");
       }
       const int folder = open(s.ini.c_str(), O_RDONLY | O_DIRECTORY);
       if (folder < 0 || syncfs(folder) != 0) return "cannot flush the ini folder";
       close(folder);
       s.FromListing(listing);
       s.place.open_files_limit = 80;
       return "";
     },
     0, {"300 games read, 300 files written"}, Numbered(0, 300)},
    {"WriteFailsWhileTheReaderIsAhead",
     [](Scene& s) {
       // The emulator gives all 200 games at once and then goes on running:
       // the reader is far ahead when the folder in g050's place stops the
       // writer. The run must end there without waiting for the emulator.
       const std::string pid_file = s.root / "emulator.pid";
       // Its pid is written before its first game, so it is there however
       // soon the emulator is ended.
       s.FromEmulator("#!/bin/sh\n[ \"$1\" = -listxml ] || exit 6\n"
                      "echo $$ > '" + pid_file + "'\n"
                      "cat <<'EOF'\n" + NumberedXml(200) + "EOF\n"
                      "exec sleep 300\n");
       s.fixture_files.insert(pid_file);
       if (!s.ExistingEntry("g050", fs::file_type::directory)) {
         return "cannot make a folder here";
       }
       s.after = [pid_file](Scene&) {
         const std::string pid = ReadFile(pid_file);
         ASSERT_FALSE(pid.empty());
         EXPECT_NE(kill(std::stoi(pid), 0), 0) << "the emulator is left running";
       };
       return "";
     },
     1, {"quorvane-ini: {ini}/g050.ini: Is a directory",
         "51 games read, 50 files written"},
     Numbered(0, 50)},
    {"OptionListHangs",
     [](Scene& s) { return OptionListGoneWrong(s, "echo 'switchres 0'\nexec sleep 60"); },
     0, {"note: The emulator {mame} gave no option list within 5 s", "; classic keys;"},
     {"alpha", "beta"}},
    {"OptionListEndless",
     [](Scene& s) { return OptionListGoneWrong(s, "exec yes 'switchres 0'"); },
     0, {"note: The emulator {mame} printed more than 1 MB", "; classic keys;"},
     {"alpha", "beta"}},
    {"OptionListBinary",
     [](Scene& s) {
       return OptionListGoneWrong(
           s, "printf 'switchres 0\\n\\000\\001\\377\\n'\nexit 0");
     },
     0, {"note: The emulator {mame} printed something other than text",
         "; classic keys;"},
     {"alpha", "beta"}},
    {"OptionListWithAnError",
     [](Scene& s) { return OptionListGoneWrong(s, "echo 'switchres 0'\nexit 3"); },
     0, {"note: The emulator {mame} gave no option list: -showconfig ended with "
         "exit status 3; the classic keys are written.", "; classic keys;"},
     {"alpha", "beta"}},
    {"IniFolderReadOnly",
     [](Scene& s) -> std::string {
       if (!MountTmpfs(s.ini, "size=1m")) {
         return "cannot mount a tmpfs here to make a read-only folder";
       }
       s.mounts.push_back(s.ini);
       s.Existing("beta", "kept\r\n");
       if (!RemountReadOnly(s.ini)) return "cannot remount the tmpfs read-only";
       s.FromListing(TwoGames());
       return "";
     },
     1, {"quorvane-ini: {ini}/alpha.ini: Read-only file system"}, {}},
    {"ReadOnlyGameIniWithOverwrite",
     [](Scene& s) {
       // The owner's "leave this one alone": beta's read-only file is kept
       // and named, and the run goes on.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       s.Existing("beta", "read-only\r\n");
       chmod((s.ini + "/beta.ini").c_str(), 0444);
       return "";
     },
     0, {"quorvane-ini: {ini}/beta.ini: read-only; left alone",
         "3 games read, 2 files written", ", 1 read-only in "},
     {"alpha", "gamma"}},
    {"GameIniIsALinkToAFileElsewhere",
     [](Scene& s) {
       // The link is replaced by the game's file; what it pointed to stays.
       s.FromListing(TwoGames());
       WriteFile(s.root / "elsewhere.txt", "precious\n");
       fs::create_symlink(s.root / "elsewhere.txt", s.ini + "/alpha.ini");
       s.existing["alpha"] = "precious\n";
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "elsewhere.txt"), "precious\n");
         EXPECT_FALSE(fs::is_symlink(s.ini + "/alpha.ini"));
       };
       return "";
     },
     0, {"2 files written"}, {"alpha", "beta"}},
    {"GameIniIsALinkToAReadOnlyFile",
     [](Scene& s) {
       // Neither read nor written through: the link is replaced.
       s.FromListing(TwoGames());
       WriteFile(s.root / "elsewhere.txt", "precious\n");
       chmod((s.root / "elsewhere.txt").c_str(), 0444);
       fs::create_symlink(s.root / "elsewhere.txt", s.ini + "/alpha.ini");
       s.existing["alpha"] = "[link]";
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "elsewhere.txt"), "precious\n");
         EXPECT_FALSE(fs::is_symlink(s.ini + "/alpha.ini"));
       };
       return "";
     },
     0, {"2 files written"}, {"alpha", "beta"}},
    {"GameIniIsALinkToAFolder",
     [](Scene& s) {
       s.FromListing(TwoGames());
       fs::create_directory(s.root / "folder");
       fs::create_symlink(s.root / "folder", s.ini + "/alpha.ini");
       s.existing["alpha"] = "[link]";
       s.after = [](Scene& s) {
         EXPECT_TRUE(fs::is_directory(s.root / "folder"));
         EXPECT_TRUE(fs::is_empty(s.root / "folder"));
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s.ini + "/alpha.ini")));
       };
       return "";
     },
     0, {"2 files written"}, {"alpha", "beta"}},
    {"OwnersLinesKeptAndARerunWritesNothing",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.Existing("alpha", "ctrlr mypad\r\nresolution 640x480\r\n");
       s.after = [](Scene& s) {
         const std::string alpha = s.ini + "/alpha.ini";
         EXPECT_EQ(ReadFile(alpha),
                   "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n"
                   "ctrlr mypad\r\n");
         // A file left as it is keeps its inode; a rename would bring a new one.
         struct stat before {};
         ASSERT_EQ(stat(alpha.c_str(), &before), 0);
         const CliRun again = RunCli(s.args, 120, s.place);
         EXPECT_EQ(again.exit_code, 0) << again.err;
         EXPECT_THAT(again.err,
                     HasSubstr("0 files written, 0 left alone, 0 passed over, "
                               "2 up to date, 1 with lines of their own kept"));
         struct stat after {};
         ASSERT_EQ(stat(alpha.c_str(), &after), 0);
         EXPECT_EQ(after.st_ino, before.st_ino);
       };
       return "";
     },
     0, {"2 files written", "1 with lines of their own kept"}, {"alpha", "beta"}},
    {"GameIniTooLargeToUpdate",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.Existing("alpha", "# " + std::string(400 * 1024, 'x') + "\r\n");
       return "";
     },
     0, {"quorvane-ini: {ini}/alpha.ini: larger than", "; left alone",
         "1 files written", "1 too large to update"},
     {"beta"}},
    {"ReadOnlyGameIniAlreadyUpToDate",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.Existing("alpha", "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
       chmod((s.ini + "/alpha.ini").c_str(), 0444);
       return "";
     },
     0, {"1 files written", "0 up to date", "1 read-only"}, {"beta"}},
    {"EntriesThatAreNotFilesLeftAloneWithoutOverwrite",
     [](Scene& s) -> std::string {
       // Without overwrite nothing of that name is touched or opened: not a
       // folder, not a FIFO (which would block), not a link leading nowhere.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288") +
                     Block("delta", "x 320 y 240"));
       s.args.push_back("--no-overwrite");
       if (!s.ExistingEntry("alpha", fs::file_type::directory) ||
           !s.ExistingEntry("beta", fs::file_type::fifo) ||
           !s.ExistingEntry("gamma", fs::file_type::symlink,
                            s.root / "nowhere")) {
         return "cannot make a folder, a FIFO and a link here";
       }
       return "";
     },
     0, {"4 games read, 1 files written, 3 left alone"}, {"delta"}},
    {"FolderNamedLikeAGameWithOverwrite",
     [](Scene& s) -> std::string {
       // A folder is reported as what it is, and stops the run: the disk
       // never replaces it.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       if (!s.ExistingEntry("beta", fs::file_type::directory)) {
         return "cannot make a folder here";
       }
       return "";
     },
     1, {"quorvane-ini: {ini}/beta.ini: Is a directory"}, {"alpha"}},
    {"FifoNamedLikeAGameWithOverwrite",
     [](Scene& s) -> std::string {
       // Never opened, so never waited on.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       if (!s.ExistingEntry("beta", fs::file_type::fifo)) {
         return "cannot make a FIFO here";
       }
       return "";
     },
     1, {"quorvane-ini: {ini}/beta.ini: Not a regular file"}, {"alpha"}},
    {"ReplacedFileKeepsItsModeOwnerAndGroup",
     [](Scene& s) -> std::string {
       if (geteuid() != 0) return "only root may hand a file to another user";
       s.FromListing(TwoGames());
       s.Existing("alpha", "someone else's\r\n");
       s.Existing("beta", "group-writable\r\n");
       const std::string alpha = s.ini + "/alpha.ini";
       const std::string beta = s.ini + "/beta.ini";
       if (chown(alpha.c_str(), 4321, 4322) != 0 ||
           chmod(alpha.c_str(), 0600) != 0 || chmod(beta.c_str(), 0664) != 0) {
         return "cannot set the owner and mode of a file here";
       }
       s.after = [](Scene& s) {
         struct Expected {
           const char* game;
           mode_t mode;
           uid_t owner;
           gid_t group;
         };
         const Expected rows[] = {{"alpha", 0600, 4321, 4322},
                                  {"beta", 0664, getuid(), getgid()}};
         for (const Expected& e : rows) {
           struct stat st {};
           ASSERT_EQ(lstat((s.ini + "/" + e.game + ".ini").c_str(), &st), 0);
           EXPECT_EQ(st.st_mode & 07777, e.mode) << e.game;
           EXPECT_EQ(st.st_uid, e.owner) << e.game;
           EXPECT_EQ(st.st_gid, e.group) << e.game;
         }
       };
       return "";
     },
     0, {"2 files written"}, {"alpha", "beta"}},
    {"ExistingFilesLeftAloneWithoutOverwrite",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.args.push_back("--no-overwrite");
       s.Existing("alpha", "mine\r\n");
       return "";
     },
     0, {"1 left alone"}, {"beta"}},
    {"IniFolderRemovedDuringTheRun",
     [](Scene& s) -> std::string {
       s.FromListing("");
       fs::remove(s.listing);
       if (mkfifo(s.listing.c_str(), 0600) != 0) return "cannot make a FIFO";
       s.during = std::thread(FeedThenRemoveIni, s.listing, s.ini);
       s.after = [](Scene& s) {
         EXPECT_FALSE(fs::exists(s.ini)) << "the tool made the ini folder anew";
       };
       return "";
     },
     1, {"quorvane-ini: {ini}/g050.ini: File not found", "50 files written"},
     {}},
    {"DiskFull",
     [](Scene& s) -> std::string {
       // Room for a few files only (a tmpfs counts whole pages).
       if (!MountTmpfs(s.ini, "size=16k")) {
         return "cannot mount a small tmpfs here to fill";
       }
       s.mounts.push_back(s.ini);
       s.Existing("g199", "kept\r\n");
       std::string text;
       for (int i = 0; i < 200; ++i) {
         text += Block("g" + std::to_string(100 + i), "x 320 y 240");
       }
       s.FromListing(text);
       return "";
     },
     1, {"quorvane-ini: {ini}/g1", ".ini: No space left on device"}, {"g100"},
     true},
    {"EmulatorKilledInTheMiddleOfItsOutput",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\nprintf 'game (\\n\\tname alpha\\n"
                      "\\tvideo ( x 320 y 240 )\\n)\\ngame (\\n\\tname beta\\n'\n"
                      "kill -9 $$\n");
       return "";
     },
     0, {"warning: The emulator {mame} ended with killed by signal 9"},
     {"alpha"}},
    {"EmulatorNotExecutable",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\necho 'game ('\n");
       chmod(s.mame.c_str(), 0644);
       return "";
     },
     1, {"quorvane-ini: Can't start the emulator {mame}: Permission denied"}, {}},
    {"EmulatorFailsWithErrorOutput",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\necho \"unknown option $1\" >&2\nexit 3\n");
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     1,
     {"unknown option -listinfo", "quorvane-ini: The emulator {mame}",
      "exit status 3"},
     {}},
    {"StopWhileTheEmulatorRuns",
     [](Scene& s) {
       // Ctrl-C reaches the emulator and the tool together; here the
       // emulator passes it on and ends without a listing. The tool stops,
       // and does not start the emulator a second time.
       s.FromEmulator("#!/bin/sh\ncase $1 in -showconfig|-version) exit 6;; esac\n"
                      "echo \"$1\" >> \"$(dirname \"$0\")/../starts\"\n"
                      "kill -INT $PPID\nsleep 1\nexit 1\n");
       s.fixture_files.insert(s.root / "starts");
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "starts"), "-listinfo\n");
       };
       return "";
     },
     130, {"quorvane-ini: stopped"}, {}},
};

INSTANTIATE_TEST_SUITE_P(
    Run, BadInputTest, ::testing::ValuesIn(kRunRows),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// --- The emulator and its folder ------------------------------------------

// A fixture emulator that prints `listing`.
std::string Printing(const std::string& listing) {
  return "#!/bin/sh\ncat <<'LISTING'\n" + listing + "LISTING\n";
}

// An emulator that refuses -listinfo, as current ones do, and runs `script`
// for -listxml.
std::string XmlOnly(const std::string& script) {
  return "#!/bin/sh\nif [ \"$1\" != -listxml ]; then\n"
         "  echo \"Error: unknown option: $1\" >&2; exit 6\nfi\n" + script;
}

constexpr char kXmlHead[] = "<?xml version=\"1.0\"?>\n<mame build=\"t\">\n";

// Shell commands that print the machine named `name` (shell words allowed).
std::string PrintMachine(const std::string& name) {
  return "echo \"<machine name=\\\"" + name +
         "\\\"><display type=\\\"raster\\\" rotate=\\\"0\\\" width=\\\"320\\\" "
         "height=\\\"240\\\"/></machine>\"\n";
}

const Row kEmulatorFolderRows[] = {
    {"ListingFileIsALinkToAFileElsewhere",
     [](Scene& s) {
       // The link is replaced by the listing; what it pointed to stays.
       s.FromEmulator(Printing(TwoGames()));
       WriteFile(s.root / "elsewhere.txt", "precious\n");
       fs::create_symlink(s.root / "elsewhere.txt",
                          s.emulator_folder + "/listinfo2.txt");
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "elsewhere.txt"), "precious\n");
         EXPECT_FALSE(fs::is_symlink(s.emulator_folder + "/listinfo2.txt"));
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo2.txt"), TwoGames());
       };
       return "";
     },
     0, {"2 games read"}, {"alpha", "beta"}},
    {"ListingFileIsAFifo",
     [](Scene& s) -> std::string {
       // Nobody reads the FIFO: opening it to write would wait for ever.
       s.FromEmulator(Printing(TwoGames()));
       if (mkfifo((s.emulator_folder + "/listinfo2.txt").c_str(), 0600) != 0) {
         return "cannot make a FIFO";
       }
       s.after = [](Scene& s) {
         // Read only once it is a file: opening the FIFO would wait too.
         const std::string listing = s.emulator_folder + "/listinfo2.txt";
         ASSERT_TRUE(fs::is_regular_file(listing));
         EXPECT_EQ(ReadFile(listing), TwoGames());
       };
       return "";
     },
     0, {"2 games read"}, {"alpha", "beta"}},
    {"DryRunLeavesTheEmulatorFolderAlone",
     [](Scene& s) {
       s.FromEmulator(Printing(TwoGames()));
       s.args.push_back("--dry-run");
       WriteFile(s.emulator_folder + "/listinfo.txt", "old\n");
       WriteFile(s.emulator_folder + "/listinfo2.txt", "previous\n");
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo.txt"), "old\n");
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo2.txt"), "previous\n");
       };
       return "";
     },
     0, {"2 games read"}, {}},
    {"DryRunForeseesAReadOnlyFile",
     [](Scene& s) {
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       s.args.push_back("--dry-run");
       s.Existing("beta", "read-only\r\n");
       chmod((s.ini + "/beta.ini").c_str(), 0444);
       return "";
     },
     0, {"quorvane-ini: {ini}/beta.ini: read-only; left alone", "1 read-only"},
     {}},
    {"DryRunForeseesAFolderInAFilesPlace",
     [](Scene& s) -> std::string {
       // The run would fail there, and so does the dry run, with the same
       // message and exit code.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       s.args.push_back("--dry-run");
       if (!s.ExistingEntry("beta", fs::file_type::directory)) {
         return "cannot make a folder here";
       }
       return "";
     },
     1, {"quorvane-ini: {ini}/beta.ini: Is a directory"}, {}},
    {"DryRunToAFullStandardOutput",
     [](Scene& s) -> std::string {
       if (!fs::exists("/dev/full")) return "no /dev/full here";
       s.FromListing(TwoGames());
       s.args.push_back("--dry-run");
       s.place.stdout_path = "/dev/full";
       return "";
     },
     1, {"quorvane-ini: standard output: No space left on device"}, {}},
    {"ReportToAFullStandardOutput",
     [](Scene& s) -> std::string {
       if (!fs::exists("/dev/full")) return "no /dev/full here";
       s.FromListing(TwoGames());
       s.args.push_back("--report");
       s.place.stdout_path = "/dev/full";
       return "";
     },
     1, {"quorvane-ini: standard output: No space left on device"},
     {"alpha", "beta"}},
    {"QuietCsvReportToAFullStandardOutput",
     [](Scene& s) -> std::string {
       if (!fs::exists("/dev/full")) return "no /dev/full here";
       s.FromListing(TwoGames());
       s.args.push_back("--report=csv");
       s.args.push_back("-q");
       s.place.stdout_path = "/dev/full";
       return "";
     },
     1, {"quorvane-ini: standard output: No space left on device"},
     {"alpha", "beta"}},
    {"RefusedTextListingKeepsTheListingFile",
     [](Scene& s) {
       // Its refusal of -listinfo is no listing: the file from an earlier
       // run stays as it was.
       s.FromEmulator(XmlOnly("cat <<'XML'\n" + std::string(kXmlHead) +
                              "XML\n" + PrintMachine("alpha") +
                              "echo '</mame>'\n"));
       WriteFile(s.emulator_folder + "/listinfo2.txt", TwoGames());
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo2.txt"), TwoGames());
       };
       return "";
     },
     0, {"1 games read"}, {"alpha"}},
    {"OptionListAnsweredWhileAChildHoldsItsOutput",
     [](Scene& s) {
       // The emulator answers and exits at once, leaving a child of its own
       // that holds the output open: its exit decides.
       s.FromEmulator("#!/bin/sh\nif [ \"$1\" = -showconfig ]; then\n"
                      "  echo 'switchres 0'; (sleep 30) & exit 0\nfi\n"
                      "cat <<'LISTING'\n" + TwoGames() + "LISTING\n");
       return "";
     },
     0, {"2 games read", "current keys"}, {"alpha", "beta"}, false,
     {"option list"}},
    {"IniFolderGivenDoesNotExist",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.args = {"--listing", s.listing, "--ini-dir", s.root / "nope",
                 "--catalogue", s.catalogue};
       return "";
     },
     1, {"quorvane-ini: {root}/nope: the ini folder given with --ini-dir does not exist"},
     {}, false, {"mame\\ini"}},
    {"EmulatorWithoutAnIniFolder",
     [](Scene& s) {
       s.FromEmulator(Printing(TwoGames()));
       fs::remove(s.ini);
       return "";
     },
     1, {"quorvane-ini: {ini}: the emulator has no ini folder beside it"}, {},
     false, {"mame\\ini"}},
    {"EmulatorNamedWithoutItsFolder",
     [](Scene& s) {
       // A bare name is a file in the current folder, whose ini folder is
       // the one beside it.
       s.FromEmulator(Printing(TwoGames()));
       s.args[1] = "mame";
       s.place.folder = s.emulator_folder;
       return "";
     },
     0, {"2 games read"}, {"alpha", "beta"}},
};

INSTANTIATE_TEST_SUITE_P(
    EmulatorFolder, BadInputTest, ::testing::ValuesIn(kEmulatorFolderRows),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// --- Stops ---------------------------------------------------------------

// Shell commands that print machines without end.
std::string PrintMachinesForEver() {
  return "i=0\nwhile :; do\n" + PrintMachine("h$i") + "i=$((i+1))\ndone\n";
}

// The emulator sends the tool `signal` in the middle of a listing that
// would never end: the tool stops at its next check and ends the emulator.
std::function<std::string(Scene&)> SignalWhileFilesAreWritten(
    std::string signal) {
  return [signal](Scene& s) {
    s.FromEmulator(XmlOnly("cat <<'XML'\n" + std::string(kXmlHead) + "XML\n" +
                           "for i in 1 2 3 4 5 6 7 8 9; do\n" +
                           PrintMachine("g$i") + "done\nkill -" + signal +
                           " $PPID\n" + PrintMachinesForEver()));
    return "";
  };
}

// The emulator takes no termination request and hangs once it has told the
// tool to stop; it notes its process number first.
std::string HangsAfterStoppingTheTool(const std::string& listing) {
  return "trap '' TERM\necho $$ > \"$(dirname \"$0\")/../emulator.pid\"\n"
         "cat <<'LISTING'\n" + listing + "LISTING\n"
         "kill -TERM $PPID\nexec sleep 600\n";
}

// True while the process whose number is in `pid_file` runs (a zombie has
// ended).
bool Runs(const std::string& pid_file) {
  std::string pid = ReadFile(pid_file);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
    pid.pop_back();
  }
  if (pid.empty()) return false;
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() &&
         stat[name_end + 2] != 'Z';
}

void ExpectTheEmulatorEnded(Scene& s) {
  EXPECT_FALSE(ReadFile(s.root / "emulator.pid").empty())
      << "the emulator never ran";
  EXPECT_FALSE(Runs(s.root / "emulator.pid")) << "the emulator was left running";
}

const Row kStopRows[] = {
    {"CtrlCWhileTheXmlListingStreams",
     [](Scene& s) {
       // Once alpha's file is written, Ctrl-C reaches the tool and the
       // emulator together; the emulator dies of it, and its output ends,
       // before the tool may have taken its own.
       s.FromEmulator(XmlOnly(
           "cat <<'XML'\n" + std::string(kXmlHead) + "XML\n" +
           PrintMachine("alpha") +
           "i=0\nwhile [ ! -e \"$(dirname \"$0\")/ini/alpha.ini\" ] && "
           "[ $i -lt 3000 ]; do\n  sleep 0.01; i=$((i+1))\ndone\n"
           "kill -INT $PPID $$\n"));
       return "";
     },
     130, {"quorvane-ini: stopped"}, {"alpha"}, false, {"warning", "signal 2"}},
    {"CtrlCBeforeTheXmlListingGivesAGame",
     [](Scene& s) {
       s.FromEmulator(XmlOnly("cat <<'XML'\n" + std::string(kXmlHead) +
                              "XML\nkill -INT $PPID $$\n"));
       return "";
     },
     130, {"quorvane-ini: stopped"}, {}, false, {"signal 2"}},
    {"CtrlCWhileADryRunReadsTheTextListing",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\n[ \"$1\" = -showconfig ] && exit 6\n"
                      "cat <<'LISTING'\n" + Block("alpha", "x 320 y 240") +
                      "LISTING\nkill -INT $PPID $$\n");
       s.args.push_back("--dry-run");
       s.after = [](Scene& s) {
         EXPECT_FALSE(fs::exists(s.emulator_folder + "/listinfo2.txt"));
       };
       return "";
     },
     130, {"quorvane-ini: stopped"}, {}, false, {"warning", "signal 2"}},
    {"HangupWhileFilesAreWritten", SignalWhileFilesAreWritten("HUP"), 130,
     {"quorvane-ini: stopped"}, {}, true},
    {"QuitWhileFilesAreWritten", SignalWhileFilesAreWritten("QUIT"), 130,
     {"quorvane-ini: stopped"}, {}, true},
    {"TerminationWhileFilesAreWritten", SignalWhileFilesAreWritten("TERM"), 130,
     {"quorvane-ini: stopped"}, {}, true},
    {"TerminationWhileTheEmulatorHangs",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\n[ \"$1\" = -showconfig ] && exit 6\n" +
                      HangsAfterStoppingTheTool(Block("alpha", "x 320 y 240")));
       s.fixture_files.insert(s.root / "emulator.pid");
       s.after = ExpectTheEmulatorEnded;
       return "";
     },
     130, {"quorvane-ini: stopped"}, {}},
    {"TerminationWhileTheOptionListIsAwaited",
     [](Scene& s) {
       // The option list never comes; the stop does, while the run waits
       // for it at the first game: no file is written with keys the
       // emulator was never heard on, and the question is ended at once.
       s.FromEmulator(
           "#!/bin/sh\nif [ \"$1\" = -showconfig ]; then\n"
           "  echo $$ > \"$(dirname \"$0\")/../options.pid\"\n"
           "  sleep 1; kill -TERM $PPID; exec sleep 600\nfi\n"
           "cat <<'LISTING'\n" + Block("alpha", "x 320 y 240") + "LISTING\n");
       s.fixture_files.insert(s.root / "options.pid");
       s.after = [](Scene& s) {
         EXPECT_FALSE(Runs(s.root / "options.pid"))
             << "the option list's child was left running";
       };
       return "";
     },
     130, {"quorvane-ini: stopped"}, {}},
    {"TwoTerminationsWhileTheOptionListHangs",
     [](Scene& s) {
       // The second request ends the program at once; the child asked for
       // the option list, in a process group of its own, ends with it.
       s.FromEmulator(
           "#!/bin/sh\nhere=\"$(dirname \"$0\")/..\"\n"
           "if [ \"$1\" = -showconfig ]; then\n"
           "  echo $$ > \"$here/options.pid\"; exec sleep 600\nfi\n"
           "i=0\nwhile [ ! -s \"$here/options.pid\" ] && [ $i -lt 3000 ]; do\n"
           "  sleep 0.01; i=$((i+1))\ndone\n"
           "trap '' TERM\nkill -TERM $PPID; sleep 0.2; kill -TERM $PPID\n"
           "exec sleep 600\n");
       s.fixture_files.insert(s.root / "options.pid");
       s.after = [](Scene& s) {
         EXPECT_FALSE(ReadFile(s.root / "options.pid").empty());
         EXPECT_FALSE(Runs(s.root / "options.pid"))
             << "the option list's child was left running";
       };
       return "";
     },
     130, {"quorvane-ini: stopped"}, {}},
    {"TerminationWhileTheXmlEmulatorHangs",
     [](Scene& s) {
       s.FromEmulator(XmlOnly(HangsAfterStoppingTheTool(
           kXmlHead + std::string("<machine name=\"alpha\"><display "
                                  "type=\"raster\" rotate=\"0\" width=\"320\" "
                                  "height=\"240\"/></machine>\n"))));
       s.fixture_files.insert(s.root / "emulator.pid");
       s.after = ExpectTheEmulatorEnded;
       return "";
     },
     130, {"quorvane-ini: stopped"}, {}, true},
};

INSTANTIATE_TEST_SUITE_P(
    Stop, BadInputTest, ::testing::ValuesIn(kStopRows),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// Standard output, or standard error too, is a pipe that no one reads any
// more: the tool does not die of SIGPIPE but fails with exit code 1, saying
// why where it still can. A dry run, whose lines are all it gives, ends
// there, and ends its emulator, also one that lists games without end and
// takes neither SIGPIPE nor a termination request.
TEST(BadInputOutputTest, AClosedPipeFailsTheRunAndEndsTheEmulator) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool endless_emulator;  // else a listing of two games
    bool stderr_too;
    const char* says;  // on standard error, when it is not closed
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"dry run", {"--dry-run"}, true, false,
       "quorvane-ini: standard output: Broken pipe", {}},
      {"report", {"--report"}, false, false,
       "quorvane-ini: standard output: Broken pipe", {"alpha", "beta"}},
      {"csv report, quiet", {"--report=csv", "-q"}, false, false,
       "quorvane-ini: standard output: Broken pipe", {"alpha", "beta"}},
      {"summary", {}, false, true, "", {"alpha", "beta"}},
      {"version", {"--version"}, false, false,
       "quorvane-ini: standard output: Broken pipe", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    const std::string pid_file = s.root / "emulator.pid";
    if (c.endless_emulator) {
      s.FromEmulator(
          "#!/bin/sh\n[ \"$1\" = -showconfig ] && exit 6\n"
          "trap '' PIPE TERM\necho $$ > '" + pid_file + "'\n"
          "i=0\nwhile :; do\n"
          "  printf 'game (\\n\\tname g%d\\n\\tvideo ( screen raster "
          "orientation horizontal x 320 y 240 )\\n)\\n' $i\n"
          "  i=$((i+1))\ndone\n");
    } else {
      s.FromListing(TwoGames());
    }
    s.args.insert(s.args.end(), c.options.begin(), c.options.end());
    s.place.closed_pipe_for_stdout = true;
    s.place.closed_pipe_for_stderr = c.stderr_too;
    const CliRun run = RunCli(s.args, 60, s.place);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 1) << run.err;
    if (!c.stderr_too) EXPECT_THAT(run.err, HasSubstr(c.says));
    EXPECT_THAT(run.err, Not(HasSubstr("stopped")));
    for (const std::string& game : c.written) {
      EXPECT_TRUE(IsWholeIni(game, ReadFile(s.ini + "/" + game + ".ini")))
          << game;
    }
    if (c.endless_emulator) {
      EXPECT_FALSE(ReadFile(pid_file).empty()) << "the emulator never ran";
      EXPECT_FALSE(Runs(pid_file)) << "the emulator was left running";
      if (const std::string pid = ReadFile(pid_file); !pid.empty()) {
        kill(std::stoi(pid), SIGKILL);
      }
    }
  }
}

// The emulator must be reachable by Ctrl-C and termination requests, even
// though the tool itself takes those signals in a thread of its own.
TEST(BadInputEmulatorTest, EmulatorStartsWithNoSignalBlocked) {
  Scene scene;
  scene.FromEmulator(
      // exec: the shell itself blocks signals for a moment while it waits
      // for a child, so the mask is read by the process it becomes.
      "#!/bin/sh\nexec sed -n 's/^SigBlk:[[:space:]]*/blocked /p' /proc/self/status\n");
  const CliRun run = RunCli(scene.args, 60);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(scene.emulator_folder + "/listinfo2.txt"),
            "blocked 0000000000000000\n");
}

// A write to a closed pipe must end the emulator as it would on its own,
// though the tool itself ignores SIGPIPE.
TEST(BadInputEmulatorTest, EmulatorStartsWithSigpipeAtItsDefault) {
  Scene scene;
  scene.FromEmulator(
      "#!/bin/sh\nexec sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status\n");
  const CliRun run = RunCli(scene.args, 60);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string ignored = ReadFile(scene.emulator_folder + "/listinfo2.txt");
  ASSERT_FALSE(ignored.empty());
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u)
      << "ignored: " << ignored;
}

}  // namespace
}  // namespace qv::testing
