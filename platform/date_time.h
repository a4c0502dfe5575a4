// A date value: a calendar date and a time of day, on the scale its user names (UTC, Beijing).
#pragma once

#include <chrono>
#include <compare>

namespace xiaoshi {

struct DateTime {
  int year = 0;
  int month = 0; // 1..12
  int day = 0;   // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0; // 0..999999 into that second

  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// Whether the value names a day of the calendar (a 29 February only in a leap
// year) and a time of day with every field in range. A clock checks this before
// it writes; the years it can hold are its own to check.
constexpr bool isCalendarDateTime(const DateTime& when) {
  using namespace std::chrono;
  // The fields' ranges first: a chrono value made from one outside its range is unspecified.
  if (when.year < int(year::min()) || when.year > int(year::max()) || when.month < 1 ||
      when.month > 12 || when.day < 1 || when.day > 31 || when.hour < 0 || when.hour > 23 ||
      when.minute < 0 || when.minute > 59 || when.second < 0 || when.second > 59 ||
      when.microsecond < 0 || when.microsecond > 999999)
    return false;
  return year_month_day{year(when.year), month(static_cast<unsigned>(when.month)),
                        day(static_cast<unsigned>(when.day))}
      .ok();
}

// The instant a date value names, read as UTC. The value must be a calendar date and time.
constexpr std::chrono::sys_time<std::chrono::microseconds> instantOf(const DateTime& when) {
  using namespace std::chrono;
  return sys_days(year_month_day{year(when.year), month(static_cast<unsigned>(when.month)),
                                 day(static_cast<unsigned>(when.day))}) +
         hours(when.hour) + minutes(when.minute) + seconds(when.second) +
         microseconds(when.microsecond);
}

// The value with its year, month and day those of a calendar day, its time of day kept.
constexpr DateTime onDay(DateTime when, std::chrono::year_month_day day) {
  when.year = int(day.year());
  when.month = static_cast<int>(unsigned(day.month()));
  when.day = static_cast<int>(unsigned(day.day()));
  return when;
}

// The date value of an instant, read as UTC.
constexpr DateTime dateTimeOf(std::chrono::sys_time<std::chrono::microseconds> instant) {
  using namespace std::chrono;
  const sys_days day = floor<days>(instant);
  const hh_mm_ss<microseconds> time(instant - day);
  return onDay(DateTime{0, 0, 0, static_cast<int>(time.hours().count()),
                        static_cast<int>(time.minutes().count()),
                        static_cast<int>(time.seconds().count()),
                        static_cast<int>(time.subseconds().count())},
               year_month_day(day));
}

} // namespace xiaoshi
