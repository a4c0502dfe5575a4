// Elapsed time from the tick count.
#pragma once

#include "platform/elapsed_clock.h"

namespace xiaoshi::win32 {

// Milliseconds since start-up from GetTickCount64, which counts through sleep.
class TickCountClock final : public ElapsedClock {
public:
  std::chrono::nanoseconds now() const override;
};

} // namespace xiaoshi::win32
