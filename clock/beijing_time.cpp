// Beijing time and UTC.
#include "clock/beijing_time.h"

#include "clock/calendar.h"

namespace xiaoshi {

namespace {

std::optional<DateTime> inCalendar(const DateTime& when) {
  if (when.year < 1 || when.year > 9999)
    return std::nullopt;
  return when;
}

} // namespace

std::chrono::sys_time<std::chrono::microseconds> instantOf(const DateTime& when) {
  using namespace std::chrono;
  return dayOf(when) + hours(when.hour) + minutes(when.minute) + seconds(when.second) +
         microseconds(when.microsecond);
}

DateTime dateTimeOf(std::chrono::sys_time<std::chrono::microseconds> instant) {
  using namespace std::chrono;
  const sys_days day = floor<days>(instant);
  const year_month_day date(day);
  const hh_mm_ss<microseconds> time(instant - day);
  return DateTime{int(date.year()),
                  static_cast<int>(unsigned(date.month())),
                  static_cast<int>(unsigned(date.day())),
                  static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count())};
}

std::optional<DateTime> beijingToUtc(const DateTime& beijing) {
  if (!isCalendarDateTime(beijing))
    return std::nullopt;
  return inCalendar(dateTimeOf(instantOf(beijing) - BeijingOffset));
}

std::optional<DateTime> utcToBeijing(const DateTime& utc) {
  if (!isCalendarDateTime(utc))
    return std::nullopt;
  return inCalendar(dateTimeOf(instantOf(utc) + BeijingOffset));
}

} // namespace xiaoshi
