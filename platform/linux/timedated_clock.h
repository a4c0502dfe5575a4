// The system clock through systemd-timedated on the system bus; polkit decides
// who may set it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/system_clock.h"

namespace xiaoshi {

class TimedatedClock final : public SystemClock {
public:
  // Long enough for the user to answer polkit's password prompt.
  static constexpr std::chrono::milliseconds DefaultCallTimeout{60000};

  explicit TimedatedClock(std::chrono::milliseconds callTimeout = DefaultCallTimeout)
      : m_callTimeout(callTimeout) {}

  // Writes the local date and time with org.freedesktop.timedate1.SetTime.
  Status setLocalDateTime(const DateTime& when) override;

private:
  std::chrono::milliseconds m_callTimeout;
};

// Microseconds since the epoch of a local date and time in the system's time
// zone. A time that a change of offset skips is read with the offset before
// the change (so it lands as far past the change as it was meant to be after
// it); a time that occurs twice is the earlier of the two. Empty when the
// date cannot be represented.
std::optional<std::int64_t> localToUtcMicroseconds(const DateTime& when);

} // namespace xiaoshi
