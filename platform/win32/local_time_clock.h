// The system clock through SetLocalTime, and elapsed time from the tick count.
#pragma once

#include "platform/win32/windows_headers.h"

#include "platform/elapsed_clock.h"
#include "platform/system_clock.h"

namespace xiaoshi::win32 {

// The call that writes the clock, replaceable so tests never reach the real one.
using SetLocalTimeFunction = BOOL(WINAPI*)(const SYSTEMTIME*);

// SYSTEMTIME of a local date and time; empty when Windows cannot hold it.
bool toSystemTime(const DateTime& when, SYSTEMTIME& out);

class LocalTimeClock final : public SystemClock {
public:
  explicit LocalTimeClock(SetLocalTimeFunction setLocalTime = &::SetLocalTime)
      : m_setLocalTime(setLocalTime) {}

  // Writes the local date and time. SetLocalTime converts with the daylight
  // saving setting in force before the call, so it is called a second time,
  // as Windows documents, to land right when the new time lies across a change.
  Status setLocalDateTime(const DateTime& when) override;

private:
  SetLocalTimeFunction m_setLocalTime;
};

// Milliseconds since start-up from GetTickCount64, which counts through sleep.
class TickCountClock final : public ElapsedClock {
public:
  std::chrono::nanoseconds now() const override;
};

} // namespace xiaoshi::win32
