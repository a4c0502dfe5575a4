// The instant a calibration writes.
#include "clock/calibration_instant.h"

#include <chrono>

namespace xiaoshi {

namespace {

std::chrono::sys_seconds instantOf(const DateTime& when) {
  using namespace std::chrono;
  return dayOf(when) + hours(when.hour) + minutes(when.minute) + seconds(when.second);
}

DateTime dateTimeOf(std::chrono::sys_seconds instant) {
  using namespace std::chrono;
  const sys_days day = floor<days>(instant);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(instant - day);
  return DateTime{int(date.year()),
                  static_cast<int>(unsigned(date.month())),
                  static_cast<int>(unsigned(date.day())),
                  static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count())};
}

std::optional<DateTime> nearestInstant(const DateTime& fetched, const TimeOfDay& shown) {
  using namespace std::chrono;
  const sys_seconds target = instantOf(fetched);
  const sys_days fetchedDay = floor<days>(target);
  const seconds timeOfDay = hours(shown.hour) + minutes(shown.minute) + seconds(shown.second);
  sys_seconds best = fetchedDay + timeOfDay;
  for (const days shift : {days(-1), days(1)}) {
    const sys_seconds candidate = fetchedDay + shift + timeOfDay;
    if (abs(candidate - target) < abs(best - target))
      best = candidate;
  }
  const DateTime when = dateTimeOf(best);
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
  when.microsecond = microsecond;
  return when;
}

} // namespace xiaoshi
