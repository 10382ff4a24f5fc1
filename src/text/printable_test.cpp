#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct PrintableCase {
  const char* label;
  std::string text;
  std::string shown;
};

void PrintTo(const PrintableCase& c, std::ostream* os) { *os << c.label; }

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, ShowsEveryByteAsPrintableAscii) {
  const std::string shown = Printable(GetParam().text);
  EXPECT_EQ(shown, GetParam().shown);
  for (const char c : shown) {
    EXPECT_TRUE(c >= 32 && c < 127) << static_cast<int>(c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, PrintableTest,
    ::testing::Values(
        PrintableCase{"empty", "", ""},
        PrintableCase{"printable ASCII stays", "gridrun ../x \"quoted\" */?",
                      "gridrun ../x \"quoted\" */?"},
        PrintableCase{"NUL", std::string("a\0b", 3), "a\\x00b"},
        PrintableCase{"control characters", "tab\there\r\n",
                      "tab\\x09here\\x0d\\x0a"},
        PrintableCase{"backslash", "back\\slash", "back\\x5cslash"},
        PrintableCase{"DEL and non-ASCII", "caf\xe9 \x7f\xff",
                      "caf\\xe9 \\x7f\\xff"}));

}  // namespace
}  // namespace qv
