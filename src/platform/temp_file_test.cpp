// The names of the temporary files: what the disk makes is what a later
// run recognises, and nothing else is taken for one.

#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qv {
namespace {

TEST(TemporaryFileNameTest, OnlyTheNamesTheToolMakesAreItsOwn) {
  struct Row {
    std::string name;
    bool ours;
    std::uint64_t process;
  };
  const Row rows[] = {
      {TemporaryFileName(4242, 0), true, 4242},
      {TemporaryFileName(1, 99), true, 1},
      {TemporaryFileName(4294967295u, 18446744073709551615u), true,
       4294967295u},
      {".qv-17-3.tmp", true, 17},
      {".qv-17-3.tmp.x", false, 0},
      {".qv-17-3.TMP", false, 0},
      {".qv-017-3.tmp", false, 0},
      {".qv-17-03.tmp", false, 0},
      {".qv--3.tmp", false, 0},
      {".qv-17-.tmp", false, 0},
      {".qv-17.tmp", false, 0},
      {".qv-+17-3.tmp", false, 0},
      {".qv-1 7-3.tmp", false, 0},
      {".qv-17-3-4.tmp", false, 0},
      {".qv-18446744073709551616-3.tmp", false, 0},
      {"qv-17-3.tmp", false, 0},
      {"x.qv-17-3.tmp", false, 0},
      {".qv-.tmp", false, 0},
      {"", false, 0},
  };
  for (const Row& row : rows) {
    std::uint64_t process = 0;
    EXPECT_EQ(IsTemporaryFileName(row.name, &process), row.ours) << row.name;
    if (row.ours) {
      EXPECT_EQ(process, row.process) << row.name;
    }
  }
  EXPECT_EQ(TemporaryFileName(4242, 7), ".qv-4242-7.tmp");
}

}  // namespace
}  // namespace qv
