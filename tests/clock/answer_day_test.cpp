// Which day a time answer belongs to, from when the date and the time were asked and answered.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "clock/answer_day.h"

namespace xiaoshi {
namespace {

using namespace std::chrono_literals;

struct DayCase {
  const char* name;
  RequestTimes date; // on the elapsed clock
  RequestTimes time;
  TimeOfDay served;
  std::optional<int> day; // from the served date; none: cannot tell
};

const DayCase DayCases[] = {
    {"MiddayFast", {0ms, 5ms}, {5ms, 10ms}, {12, 34, 56}, 0},
    {"JustAfterMidnightFast", {0ms, 5ms}, {5ms, 10ms}, {0, 0, 1}, 0},
    // The second the time names began within a few ms of the date's reading: either
    // side of a midnight.
    {"MidnightSecondFast", {0ms, 5ms}, {5ms, 10ms}, {0, 0, 0}, std::nullopt},
    // The date read at 23:59:59.x and held back 1.5 s: the time names 00:00:00 or 00:00:01.
    {"DateLateAtMidnight", {0ms, 1500ms}, {1500ms, 1510ms}, {0, 0, 0}, std::nullopt},
    {"DateLateSecondAfter", {0ms, 1500ms}, {1500ms, 1510ms}, {0, 0, 1}, std::nullopt},
    {"DateLateTwoSecondsAfter", {0ms, 1500ms}, {1500ms, 1510ms}, {0, 0, 2}, 0},
    // The time asked for 3 s after the date came in, and named 00:00:01: the date's
    // reading was at least 2 s before, on the day before.
    {"TimeAskedLongAfter", {0ms, 10ms}, {3010ms, 3020ms}, {0, 0, 1}, 1},
    {"TimeAskedLongAfterLate", {0ms, 10ms}, {3010ms, 3020ms}, {0, 0, 3}, std::nullopt},
    {"TimeAskedLongAfterLater", {0ms, 10ms}, {3010ms, 3020ms}, {0, 0, 5}, 0},
    {"JustBeforeMidnight", {0ms, 1500ms}, {1500ms, 1510ms}, {23, 59, 59}, 0},
    // An elapsed clock that ran backwards: the time read 10 s before the date of
    // 00:00:0x, so on the day before.
    {"ClockRanBackwards", {10s, 10s}, {0s, 0s}, {23, 59, 59}, -1},
    {"ClockRanBackwardsMidday", {10s, 10s}, {0s, 0s}, {12, 0, 0}, 0},
};

void PrintTo(const DayCase& c, std::ostream* out) {
  *out << c.name;
}

class AnswerDay : public ::testing::TestWithParam<DayCase> {};

TEST_P(AnswerDay, SameDayNextDayOrCannotTell) {
  const DayCase& c = GetParam();
  EXPECT_EQ(possibleDays(c.date, c.time, c.served).only(), c.day);
}

INSTANTIATE_TEST_SUITE_P(Midnight, AnswerDay, ::testing::ValuesIn(DayCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace xiaoshi
