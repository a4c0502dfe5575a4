// Text to date, as a Simplified Chinese system reads it.
#include <gtest/gtest.h>

#include <string>

#include "clock/regional_text.h"
#include "clock_fixture.h"

namespace xiaoshi {
namespace {

struct GoodDate {
  const char* text;
  DateTime when;
};

const GoodDate GoodDates[] = {
    {"2026-12-18 12:34:56", {2026, 12, 18, 12, 34, 56}},
    {"2026/12/18 12:34:56", {2026, 12, 18, 12, 34, 56}},
    {"2026.12.18 12:34:56", {2026, 12, 18, 12, 34, 56}},
    {"2026年12月18日 12:34:56", {2026, 12, 18, 12, 34, 56}},
    {"2026年1月5日 9:05", {2026, 1, 5, 9, 5, 0}},
    {"2026-1-5 9:5:7", {2026, 1, 5, 9, 5, 7}},
    {"2026-12-18 12:34", {2026, 12, 18, 12, 34, 0}},
    {"2026-12-18    12:34:56", {2026, 12, 18, 12, 34, 56}},
    {"  2026-12-18 12:34:56  ", {2026, 12, 18, 12, 34, 56}},
    {"2026-12-31 23:59:59", {2026, 12, 31, 23, 59, 59}},
    {"2026-01-01 00:00:00", {2026, 1, 1, 0, 0, 0}},
    {"2024-02-29 08:00:00", {2024, 2, 29, 8, 0, 0}},
    {"2000-02-29 08:00:00", {2000, 2, 29, 8, 0, 0}},
    {"2026-04-30 08:00:00", {2026, 4, 30, 8, 0, 0}},
    // A date alone is that day at midnight.
    {"2026-12-18", {2026, 12, 18, 0, 0, 0}},
    {"2026年12月18日", {2026, 12, 18, 0, 0, 0}},
    // White space around the whole and between date and time, as service bodies end.
    {"2026-12-18 12:34:56\n", {2026, 12, 18, 12, 34, 56}},
    {"2026-12-18 12:34:56\r\n", {2026, 12, 18, 12, 34, 56}},
    {"2026-12-18\r\n 12:34:56\r\n", {2026, 12, 18, 12, 34, 56}},
    {"\r\n2026-12-18\r\n", {2026, 12, 18, 0, 0, 0}},
    {"\t\v\f 2026-12-18 12:34:56 \f\v\t", {2026, 12, 18, 12, 34, 56}},
    {"2026-12-18\t12:34:56", {2026, 12, 18, 12, 34, 56}},
    {"2026-12-18\n12:34:56", {2026, 12, 18, 12, 34, 56}},
};

void PrintTo(const GoodDate& good, std::ostream* out) {
  *out << good.text;
}

class TextToDateGood : public ::testing::TestWithParam<GoodDate> {};

TEST_P(TextToDateGood, Converts) {
  const auto result = textToDate(GetParam().text);
  ASSERT_TRUE(result.ok()) << GetParam().text;
  EXPECT_EQ(*result, GetParam().when);
}

INSTANTIATE_TEST_SUITE_P(Conversions, TextToDateGood, ::testing::ValuesIn(GoodDates));

const char* const BadDates[] = {
    "",
    "   ",
    "12:34:56",            // a time alone
    "2026-12-18T12:34:56", // no blank
    "2026-12-1812:34:56",
    "2023-02-29 08:00:00", // not a leap year
    "1900-02-29 08:00:00", // a century that is not a leap year
    "2026-04-31 08:00:00",
    "2026-13-01 08:00:00",
    "2026-00-10 08:00:00",
    "2026-12-00 08:00:00",
    "2026-12-32 08:00:00",
    "0000-01-01 08:00:00",
    "2026-12-18 24:00:00",
    "2026-12-18 12:60:00",
    "2026-12-18 12:34:60",
    "2026-12-18 12",
    "2026-12-18 12:",
    "2026-12-18 12:34:",
    "2026-12-18 123:4:5",
    "2026-12-18 12:34:56 extra",
    "2026-12-18 12:34:56:78",
    "2026-12/18 12:34:56", // mixed separators
    "26-12-18 12:34:56",
    "20261-12-18 12:34:56",
    "2026-012-18 12:34:56",
    "2026年12月18 12:00:00",
    "2026年12-18日 12:00:00",
    "<html><body>404 Not Found</body></html>",
    "２０２６-12-18 12:00:00",     // full-width digits
    "2026-12-18　12:34:56",        // an ideographic space is no white space here
    "2026-12-18 12:34:56\xC2\xA0", // nor a no-break space
    "2026-12-18 12:34:56\n\x01",
};

class TextToDateBad : public ::testing::TestWithParam<const char*> {};

TEST_P(TextToDateBad, IsATypeMismatch) {
  const auto result = textToDate(GetParam());
  ASSERT_FALSE(result.ok()) << GetParam();
  EXPECT_EQ(result.error().kind, ErrorKind::TypeMismatch);
}

INSTANTIATE_TEST_SUITE_P(Conversions, TextToDateBad, ::testing::ValuesIn(BadDates));

} // namespace
} // namespace xiaoshi
