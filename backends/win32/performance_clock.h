// Elapsed time from the performance counter, carried across a suspend by the tick count.
#pragma once

#include "backends/win32/windows_headers.h"

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/elapsed_clock.h"

namespace xiaoshi::win32 {

// What the clock is read from: the performance counter and its frequency, and the tick count
// in milliseconds. The program's are the system's; tests give their own.
struct ClockSources {
  std::function<std::int64_t()> counter;
  std::int64_t frequency = 0;
  std::function<std::uint64_t()> tickCount;

  // QueryPerformanceCounter, QueryPerformanceFrequency and GetTickCount64.
  static ClockSources system();
};

// The performance counter counts to well under a microsecond on every Windows from 7 on, but
// whether it counts while the machine sleeps depends on the version and the hardware. The tick
// count always does, in steps of about 15.6 ms. Each reading takes both; where the tick count
// has moved on further than the counter since the last reading, by more than two of its steps
// and what a drift of 0.1 % would give, the machine slept and the counter missed it: the
// difference is added, so the clock counts the suspend as the Linux boot clock does. A slower
// parting, or a tick count that falls behind for a while and catches up, is the two clocks' rates
// or a late update, and plays no part: the counter's own rate is the one the
// program measures against the service. The clock never goes back.
class PerformanceClock final : public ElapsedClock {
public:
  PerformanceClock() : PerformanceClock(ClockSources::system()) {}
  explicit PerformanceClock(ClockSources sources);
  PerformanceClock(const PerformanceClock&) = delete;
  PerformanceClock& operator=(const PerformanceClock&) = delete;

  // Since the system started, by the tick count when the clock was made. Any thread.
  std::chrono::nanoseconds now() const override;

  // Two of the tick count's steps: a parting beyond this (and the drift) is a suspend.
  static constexpr std::chrono::nanoseconds TickSteps = std::chrono::microseconds(31250);

private:
  std::chrono::nanoseconds counted(std::int64_t counter) const;

  const ClockSources m_sources;
  const std::int64_t m_counterOrigin;
  const std::chrono::nanoseconds m_tickOrigin;
  // All below under the lock: readings come from the window's thread and the requests' own.
  mutable SRWLOCK m_lock = SRWLOCK_INIT;
  // The suspends the counter missed, added.
  mutable std::chrono::nanoseconds m_slept{};
  // At the last reading whose tick count was read right beside the counter: the counter's
  // reading, and how far the tick count has run ahead of the clock, its highest lately (let
  // down no faster than the drift).
  mutable std::int64_t m_lastCounter;
  mutable std::chrono::nanoseconds m_lastParting{};
};

} // namespace xiaoshi::win32
