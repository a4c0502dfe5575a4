// The performance counter for elapsed time, with the suspends it missed taken from the tick count.
#include "backends/win32/performance_clock.h"

#include <algorithm>
#include <utility>

namespace xiaoshi::win32 {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A tick count read between two counter readings this close lies beside them.
constexpr std::int64_t BesideDivisor = 1000;
// A thread preempted between the readings tries again, this many times in all.
constexpr int Tries = 3;

} // namespace

ClockSources ClockSources::system() {
  LARGE_INTEGER frequency;
  // From Windows XP on it cannot fail.
  QueryPerformanceFrequency(&frequency);
  return {[] {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            return static_cast<std::int64_t>(now.QuadPart);
          },
          static_cast<std::int64_t>(frequency.QuadPart),
          [] { return static_cast<std::uint64_t>(GetTickCount64()); }};
}

PerformanceClock::PerformanceClock(ClockSources sources)
    : m_sources(std::move(sources)), m_counterOrigin(m_sources.counter()),
      m_tickOrigin(milliseconds(static_cast<std::int64_t>(m_sources.tickCount()))),
      m_lastCounter(m_counterOrigin) {}

nanoseconds PerformanceClock::counted(std::int64_t counter) const {
  // In two parts, so that a day of a GHz counter does not overflow.
  const std::int64_t ticks = counter - m_counterOrigin;
  const std::int64_t frequency = m_sources.frequency;
  return nanoseconds((ticks / frequency) * 1'000'000'000 +
                     (ticks % frequency) * 1'000'000'000 / frequency);
}

nanoseconds PerformanceClock::now() const {
  AcquireSRWLockExclusive(&m_lock);
  std::int64_t before = 0;
  std::int64_t after = 0;
  std::uint64_t tick = 0;
  bool beside = false;
  for (int tried = 0; tried < Tries && !beside; ++tried) {
    before = m_sources.counter();
    tick = m_sources.tickCount();
    after = m_sources.counter();
    beside = (after - before) * BesideDivisor <= m_sources.frequency;
  }
  // Only a tick count read right beside the counter says how far the two have parted.
  if (beside) {
    const nanoseconds parting =
        milliseconds(static_cast<std::int64_t>(tick)) - m_tickOrigin - counted(before) - m_slept;
    const nanoseconds drift = (counted(before) - counted(m_lastCounter)) / 1000;
    if (parting - m_lastParting > TickSteps + drift)
      m_slept += parting - m_lastParting;
    else
      // Down only as fast as the rates can part: a tick count that lags for a while (Wine's is
      // updated by its server) and then catches up is no suspend.
      m_lastParting = std::max(parting, m_lastParting - drift);
    m_lastCounter = before;
  }
  const nanoseconds reading = m_tickOrigin + counted(after) + m_slept;
  ReleaseSRWLockExclusive(&m_lock);
  return reading;
}

} // namespace xiaoshi::win32
