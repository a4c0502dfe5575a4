// Beijing time, the time the service serves: UTC+8 all year, with no daylight saving since 1991.
#pragma once

#include <chrono>
#include <optional>

#include "platform/date_time.h"

namespace xiaoshi {

inline constexpr std::chrono::hours BeijingOffset{8};

// The UTC instant of Beijing date and time fields; none when it would fall
// outside the calendar the date values hold (years 1 to 9999).
std::optional<DateTime> beijingToUtc(const DateTime& beijing);
// The Beijing date and time of a UTC instant; none outside years 1 to 9999.
std::optional<DateTime> utcToBeijing(const DateTime& utc);

} // namespace xiaoshi
