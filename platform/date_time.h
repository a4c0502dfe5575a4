// A date value: a calendar date and a time of day, local, with no time zone.
#pragma once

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

} // namespace xiaoshi
