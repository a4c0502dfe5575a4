// The instant a calibration writes.
#include "clock/calibration_instant.h"

#include <chrono>

namespace xiaoshi {

namespace {

// Puts the shown time of day on the fetched day and on each neighbour, and keeps whichever lies
// nearest the fetched instant; calibrationInstant calls it only when a time was fetched.
std::optional<DateTime> nearestInstant(const DateTime& fetched, const TimeOfDay& shown) {
  using namespace std::chrono;
  const sys_seconds target = floor<seconds>(instantOf(fetched));
  const sys_days fetchedDay = floor<days>(target);
  const seconds timeOfDay = sinceMidnight(shown);
  sys_seconds best = fetchedDay + timeOfDay;
  for (const days shift : {days(-1), days(1)}) {
    const sys_seconds candidate = fetchedDay + shift + timeOfDay;
    // Fetched 00:00:10 with 23:59:50 shown: the same day is 86380 s off, the day before 20 s, so
    // it wins. Strict, so a 12-hour tie changes nothing.
    if (abs(candidate - target) < abs(best - target))
      best = candidate;
  }
  const DateTime when = dateTimeOf(best);
  // A shift from 1 January of year 1 or 31 December 9999 can leave the range.
  if (when.year < 1 || when.year > 9999)
    return std::nullopt;
  return when;
}

} // namespace

std::optional<DateTime> calibrationInstant(const DateTime& fetched, bool fetchedHasTime,
                                           const TimeOfDay& shown, int microsecond) {
  DateTime when = fetched;
  if (fetchedHasTime) {
    const auto nearest = nearestInstant(fetched, shown);
    if (!nearest)
      return std::nullopt;
    when = *nearest;
  } else {
    when.hour = shown.hour;
    when.minute = shown.minute;
    when.second = shown.second;
  }
  // Set last, since either branch leaves another fraction in place.
  when.microsecond = microsecond;
  return when;
}

} // namespace xiaoshi
