/*
 * Runs TextToInt over tables of texts and expected values. The tables are separate instantiations
 * of one parameterized suite, grouped by the rule they exercise, so a new case needs only a row.
 */
#include "text/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace qv {
namespace {

// The two ends at which values saturate. Their magnitudes differ by one, so "2147483648" gives
// kMax while "-2147483648" is exactly kMin.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct NumberCase {
  std::string text;
  std::int32_t value;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. The brackets make leading and trailing spaces visible in a failure.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << "[" << c.text << "] -> " << c.value;
}

class TextToIntTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextToIntTest, ConvertsByTheOneRule) {
  EXPECT_EQ(TextToInt(GetParam().text), GetParam().value);
}

// In "1e3" the letter e has the digit value 14, which base 10 refuses, so reading stops after the
// 1.
INSTANTIATE_TEST_SUITE_P(
    Decimal, TextToIntTest,
    ::testing::Values(NumberCase{"0", 0}, NumberCase{"7", 7},
                      NumberCase{"640", 640}, NumberCase{"007", 7},
                      NumberCase{"000000000000000000042", 42},
                      // Leading spaces are skipped.
                      NumberCase{"   288", 288},
                      // The value of the digits up to the first other
                      // character.
                      NumberCase{"480i", 480}, NumberCase{"12 34", 12},
                      NumberCase{"12.5", 12}, NumberCase{"1e3", 1},
                      NumberCase{"224 ", 224}));

// Spaces are skipped only before the sign, so in "- 12" the space ends the scan before a digit is
// seen; a tab is not skipped anywhere. In "$g" the prefix is accepted, but no hexadecimal digit
// follows it.
INSTANTIATE_TEST_SUITE_P(
    NoDigits, TextToIntTest,
    ::testing::Values(NumberCase{"", 0}, NumberCase{"   ", 0},
                      NumberCase{"abc", 0}, NumberCase{"vert", 0},
                      NumberCase{"+", 0}, NumberCase{"-", 0},
                      NumberCase{"- 12", 0}, NumberCase{"$", 0},
                      NumberCase{"x", 0}, NumberCase{"X", 0},
                      NumberCase{"0x", 0}, NumberCase{"$g", 0},
                      NumberCase{"\t12", 0}));

// A trailing space counts as something after the digits, so "-240 " gives 240. The sign comes
// before the base prefix, as in "-$10", which reads 16 and then negates it.
INSTANTIATE_TEST_SUITE_P(
    Sign, TextToIntTest,
    ::testing::Values(NumberCase{"+5", 5}, NumberCase{"-5", -5},
                      NumberCase{"  -12", -12}, NumberCase{"-0", 0},
                      // The sign counts only when nothing follows the digits.
                      NumberCase{"-5x", 5}, NumberCase{"-240 ", 240},
                      NumberCase{"-12abc", 12}, NumberCase{"+5x", 5},
                      NumberCase{"-$10", -16}, NumberCase{"-0x10", -16},
                      NumberCase{"-$10g", 16}));

// A bare x is a prefix too, so "xff" is 15 * 16 + 15 = 255.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, TextToIntTest,
    ::testing::Values(NumberCase{"$FF", 255}, NumberCase{"$ff", 255},
                      NumberCase{"$aBc", 0xABC}, NumberCase{"xff", 255},
                      NumberCase{"X10", 16}, NumberCase{"0x1A", 26},
                      NumberCase{"0X1a", 26}, NumberCase{"+0x10", 16},
                      NumberCase{"  $120", 288}, NumberCase{"$121", 289},
                      // Hex digits stop at the first character that is not one.
                      NumberCase{"$1g", 1}, NumberCase{"0x10 ", 16},
                      NumberCase{"$0000000000000010", 16}));

// Values beyond 32 bits saturate instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Saturation, TextToIntTest,
    ::testing::Values(
        NumberCase{"2147483647", kMax}, NumberCase{"2147483648", kMax},
        NumberCase{"4294967296", kMax}, NumberCase{"4294967936", kMax},
        NumberCase{"99999999999", kMax},
        NumberCase{"99999999999999999999999999999999999999", kMax},
        NumberCase{"-2147483647", -2147483647}, NumberCase{"-2147483648", kMin},
        NumberCase{"-2147483649", kMin}, NumberCase{"-99999999999", kMin},
        // The sign does not count here, so the magnitude stays positive.
        NumberCase{"-99999999999z", kMax}, NumberCase{"$7FFFFFFF", kMax},
        NumberCase{"$80000000", kMax}, NumberCase{"$FFFFFFFF", kMax},
        NumberCase{"$1FFFFFFFF", kMax}, NumberCase{"-$80000000", kMin},
        NumberCase{"-$FFFFFFFFFF", kMin}, NumberCase{"99999999999 ", kMax}));

}  // namespace
}  // namespace qv
