// The Windows elapsed clock: the performance counter's resolution, and a suspend it missed taken
// from the tick count, on a fake counter and tick count, and on this system's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "backends/win32/performance_clock.h"
#include "backends/win32/windows_headers.h"

namespace xiaoshi::win32 {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// The ACPI power-management timer's frequency: no whole number of nanoseconds a count.
constexpr std::int64_t FakeFrequency = 3'579'545;
// The system timer's interrupt, at which the tick count moves on.
constexpr nanoseconds FakeTickStep = 15625us;

// A counter and a tick count, each moved on by the test. The tick count steps as the system's
// does; a preemption moves both on while the tick count is read, as a thread that lost the
// processor between the readings sees them.
struct FakeTime {
  nanoseconds counter = 123s;
  nanoseconds tick = 456s + 7ms;
  std::deque<nanoseconds> preemptions;

  ClockSources sources() {
    return {[this] {
              const std::int64_t ns = counter.count();
              return ns / 1'000'000'000 * FakeFrequency +
                     ns % 1'000'000'000 * FakeFrequency / 1'000'000'000;
            },
            FakeFrequency,
            [this] {
              if (!preemptions.empty()) {
                counter += preemptions.front();
                tick += preemptions.front();
                preemptions.pop_front();
              }
              return static_cast<std::uint64_t>((tick / FakeTickStep) * FakeTickStep / 1ms);
            }};
  }
};

struct Step {
  // How far each moves on before the reading.
  nanoseconds counter;
  nanoseconds tick;
  // Preemptions while the tick count is read, one a try.
  std::vector<nanoseconds> preempted = {};
  // Repeated this many times.
  int times = 1;
};

struct ClockCase {
  const char* name;
  std::vector<Step> steps;
  // How far the clock moved on: the counter's own, exactly, and what it added for a suspend,
  // to the tick count's step.
  nanoseconds slept;
};

class PerformanceClockTable : public ::testing::TestWithParam<ClockCase> {};

TEST_P(PerformanceClockTable, CountsTheCounterAndTheSuspendsItMissed) {
  const ClockCase& c = GetParam();
  FakeTime time;
  const PerformanceClock clock(time.sources());
  const nanoseconds first = clock.now();
  const nanoseconds counterFirst = time.counter;
  nanoseconds last = first;
  for (const Step& step : c.steps) {
    for (int n = 0; n < step.times; ++n) {
      time.counter += step.counter;
      time.tick += step.tick;
      time.preemptions.assign(step.preempted.begin(), step.preempted.end());
      const nanoseconds now = clock.now();
      ASSERT_GE(now, last) << "went back";
      last = now;
    }
  }
  // The counter's own to its count, under a microsecond.
  const nanoseconds counted = time.counter - counterFirst;
  if (c.slept == 0ns)
    EXPECT_NEAR(static_cast<double>((last - first).count()), static_cast<double>(counted.count()),
                1e3);
  else
    EXPECT_NEAR(static_cast<double>((last - first - counted).count()),
                static_cast<double>(c.slept.count()), static_cast<double>(FakeTickStep.count()));
}

INSTANTIATE_TEST_SUITE_P(
    Readings, PerformanceClockTable,
    ::testing::Values(
        // A quarter of a millisecond a reading: the counter's resolution, not the tick count's.
        ClockCase{"QuarterMilliseconds", {{250us, 250us, {}, 200}}, 0ns},
        // The tick count stands still and then jumps a step: no suspend.
        ClockCase{"TickCountSteps", {{1ms, 1ms, {}, 100}}, 0ns},
        // 500 ppm apart for an hour of seconds, 1.8 s in all: the rates, not a suspend.
        ClockCase{"RatesApart", {{1s, 1s + 500us, {}, 3600}}, 0ns},
        // The same parting within one gap of an hour between two readings.
        ClockCase{"RatesApartOverAnHour", {{3600s, 3601s + 800ms}}, 0ns},
        // The tick count slower, or stalled: the clock follows the counter, and never back.
        ClockCase{"TickCountBehind", {{1s, 500ms, {}, 3}, {1s, 0s}}, 0ns},
        // Ten minutes' sleep the counter did not count, once, between readings a second apart.
        ClockCase{"SuspendTheCounterMissed", {{1s, 1s}, {0s, 600s}, {1s, 1s, {}, 5}}, 600s},
        // The tick count lags by 60 ms, as a late update leaves it, and then catches up.
        ClockCase{
            "TickCountLagsAndCatchesUp", {{1s, 1s}, {1s, 940ms}, {1s, 1060ms}, {1s, 1s}}, 0ns},
        // A suspend within the tick count's step is below what it can tell.
        ClockCase{"SuspendOfTenMilliseconds", {{1s, 1s}, {0s, 10ms}, {1s, 1s}}, 0ns},
        // Both counted it: nothing is added.
        ClockCase{"SuspendBothCounted", {{1s, 1s}, {600s, 600s}, {1s, 1s}}, 0ns},
        // Missed twice: each is added.
        ClockCase{"TwoSuspends", {{1s, 1s}, {0s, 60s}, {1s, 1s}, {0s, 30s}, {1s, 1s}}, 90s},
        // A thread preempted for 50 ms between its readings: tried again, no suspend.
        ClockCase{"Preempted", {{1s, 1s, {50ms}}, {1s, 1s}}, 0ns},
        // Preempted at every try: that reading says nothing of a suspend; the next one does.
        ClockCase{"PreemptedAtEveryTry", {{1s, 1s, {50ms, 50ms, 50ms}}, {1s, 1s}}, 0ns},
        ClockCase{"SuspendAfterAPreemptedReading",
                  {{1s, 1s, {50ms, 50ms, 50ms}}, {0s, 120s}, {1s, 1s}},
                  120s}),
    [](const ::testing::TestParamInfo<ClockCase>& row) { return std::string(row.param.name); });

// This system's: it reads to well under a millisecond, and keeps time with the tick count, which
// is since the system started.
TEST(PerformanceClock, ResolvesBelowAMillisecond) {
  const PerformanceClock clock;
  const nanoseconds first = clock.now();
  nanoseconds next = first;
  const ULONGLONG deadline = GetTickCount64() + 1000;
  while (next == first && GetTickCount64() < deadline)
    next = clock.now();
  ASSERT_GT(next, first) << "the clock stood still for a second";
  EXPECT_LT(next - first, 1ms);
}

TEST(PerformanceClock, KeepsTimeWithTheTickCount) {
  const PerformanceClock clock;
  const auto apart = [&clock] {
    const nanoseconds tick = std::chrono::milliseconds(GetTickCount64());
    return clock.now() - tick;
  };
  EXPECT_LT(std::chrono::abs(apart()), PerformanceClock::TickSteps);
  Sleep(300);
  EXPECT_LT(std::chrono::abs(apart()), PerformanceClock::TickSteps);
}

} // namespace
} // namespace xiaoshi::win32
