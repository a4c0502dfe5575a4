// For test builds only: a system clock that writes the instant it is given to a file.
#pragma once

#include "platform/system_clock.h"

namespace xiaoshi::win32 {

// Appends the UTC instant as "YYYY-MM-DD HH:MM:SS.uuuuuu" and a line break to the
// file named by the environment variable XIAOSHI_CLOCK_RECORD: the instant SetSystemTime
// would be given, to the microsecond the core aimed (SetSystemTime keeps milliseconds), so a
// test's error is not cut; the computer's clock is never touched.
class RecordingClock final : public SystemClock {
public:
  Status setUtcDateTime(const DateTime& utc) override;
  // The real clock: it is only read.
  Result<DateTime> utcNow() const override;
};

} // namespace xiaoshi::win32
