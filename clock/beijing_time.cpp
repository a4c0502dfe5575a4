// Beijing time and UTC.
#include "clock/beijing_time.h"

namespace xiaoshi {

namespace {

// Checks the shifted result; the callers have already vetted the input.
std::optional<DateTime> inCalendar(const DateTime& when) {
  if (when.year < 1 || when.year > 9999)
    return std::nullopt;
  return when;
}

} // namespace

std::optional<DateTime> beijingToUtc(const DateTime& beijing) {
  if (!isCalendarDateTime(beijing))
    return std::nullopt;
  // Valid input can still leave the range: 0001-01-01 07:00 in Beijing is 23:00 on the last day of
  // year 0.
  return inCalendar(dateTimeOf(instantOf(beijing) - BeijingOffset));
}

std::optional<DateTime> utcToBeijing(const DateTime& utc) {
  if (!isCalendarDateTime(utc))
    return std::nullopt;
  return inCalendar(dateTimeOf(instantOf(utc) + BeijingOffset));
}

} // namespace xiaoshi
