#include "platform/paths.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
