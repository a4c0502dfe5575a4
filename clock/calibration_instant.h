// The instant a calibration writes into the system clock, from the fetched date and the display.
#pragma once

#include <chrono>
#include <optional>

#include "clock/clock_fields.h"
#include "platform/date_time.h"

namespace xiaoshi {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The calendar day of a date value.
std::chrono::sys_days dayOf(const DateTime& when);

// The fields as a time of day; none when they make none: a second of 61
// counts on in the display but is no time to set a clock to.
std::optional<TimeOfDay> timeOfDay(const ClockFields& fields);

// The fetched date at the display's time of day. When the service sent a time
// too, the day is whichever, the fetched one or a neighbour, puts the display
// nearest the fetched instant: a display at 23:59:59 against a fetch of
// 00:00:00 belongs to the day before. Ties keep the fetched day. None when
// that day falls outside the calendar (before year 1 or after 9999).
std::optional<DateTime> calibrationInstant(const DateTime& fetched, bool fetchedHasTime,
                                           const TimeOfDay& shown, int microsecond);

} // namespace xiaoshi
