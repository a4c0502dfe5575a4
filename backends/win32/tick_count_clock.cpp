// GetTickCount64 for elapsed time.
#include "backends/win32/tick_count_clock.h"

#include "backends/win32/windows_headers.h"

#include <chrono>

namespace xiaoshi::win32 {

std::chrono::nanoseconds TickCountClock::now() const {
  return std::chrono::milliseconds(static_cast<long long>(GetTickCount64()));
}

} // namespace xiaoshi::win32
