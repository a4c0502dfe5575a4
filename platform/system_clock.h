// The computer's clock.
#pragma once

#include "platform/date_time.h"
#include "platform/result.h"

namespace xiaoshi {

class SystemClock {
public:
  virtual ~SystemClock() = default;

  // Sets the clock to a UTC instant as one operation, whatever zone the
  // desktop keeps. Refusals come back as Denied (no right), Busy (automatic
  // time synchronisation is on) or Unavailable (no clock service, nothing
  // sent); NoAnswer when the call went out and no answer came.
  virtual Status setUtcDateTime(const DateTime& utc) = 0;
  // What the clock reads now, as a UTC date and time.
  virtual Result<DateTime> utcNow() const = 0;
};

} // namespace xiaoshi
