/*
 * Checks how an inipath string becomes a list of folders, which of them a run would write into,
 * and which names are kept for classes of games. The choice test is driven by a table: each row
 * fills a fresh in-memory disk, has its inipath split by IniPathEntries, and passes the entries to
 * ChooseIniFolder. Expansion is thus exercised twice, once directly and once as the first step of
 * every choice. The rows run only where paths join with `/`, while the other two tests run on any
 * system.
 */
#include "generate/ini_path.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.h"

namespace qv {
namespace {

using test::FakeDisk;
using test::Variables;

// The folders of an inipath, as the emulator reads them on this system.
TEST(IniPathTest, EntriesAreExpandedAndTakenBesideTheEmulator) {
  // Written with the system's own variables; relative ones beside the
  // emulator, as its owner runs it from its folder.
  const bool posix = JoinPath("a", "b") == "a/b";
  // Both variables are given the same value below, so one set of expectations serves either
  // system.
  const std::string home_variable = posix ? "$HOME" : "%USERPROFILE%";
  const std::string home = posix ? "/home/ann" : "C:\\Users\\ann";
  const std::vector<IniPathEntry> entries =
      IniPathEntries(home_variable + "/.mame;.;ini;;ini/presets", "/games/mame",
                     Variables({{"HOME", home}, {"USERPROFILE", home}}));
  // The string has five pieces, and the empty one between `ini` and `ini/presets` takes no place,
  // so `ini/presets` is entry 3. The assertion stops the test before a shorter list is indexed.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].listed, home_variable + "/.mame");
  EXPECT_EQ(entries[0].folder, home + "/.mame");
  EXPECT_EQ(entries[0].relative, !posix && !IsAbsolutePath(home));
  // `.` has to come out as the emulator's folder itself, with no `/.` left at its end.
  EXPECT_EQ(entries[1].folder, "/games/mame");
  EXPECT_TRUE(entries[1].relative);
  EXPECT_EQ(entries[2].folder, "/games/mame/ini");
  EXPECT_EQ(entries[3].folder, "/games/mame/ini/presets");
}

struct ChoiceCase {
  const char* what;
  std::string inipath;
  std::vector<std::string> folders;  // on the disk
  // Each folder here is also listed in `folders`: it exists and only refuses writing.
  std::vector<std::string> not_writable;
  std::string folder;  // chosen
  // Index into the expanded entries, or -1 when the chosen folder is not among them.
  int entry;
  bool make;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing row by its
// description.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.what; }

class IniFolderChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(IniFolderChoiceTest, ChoosesWhereTheEmulatorReadsWhateverItsFolder) {
  const ChoiceCase& c = GetParam();
  FakeDisk disk;
  for (const std::string& folder : c.folders) disk.folders.insert(folder);
  for (const std::string& folder : c.not_writable) {
    disk.not_writable.insert(folder);
  }
  const std::vector<IniPathEntry> entries =
      IniPathEntries(c.inipath, "/emu", Variables({}));
  const IniFolderChoice choice =
      ChooseIniFolder(entries, "/emu", "/home/ann", disk);
  // Compared as text, so the row with `./ini/` also requires the folder to come out tidied, as
  // `/emu/ini`.
  EXPECT_EQ(choice.folder, c.folder);
  // The folder alone cannot tell the last two rows apart: both give `/emu/ini`, but one is entry 0
  // and the other -1.
  EXPECT_EQ(choice.entry, c.entry);
  EXPECT_EQ(choice.make, c.make);
}

// The paths are POSIX ones: on Windows a path that begins with one `/` is
// relative to the drive, so these rows hold on POSIX only.
const ChoiceCase kPosixChoices[] = {
    {"a fresh home folder is made, one level",
     "/home/ann/.mame;/etc/mame",
     {"/home/ann", "/etc/mame"},
     {"/etc/mame"},
     "/home/ann/.mame",
     0,
     true},
    {"an existing home folder",
     "/home/ann/.mame;/etc/mame",
     {"/home/ann", "/home/ann/.mame", "/etc/mame"},
     {"/etc/mame"},
     "/home/ann/.mame",
     0,
     false},
    {"a folder the user cannot write is passed by",
     "/etc/mame;/home/ann/.mame",
     {"/home/ann", "/etc/mame"},
     {"/etc/mame"},
     "/home/ann/.mame",
     1,
     true},
    {"a missing folder outside the home is not made",
     "/srv/mame/ini;ini",
     {"/srv", "/emu/ini"},
     {},
     "/emu/ini",
     1,
     false},
    {"a missing folder two levels down is not made",
     "/home/ann/.config/mame;ini",
     {"/home/ann", "/emu/ini"},
     {},
     "/emu/ini",
     1,
     false},
    {"an existing writable folder outside the home",
     "/srv/mame/ini;ini",
     {"/srv/mame/ini", "/emu/ini"},
     {},
     "/srv/mame/ini",
     0,
     false},
    {"only relative folders: the ini folder beside the emulator",
     ".;ini;ini/presets",
     {"/emu", "/emu/ini"},
     {},
     "/emu/ini",
     1,
     false},
    {"written another way", "./ini/;.", {"/emu/ini"}, {}, "/emu/ini", 0, false},
    {"nothing the user can write, no ini entry: read by none",
     "/etc/mame",
     {"/etc/mame"},
     {"/etc/mame"},
     "/emu/ini",
     -1,
     false},
};

INSTANTIATE_TEST_SUITE_P(
    Posix, IniFolderChoiceTest,
    ::testing::ValuesIn(JoinPath("a", "b") == "a/b"
                            ? std::vector<ChoiceCase>(std::begin(kPosixChoices),
                                                      std::end(kPosixChoices))
                            : std::vector<ChoiceCase>{}));
// Off POSIX the list above is empty, and GoogleTest would otherwise report the suite as a failure
// for having no instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(IniFolderChoiceTest);

TEST(IniPathTest, ClassNamesAreKnownInAnyCase) {
  for (const char* name :
       {"mame", "ui", "plugin", "debug", "vertical", "horizont", "arcade",
        "console", "computer", "othersys", "raster", "vector", "lcd", "Console",
        "VECTOR"}) {
    EXPECT_TRUE(IsClassIniName(name)) << name;
  }
  // Near misses show that the whole name must match: `vectrex` only begins like `vector`, and
  // `horizontal` runs past `horizont`.
  for (const char* name :
       {"pacman", "mame2", "vectrex", "consoles", "uix", "", "horizontal"}) {
    EXPECT_FALSE(IsClassIniName(name)) << name;
  }
}

}  // namespace
}  // namespace qv
