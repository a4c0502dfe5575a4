// The instant a calibration writes into the system clock, from the fetched date and the display.
#pragma once

#include <chrono>
#include <optional>

#include "clock/calendar.h"
#include "platform/date_time.h"

namespace xiaoshi {

// The fetched date at the display's time of day. When the service sent a time
// too, the day is whichever, the fetched one or a neighbour, puts the display
// nearest the fetched instant: a display at 23:59:59 against a fetch of
// 00:00:00 belongs to the day before. Ties keep the fetched day. None when
// that day falls outside the calendar (before year 1 or after 9999).
std::optional<DateTime> calibrationInstant(const DateTime& fetched, bool fetchedHasTime,
                                           const TimeOfDay& shown, int microsecond);

} // namespace xiaoshi
