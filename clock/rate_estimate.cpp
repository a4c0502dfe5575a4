// The boot clock's rate against the service's, from the fixes of its seconds' starts.
#include "clock/rate_estimate.h"

#include <algorithm>

namespace xiaoshi {

namespace {

using std::chrono::nanoseconds;

nanoseconds width(const RateEstimate::Fix& fix) {
  return fix.latest - fix.earliest;
}

// A measured rate beyond this is a fault of the fixes, not a clock.
constexpr double LargestGain = 1e-3;
// A rate known no better than this says little more than the unmeasured bound, and its middle
// may lie far off the truth: the unmeasured bound, centred on no gain, serves better until then.
constexpr double UsefulBound = ClockRate::UnmeasuredBound / 4;

} // namespace

void RateEstimate::add(const Fix& fix) {
  if (fix.latest < fix.earliest || width(fix) > WidestFix)
    return;
  if (m_fixes.empty()) {
    m_fixes.push_back(fix);
    return;
  }
  // Out of order: a fix before the newest says nothing the newest does not.
  if (fix.earliest < m_fixes.back().earliest)
    return;
  if (m_fixes.size() == 1) {
    // The first stays where its round left it: the narrowest fix of that round.
    Fix& first = m_fixes.front();
    if (fix.earliest - first.earliest < SameRound) {
      if (width(fix) < width(first))
        first = fix;
      return;
    }
    m_fixes.push_back(fix);
    return;
  }
  // The newest moves on with every fix until it is a spacing after the one before it.
  if (m_fixes.back().earliest - m_fixes[m_fixes.size() - 2].earliest < FixSpacing)
    m_fixes.back() = fix;
  else
    m_fixes.push_back(fix);
  // The oldest goes once the one after it is far enough back on its own.
  while (m_fixes.size() > 2 && m_fixes.back().earliest - m_fixes[1].earliest >= LongestBaseline)
    m_fixes.erase(m_fixes.begin());
}

std::optional<ClockRate> RateEstimate::rate() const {
  if (m_fixes.size() < 2)
    return std::nullopt;
  const Fix& first = m_fixes.front();
  const Fix& last = m_fixes.back();
  const double served = static_cast<double>(last.second - first.second) * 1e9;
  // The elapsed time between the two starts, at the least and at the most.
  const double shortest = static_cast<double>((last.earliest - first.latest).count());
  const double longest = static_cast<double>((last.latest - first.earliest).count());
  if (served <= 0 || shortest <= 0)
    return std::nullopt;
  const double slowest = served / longest - 1;
  const double fastest = served / shortest - 1;
  const ClockRate rate{(slowest + fastest) / 2, std::max((fastest - slowest) / 2, SmallestBound),
                       true};
  if (rate.bound > UsefulBound || rate.gain > LargestGain || rate.gain < -LargestGain)
    return std::nullopt;
  return rate;
}

} // namespace xiaoshi
