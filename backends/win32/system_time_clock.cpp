// SetSystemTime, with refusals told apart.
#include "backends/win32/system_time_clock.h"

#include <string>

namespace xiaoshi::win32 {

namespace {

Status refusal(DWORD code) {
  if (code == ERROR_PRIVILEGE_NOT_HELD || code == ERROR_ACCESS_DENIED)
    return makeError(ErrorKind::Denied, "no right to set the system time");
  if (code == ERROR_INVALID_PARAMETER)
    return makeError(ErrorKind::Overflow, "time outside the system clock's range");
  return makeError(ErrorKind::Failed, "SetSystemTime failed with error " + std::to_string(code));
}

} // namespace

bool toSystemTime(const DateTime& when, SYSTEMTIME& out) {
  // SYSTEMTIME counts years from 1601 to 30827. The calendar is checked here:
  // not every SystemTimeToFileTime refuses a 29 February of a common year.
  if (when.year < 1601 || when.year > 30827 || !isCalendarDateTime(when))
    return false;
  SYSTEMTIME candidate{};
  candidate.wYear = static_cast<WORD>(when.year);
  candidate.wMonth = static_cast<WORD>(when.month);
  candidate.wDay = static_cast<WORD>(when.day);
  candidate.wHour = static_cast<WORD>(when.hour);
  candidate.wMinute = static_cast<WORD>(when.minute);
  candidate.wSecond = static_cast<WORD>(when.second);
  // SYSTEMTIME holds whole milliseconds: the nearest one, since cut the write would be
  // half a millisecond early on average.
  const int rounded = (when.microsecond + 500) / 1000;
  candidate.wMilliseconds = static_cast<WORD>(rounded < 1000 ? rounded : 999);
  FILETIME check;
  if (!SystemTimeToFileTime(&candidate, &check))
    return false;
  if (rounded == 1000) {
    // Rounded up into the next second, which may be another day or year: FILETIME carries it.
    ULARGE_INTEGER ticks{};
    ticks.LowPart = check.dwLowDateTime;
    ticks.HighPart = check.dwHighDateTime;
    ticks.QuadPart += 10'000; // one millisecond in 100 ns
    const FILETIME later{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME carried;
    if (FileTimeToSystemTime(&later, &carried) && carried.wYear <= 30827) {
      candidate = carried;
      check = later;
    }
  }
  // The weekday is ignored by SetSystemTime; filled in for completeness.
  SYSTEMTIME normalised;
  if (FileTimeToSystemTime(&check, &normalised))
    candidate.wDayOfWeek = normalised.wDayOfWeek;
  out = candidate;
  return true;
}

Result<DateTime> systemUtcNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SYSTEMTIME fields;
  if (!FileTimeToSystemTime(&now, &fields))
    return makeError(ErrorKind::Failed, "the system time does not convert");
  // FILETIME counts 100 ns; the microseconds are taken from it, not the milliseconds.
  const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  return DateTime{fields.wYear,
                  fields.wMonth,
                  fields.wDay,
                  fields.wHour,
                  fields.wMinute,
                  fields.wSecond,
                  static_cast<int>(ticks / 10 % 1000000)};
}

Status SystemTimeClock::setUtcDateTime(const DateTime& utc) {
  SYSTEMTIME instant;
  if (!toSystemTime(utc, instant))
    return makeError(ErrorKind::Overflow, "time outside the system clock's range");
  SetLastError(ERROR_SUCCESS);
  if (!m_setSystemTime(&instant))
    return refusal(GetLastError());
  return {};
}

} // namespace xiaoshi::win32
