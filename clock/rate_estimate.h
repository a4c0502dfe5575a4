// How fast the boot clock runs against the service's clock, from where its seconds began.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace xiaoshi {

// The boot clock's rate against the service's: the service's clock runs `gain` faster (a
// fraction: 50e-6 is 50 ppm), give or take `bound`.
struct ClockRate {
  // Before anything is measured: no gain, within the 100 ppm any boot clock keeps.
  static constexpr double UnmeasuredBound = 100e-6;

  double gain = 0;
  double bound = UnmeasuredBound;
  // Whether the rate comes from the service's own seconds rather than the bound alone.
  bool measured = false;
};

// Narrow spans of the starts of two seconds far apart say how many elapsed nanoseconds the
// service's seconds between them took. The estimate keeps such fixes, the first round's
// narrowest and then one every few minutes for the last hours, and gives the rate between the
// oldest and the newest, as narrow as the two spans allow over the time between them.
class RateEstimate {
public:
  using nanoseconds = std::chrono::nanoseconds;

  // Where a served second began on the elapsed clock.
  struct Fix {
    // Counted from any second the fixes share.
    std::int64_t second = 0;
    nanoseconds earliest{};
    nanoseconds latest{};
  };

  // A span wider than this says too little of where its second began to measure a rate by.
  static constexpr nanoseconds WidestFix = std::chrono::milliseconds(50);
  // Fixes this close to the first belong to its round, which keeps only the narrowest.
  static constexpr nanoseconds SameRound = std::chrono::seconds(20);
  // After the first, one fix is kept for each such stretch: the newest of it.
  static constexpr nanoseconds FixSpacing = std::chrono::minutes(5);
  // Older fixes go: a boot clock's rate wanders with its temperature.
  static constexpr nanoseconds LongestBaseline = std::chrono::hours(3);
  // The rate is never taken as surer than this, for the same reason.
  static constexpr double SmallestBound = 1e-6;

  // A fix as of now; one wider than WidestFix is left out.
  void add(const Fix& fix);
  // Forgets every fix: the service stepped, or the machine slept and its clock ran otherwise.
  void reset() { m_fixes.clear(); }

  // The rate the fixes give; none until two of them give one within a quarter of the unmeasured
  // bound.
  std::optional<ClockRate> rate() const;
  std::size_t fixes() const { return m_fixes.size(); }

private:
  std::vector<Fix> m_fixes;
};

} // namespace xiaoshi
