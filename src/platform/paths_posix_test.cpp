#include "platform/paths.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace qv {
namespace {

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
      getenv("HOME") ? std::optional<std::string>(getenv("HOME")) : std::nullopt;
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

}  // namespace
}  // namespace qv
