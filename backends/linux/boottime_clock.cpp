// Elapsed time from CLOCK_BOOTTIME.
#include "backends/linux/boottime_clock.h"

#include <ctime>

namespace xiaoshi {

std::chrono::nanoseconds BoottimeClock::now() const {
  timespec ts{};
  // CLOCK_BOOTTIME exists on every kernel this runs on; it cannot fail here.
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

} // namespace xiaoshi
