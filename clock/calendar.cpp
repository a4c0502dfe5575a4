// Days and times of day.
#include "clock/calendar.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "clock/regional_text.h"

namespace xiaoshi {

namespace {

// A whole number from 0 up to but not including `limit`: with 60, 59 passes while 60 and 59.5 give
// none. NaN slips past both range tests but fails the floor comparison, and the range is settled
// before the cast to int.
std::optional<int> wholeBelow(const std::string& text, int limit) {
  auto value = textToNumber(text);
  if (!value || *value < 0 || *value >= limit || std::floor(*value) != *value)
    return std::nullopt;
  return static_cast<int>(*value);
}

} // namespace

// The fields are not checked: the month must be valid, while a day past its end runs on, 30
// February 2026 becoming 2 March.
std::chrono::sys_days dayOf(const DateTime& when) {
  using namespace std::chrono;
  return sys_days(year_month_day{year(when.year), month(static_cast<unsigned>(when.month)),
                                 day(static_cast<unsigned>(when.day))});
}

std::optional<DateTime> movedByDays(const DateTime& when, std::int64_t days) {
  using namespace std::chrono;
  const year_month_day moved(dayOf(when) + std::chrono::days(days));
  // Tested after the move, since the sum may cross a year: 9999-12-31 plus one day lands in 10000
  // and gives none.
  if (moved.year() < year(1) || moved.year() > year(9999))
    return std::nullopt;
  return onDay(when, moved);
}

std::optional<TimeOfDay> timeOfDay(const ClockFields& fields) {
  const auto hour = wholeBelow(fields.hour, 24);
  const auto minute = wholeBelow(fields.minute, 60);
  const auto second = wholeBelow(fields.second, 60);
  if (!hour || !minute || !second)
    return std::nullopt;
  return TimeOfDay{*hour, *minute, *second};
}

TimeOfDay timeOfDayOf(const DateTime& when) {
  return TimeOfDay{when.hour, when.minute, when.second};
}

// For example, 12:34:56 gives 43200 + 2040 + 56 = 45296 seconds.
std::chrono::seconds sinceMidnight(const TimeOfDay& time) {
  using namespace std::chrono;
  return hours(time.hour) + minutes(time.minute) + seconds(time.second);
}

std::string timeOfDayText(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

} // namespace xiaoshi
