/*
 * Checks LooksLikeText against a table of byte strings, each with its expected verdict.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qv {
namespace {

TEST(LooksLikeTextTest, TellsTextFromBinary) {
  // The row with NUL bytes passes a length, since a plain literal would end at the first NUL.
  const std::pair<std::string, bool> cases[] = {
      {"switchres 0\r\n\tfilter 1\f\n", true},
      {"rompath \xc3\xa9mu\n", true},
      {std::string("switchres 0\n\0", 14), false},
      {"a\x01b", false},
      {"a\x7f", false},
      {"", true},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(LooksLikeText(bytes), text) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace qv
