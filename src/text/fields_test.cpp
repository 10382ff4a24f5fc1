#include "text/fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qv {
namespace {

using ::testing::ElementsAreArray;

struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string> fields;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << "[" << c.text << "] at [" << c.separator << "]";
}

class SplitFieldsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFieldsTest, GivesTheFieldsInOrder) {
  const SplitCase& c = GetParam();
  EXPECT_THAT(SplitFields(c.text, c.separator), ElementsAreArray(c.fields));
}

// The walks that keep only some fields give exactly the fields that a whole
// split gives there.
TEST_P(SplitFieldsTest, FirstAndLastFieldsAreThoseOfTheWholeSplit) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(LastField(c.text, c.separator), c.fields.back());
  for (std::size_t count = 0; count <= c.fields.size() + 1; ++count) {
    const std::vector<std::string> expected(
        c.fields.begin(),
        c.fields.begin() +
            static_cast<std::ptrdiff_t>(std::min(count, c.fields.size())));
    EXPECT_THAT(FirstFields(c.text, c.separator, count),
                ElementsAreArray(expected))
        << count << " fields";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitFieldsTest,
    ::testing::Values(
        SplitCase{"640 480 vert", " ", {"640", "480", "vert"}},
        SplitCase{"640x480", "x", {"640", "480"}},
        // Case matters: a capital X is not the separator.
        SplitCase{"640X480", "x", {"640X480"}},
        SplitCase{"a  b", " ", {"a", "", "b"}},
        SplitCase{" 640 480", " ", {"", "640", "480"}},
        SplitCase{"a b ", " ", {"a", "b", ""}}, SplitCase{"", " ", {""}},
        SplitCase{"abc", " ", {"abc"}}, SplitCase{"abc", "", {"abc"}},
        SplitCase{"description \"Two Words\"",
                  " ",
                  {"description", "\"Two Words\"", ""}},
        SplitCase{"\"a b\" c", " ", {"\"a b\"", "c"}},
        // A quoted field runs to the last quote of the remaining text.
        SplitCase{"\"a b\" c \"d e\"", " ", {"\"a b\" c \"d e\"", ""}},
        // A quote that does not open the field is an ordinary character.
        SplitCase{"x\"y z", " ", {"x\"y", "z"}},
        // The only quote closes the field; the character after it is dropped.
        SplitCase{"\"ab c", " ", {"\"", "b", "c"}},
        // Only one character after the closing quote is dropped.
        SplitCase{"\"a b\", c", ", ", {"\"a b\"", " c"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) {
      return "Row" + std::to_string(info.index);
    });

INSTANTIATE_TEST_SUITE_P(
    Notes, SplitFieldsTest,
    ::testing::Values(
        // An empty text always gives one empty field, whatever the separator.
        SplitCase{"", "", {""}}, SplitCase{"", "x", {""}},
        // Repeated values are fields like any other; nothing is merged.
        SplitCase{"1 1 1", " ", {"1", "1", "1"}},
        // A separator of several characters is matched as a whole.
        SplitCase{"a::b:c::", "::", {"a", "b:c", ""}},
        SplitCase{"a:b", "::", {"a:b"}},
        // After a quoted field only one character is dropped, so the rest of
        // a longer separator stays at the front of the next field.
        SplitCase{"\"q\"::b", "::", {"\"q\"", ":b"}},
        // A remainder that begins with the separator gives an empty field,
        // even when the separator itself begins with a quote.
        SplitCase{"\"a\"b", "\"", {"", "a", "b"}},
        // Only separators count: a tab is an ordinary character.
        SplitCase{"640\t480", " ", {"640\t480"}},
        // A quoted field that ends the text takes the whole remainder.
        SplitCase{"name \"x y\"", " ", {"name", "\"x y\"", ""}},
        SplitCase{"a \"b c\" d", " ", {"a", "\"b c\"", "d"}},
        // Bytes are bytes: no character is trimmed or translated.
        SplitCase{"\xC4\xD6 \r", " ", {"\xC4\xD6", "\r"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) {
      return "Note" + std::to_string(info.index);
    });

TEST(SplitFieldsTest, EmptySeparatorReturnsTheWholeTextOnce) {
  const std::string text = "a long text with spaces and \"quotes\"";
  EXPECT_THAT(SplitFields(text, ""), ElementsAreArray({text}));
}

TEST(SplitFieldsTest, NFieldsForNSeparatorsWithoutQuotes) {
  for (int n = 0; n < 40; ++n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::to_string(i) + " ";
    text += "end";
    const auto fields = SplitFields(text, " ");
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(n) + 1) << text;
    EXPECT_EQ(fields.back(), "end");
  }
}

struct LastCharCase {
  std::string text;
  std::string c;
  std::size_t position;
};

class LastCharPosTest : public ::testing::TestWithParam<LastCharCase> {};

TEST_P(LastCharPosTest, FindsTheHighestPosition) {
  const LastCharCase& c = GetParam();
  EXPECT_EQ(LastCharPos(c.text, c.c), c.position)
      << "[" << c.text << "] for [" << c.c << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LastCharPosTest,
    ::testing::Values(
        // Positions count from 1.
        LastCharCase{"\"", "\"", 1}, LastCharCase{"\"ab\"", "\"", 4},
        LastCharCase{"\"a\" \"b\" c", "\"", 7}, LastCharCase{"xyz", "x", 1},
        LastCharCase{"abcabc", "c", 6},
        // Not there: 0.
        LastCharCase{"abc", "z", 0}, LastCharCase{"", "\"", 0},
        // Only a one-character c can be found.
        LastCharCase{"abab", "ab", 0}, LastCharCase{"abc", "", 0},
        // Case matters.
        LastCharCase{"ABC", "a", 0}));

}  // namespace
}  // namespace qv
