// The calendar check every clock makes before it writes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/date_time.h"

namespace xiaoshi {
namespace {

// Runs isCalendarDateTime over a table of instants, given as year, month, day, hour, minute,
// second and microsecond, and checks which ones it accepts. Most refused cases break a single
// field, so a failure points to the rule concerned.
struct CalendarCase {
  const char* name;
  DateTime when;
  bool inCalendar;
};

TEST(CalendarDateTime, RealDaysAndTimesOfDayOnly) {
  // 2000 is a leap year because 400 divides it; 2100 is not, as 100 divides it but 400 does not.
  // Month 257 would turn into 1 if cut to a byte, and 40000 is beyond the 32767 that
  // std::chrono::year can hold, so ranges must be checked before any narrowing.
  const std::vector<CalendarCase> cases = {
      {"an ordinary instant", {2026, 12, 18, 9, 5, 7, 0}, true},
      {"the last microsecond of a year", {2026, 12, 31, 23, 59, 59, 999999}, true},
      {"29 February of a leap year", {2024, 2, 29, 0, 0, 0, 0}, true},
      {"29 February of 2000", {2000, 2, 29, 0, 0, 0, 0}, true},
      {"the first day of year 1", {1, 1, 1, 0, 0, 0, 0}, true},
      {"29 February of a common year", {2026, 2, 29, 0, 0, 0, 0}, false},
      {"29 February of 2100", {2100, 2, 29, 0, 0, 0, 0}, false},
      {"31 April", {2026, 4, 31, 0, 0, 0, 0}, false},
      {"day 0", {2026, 1, 0, 0, 0, 0, 0}, false},
      {"day 32", {2026, 1, 32, 0, 0, 0, 0}, false},
      {"month 0", {2026, 0, 1, 0, 0, 0, 0}, false},
      {"month 13", {2026, 13, 1, 0, 0, 0, 0}, false},
      {"a negative month", {2026, -11, 1, 0, 0, 0, 0}, false},
      {"a month past a byte", {2026, 257, 1, 0, 0, 0, 0}, false},
      {"a year chrono cannot hold", {40000, 1, 1, 0, 0, 0, 0}, false},
      {"hour 24", {2026, 1, 1, 24, 0, 0, 0}, false},
      {"a negative hour", {2026, 1, 1, -1, 0, 0, 0}, false},
      {"minute 60", {2026, 1, 1, 0, 60, 0, 0}, false},
      {"a leap second", {2026, 12, 31, 23, 59, 60, 0}, false},
      {"a whole second of microseconds", {2026, 1, 1, 0, 0, 0, 1000000}, false},
      {"negative microseconds", {2026, 1, 1, 0, 0, 0, -1}, false},
  };
  for (const CalendarCase& c : cases) {
    // Names the case in a failure message, since all cases share one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isCalendarDateTime(c.when), c.inCalendar);
  }
}

} // namespace
} // namespace xiaoshi
