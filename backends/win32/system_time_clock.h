// The system clock through SetSystemTime.
#pragma once

#include "backends/win32/windows_headers.h"

#include "platform/system_clock.h"

namespace xiaoshi::win32 {

// The call that writes the clock, replaceable so tests never reach the real one.
using SetSystemTimeFunction = BOOL(WINAPI*)(const SYSTEMTIME*);

// SYSTEMTIME of a date and time; false when Windows cannot hold it.
bool toSystemTime(const DateTime& when, SYSTEMTIME& out);
// The system clock now, UTC, from GetSystemTimeAsFileTime.
Result<DateTime> systemUtcNow();

class SystemTimeClock final : public SystemClock {
public:
  explicit SystemTimeClock(SetSystemTimeFunction setSystemTime = &::SetSystemTime)
      : m_setSystemTime(setSystemTime) {}

  // Writes the UTC instant once: no zone and no daylight saving setting of the
  // desktop takes part.
  Status setUtcDateTime(const DateTime& utc) override;
  Result<DateTime> utcNow() const override { return systemUtcNow(); }

private:
  SetSystemTimeFunction m_setSystemTime;
};

} // namespace xiaoshi::win32
