// Days and times of day, shared by the display clock's tick and the calibration.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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

// The same time of day, days later (or earlier); none outside years 1 to 9999.
std::optional<DateTime> movedByDays(const DateTime& when, std::int64_t days);

// The fields as a time of day; none when they make none: a second of 61
// counts on in the display but is no time to set a clock to.
std::optional<TimeOfDay> timeOfDay(const ClockFields& fields);

// The time of day of a date value, to the second.
TimeOfDay timeOfDayOf(const DateTime& when);

// How long after midnight a time of day is.
std::chrono::seconds sinceMidnight(const TimeOfDay& time);

// "HH:MM:SS", two digits each: a time read from another form, as the fields count it.
std::string timeOfDayText(const TimeOfDay& time);

} // namespace xiaoshi
