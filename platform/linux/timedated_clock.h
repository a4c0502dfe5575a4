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

  // Sets the clock to the local date and time with
  // org.freedesktop.timedate1.SetTime, as an offset from the system clock.
  // Runs the calling thread's Qt event loop until the answer comes, so it
  // needs a QCoreApplication; the bus is spoken to on a thread of its own.
  Status setLocalDateTime(const DateTime& when) override;

private:
  std::chrono::milliseconds m_callTimeout;
  std::chrono::milliseconds m_connectTimeout;
};

// Microseconds since the epoch of a local date and time in the system's time
// zone. A time that a change of offset skips is read with the offset before
// the change (so it lands as far past the change as it was meant to be after
// it); a time that occurs twice is the earlier of the two. Empty when the
// date cannot be represented.
std::optional<std::int64_t> localToUtcMicroseconds(const DateTime& when);

} // namespace xiaoshi
