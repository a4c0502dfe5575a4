// The system clock through systemd-timedated on the system bus; polkit decides
// who may set it.
#pragma once

#include "platform/system_clock.h"

namespace xiaoshi {

class TimedatedClock final : public SystemClock {
public:
  // Writes the local date and time with org.freedesktop.timedate1.SetTime.
  Status setLocalDateTime(const DateTime& when) override;
};

} // namespace xiaoshi
