// Elapsed time from CLOCK_BOOTTIME, which keeps counting while the machine sleeps.
#pragma once

#include "platform/elapsed_clock.h"

namespace xiaoshi {

class BoottimeClock final : public ElapsedClock {
public:
  std::chrono::nanoseconds now() const override;
};

} // namespace xiaoshi
