// Text to number and back: the whole-number shortcut gives what the floating-point
// conversions of the standard library give, to the bit and to the character.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "clock/regional_text.h"

namespace xiaoshi {
namespace {

// Checks numberToText and textToNumber against std::to_chars and std::from_chars, which serve as
// the reference in both directions. Whole numbers are swept densely, while fractions, extremes and
// non-finite values are picked by hand. A few literal expectations pin the exact text or error
// without the reference. This helper builds its string from the returned end pointer because
// std::to_chars writes no terminating null.
std::string shortestText(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(ec, std::errc());
  return std::string(buffer, end);
}

TEST(NumberToText, WholeNumbersAsTheShortestForm) {
  // The sweep crosses 100000, where the shortest form changes: "1e+05" has five characters and
  // "100000" six, while 120000 stays "120000" because "1.2e+05" is longer.
  for (std::int64_t n = -120000; n <= 120000; ++n) {
    const auto value = static_cast<double>(n);
    ASSERT_EQ(numberToText(value), shortestText(value)) << n;
  }
}

TEST(NumberToText, EverythingElseAsTheShortestForm) {
  // Negative zero is listed here because the integer sweep can't produce it. Comparing texts also
  // lets NaN be checked, which as a number never equals itself.
  const double values[] = {-0.0,
                           0.5,
                           -0.5,
                           59.999999999999993,
                           1e5,
                           123456789,
                           1e15,
                           9007199254740993.0,
                           1e300,
                           -1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double value : values)
    EXPECT_EQ(numberToText(value), shortestText(value)) << value;
  EXPECT_EQ(numberToText(-0.0), "-0");
  EXPECT_EQ(numberToText(100000), "1e+05");
  EXPECT_EQ(numberToText(99999), "99999");
}

// Reads the text as the floating-point conversion would, after textToNumber's own trimming.
double floatingRead(const std::string& digits) {
  // std::from_chars takes neither leading blanks nor a plus sign, so callers pass bare digits with
  // at most a minus.
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  EXPECT_EQ(ec, std::errc()) << digits;
  EXPECT_EQ(end, digits.data() + digits.size()) << digits;
  return value;
}

TEST(TextToNumber, DigitsReadAsTheFloatingPointReadHasThem) {
  // 9007199254740993 is 2^53 + 1, which no double holds, so it reads as 9007199254740992; the last
  // text is also too large for a 64-bit integer.
  const std::string texts[] = {"0",
                               "-0",
                               "7",
                               "007",
                               "-59",
                               "60",
                               "86399",
                               "123456789",
                               "999999999999999",
                               "-999999999999999",
                               "1000000000000000",
                               "9007199254740993",
                               "12345678901234567890"};
  for (const std::string& text : texts) {
    const auto read = textToNumber(text);
    ASSERT_TRUE(read.ok()) << text;
    const double expected = floatingRead(text);
    EXPECT_EQ(*read, expected) << text;
    // Since -0.0 == 0.0, the comparison above can't tell "-0" from "0"; the sign bit does.
    EXPECT_EQ(std::signbit(*read), std::signbit(expected)) << text;
  }
}

TEST(TextToNumber, SignsSpacesAndWhatIsNoNumber) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // One leading plus is dropped before the read, so "+-4" gives -4, yet "++4" and "--4" fail.
  const Case cases[] = {
      {" 42 ", true, 42},  {"+42", true, 42},  {"\t-3\t", true, -3}, {"1.5", true, 1.5},
      {"1e3", true, 1000}, {"", false, 0},     {"-", false, 0},      {"+", false, 0},
      {"++4", false, 0},   {"+-4", true, -4},  {"--4", false, 0},    {"4-", false, 0},
      {"4 2", false, 0},   {"0x10", false, 0}, {"１２", false, 0},   {"12a", false, 0},
  };
  for (const Case& c : cases) {
    const auto read = textToNumber(c.text);
    EXPECT_EQ(read.ok(), c.ok) << c.text;
    // The value is read only on success, so a wrong verdict is reported and the remaining cases
    // still run.
    if (c.ok && read.ok()) {
      EXPECT_EQ(*read, c.value) << c.text;
    }
  }
  // Past what a double holds is out of range, not a mismatch.
  const auto huge = textToNumber("1e400");
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().kind, ErrorKind::Overflow);
}

} // namespace
} // namespace xiaoshi
