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
  // A local bus answers in milliseconds. This is libdbus's own default bound
  // for a call, which it does not keep while authenticating; the wait does.
  static constexpr std::chrono::milliseconds DefaultConnectTimeout{25000};
  // The answer may wait on polkit's password prompt. timedated gives its own
  // authorisation check 25 s (sd-bus's default) and then answers; other
  // services of the interface may wait longer, and the window answers all
  // the while, so this is generous.
  static constexpr std::chrono::milliseconds DefaultCallTimeout{120000};

  explicit TimedatedClock(std::chrono::milliseconds callTimeout = DefaultCallTimeout,
                          std::chrono::milliseconds connectTimeout = DefaultConnectTimeout)
      : m_callTimeout(callTimeout), m_connectTimeout(connectTimeout) {}

  // Sets the clock to the UTC instant with org.freedesktop.timedate1.SetTime,
  // as an offset from the system clock; the desktop's zone plays no part.
  // Runs the calling thread's Qt event loop until the answer comes, so it
  // needs a QCoreApplication; the bus is spoken to on a thread of its own.
  Status setUtcDateTime(const DateTime& utc) override;
  // CLOCK_REALTIME.
  Result<DateTime> utcNow() const override;

private:
  std::chrono::milliseconds m_callTimeout;
  std::chrono::milliseconds m_connectTimeout;
};

// Microseconds since the epoch of UTC date and time fields; empty when the
// fields name no instant of the calendar.
std::optional<std::int64_t> utcMicroseconds(const DateTime& utc);

} // namespace xiaoshi
