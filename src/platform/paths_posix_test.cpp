#include "platform/paths.h"

#include <stdlib.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "test_support.h"

namespace qv {
namespace {

using test::Variables;

TEST(PathsTest, FolderOfIsThePartBeforeTheLastSeparator) {
  struct Row {
    const char* path;
    const char* folder;
  };
  const Row rows[] = {
      {"/opt/emu/mame", "/opt/emu"},
      {"emu/mame", "emu"},
      {"/mame", ""},
      // A bare name lies in the current folder.
      {"mame", "."},
      {"", "."},
      {"/opt/emu/", "/opt/emu"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FolderOf(row.path), row.folder) << row.path;
  }
}

// XDG_CACHE_HOME counts only as an absolute path that is not a file; else
// the cache lies in the home folder's .cache.
TEST(PathsTest, TheListingCacheFollowsXdgCacheHome) {
  test::TempFolder root;
  test::WriteFile(root / "a file", "");
  struct Row {
    std::optional<std::string> cache_home;
    std::string expected;
  };
  const Row rows[] = {
      {root / "cache", root / "cache/quorvane-tool"},
      {root.path(), root / "quorvane-tool"},
      {std::nullopt, root / "home/.cache/quorvane-tool"},
      {"", root / "home/.cache/quorvane-tool"},
      {"relative/cache", root / "home/.cache/quorvane-tool"},
      {root / "a file", root / "home/.cache/quorvane-tool"},
  };
  const std::optional<std::string> home =
      getenv("HOME") ? std::optional<std::string>(getenv("HOME"))
                     : std::nullopt;
  const std::optional<std::string> cache =
      getenv("XDG_CACHE_HOME")
          ? std::optional<std::string>(getenv("XDG_CACHE_HOME"))
          : std::nullopt;
  setenv("HOME", (root / "home").c_str(), 1);
  for (const Row& row : rows) {
    if (row.cache_home) {
      setenv("XDG_CACHE_HOME", row.cache_home->c_str(), 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
    }
    EXPECT_EQ(ListingCacheFolder(), row.expected)
        << row.cache_home.value_or("(unset)");
  }
  const auto restore = [](const char* name,
                          const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  restore("HOME", home);
  restore("XDG_CACHE_HOME", cache);
}

// As the emulator expands the folders of its paths on POSIX.
TEST(PathsTest, VariablesExpandAsTheEmulatorExpandsThem) {
  const VariableLookup variable = Variables(
      {{"HOME", "/home/ann"}, {"GAMES", "/srv/games"}, {"EMPTY", ""}});
  struct Row {
    const char* text;
    const char* expanded;
  };
  const Row rows[] = {
      {"$HOME/.mame", "/home/ann/.mame"},
      {"${HOME}/.mame", "/home/ann/.mame"},
      {"~/.mame", "/home/ann/.mame"},
      {"~", "/home/ann"},
      {"~ann/.mame", "~ann/.mame"},  // only a tilde alone is the home
      {"/a/~/b", "/a/~/b"},          // only a leading one
      {"$GAMES/ini;$HOME", "/srv/games/ini;/home/ann"},
      {"$UNSET/ini", "/ini"},  // an unset variable is nothing
      {"${UNSET}x", "x"},
      {"$EMPTY/ini", "/ini"},
      {"$HOMEx/ini", "/ini"},  // the longest name counts
      {"cost $5", "cost "},    // a digit starts a name too
      {"a$-b", "a$-b"},        // a `$` before anything else stays
      {"end$", "end$"},
      {"${HOME", "${HOME"},  // no end to the name: as written
      {"", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExpandVariables(row.text, variable), row.expanded) << row.text;
  }
}

TEST(PathsTest, AProgramNamedAloneIsLookedUpAsAShellDoes) {
  const ProgramSearch search =
      SystemProgramSearch(Variables({{"PATH", "/usr/local/bin::/usr/games:"}}));
  // An empty entry, first, last or between, is the current folder.
  EXPECT_EQ(search.folders, (std::vector<std::string>{"/usr/local/bin", ".",
                                                      "/usr/games", "."}));
  EXPECT_TRUE(search.extensions.empty());
  EXPECT_EQ(ProgramCandidates("mame", search),
            (std::vector<std::string>{"/usr/local/bin/mame", "./mame",
                                      "/usr/games/mame", "./mame"}));
  // Unset, the shell's own default path.
  const ProgramSearch unset = SystemProgramSearch(Variables({}));
  EXPECT_FALSE(unset.folders.empty());
  EXPECT_NE(std::find(unset.folders.begin(), unset.folders.end(), "/usr/bin"),
            unset.folders.end());
}

TEST(PathsTest, FullPathsAndFolderParts) {
  EXPECT_TRUE(IsAbsolutePath("/usr/games/mame"));
  EXPECT_FALSE(IsAbsolutePath("games/mame"));
  EXPECT_FALSE(IsAbsolutePath("~/mame"));
  EXPECT_TRUE(HasFolderPart("./mame"));
  EXPECT_TRUE(HasFolderPart("/mame"));
  EXPECT_FALSE(HasFolderPart("mame"));
  EXPECT_FALSE(HasFolderPart("mame.exe"));
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  const std::string here = buffer;
  EXPECT_EQ(FullPath("/usr/games"), "/usr/games");
  EXPECT_EQ(FullPath("ini"), here + "/ini");
  EXPECT_EQ(FullPath("./ini"), here + "/ini");
  EXPECT_EQ(FullPath("."), here);
  EXPECT_EQ(HomeFolder(Variables({{"HOME", "/home/ann"}})), "/home/ann");
  EXPECT_EQ(HomeFolder(Variables({{"HOME", "relative"}})), "");
  EXPECT_EQ(HomeFolder(Variables({})), "");
}

}  // namespace
}  // namespace qv
