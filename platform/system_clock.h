// The computer's clock.
#pragma once

#include "platform/date_time.h"
#include "platform/result.h"

namespace xiaoshi {

class SystemClock {
public:
  virtual ~SystemClock() = default;

  // Sets the local date and time of day as one operation, so the two cannot
  // straddle midnight. Refusals come back as Denied (no right), Busy
  // (automatic time synchronisation is on) or Unavailable (no clock service,
  // nothing sent); NoAnswer when the call went out and no answer came.
  virtual Status setLocalDateTime(const DateTime& when) = 0;
};

} // namespace xiaoshi
