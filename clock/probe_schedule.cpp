// The probes' timing: the straddle, the poll interval, the caps and the back-off.
#include "clock/probe_schedule.h"

#include <algorithm>
#include <cmath>

namespace xiaoshi {

namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr nanoseconds Minute = std::chrono::minutes(1);
constexpr nanoseconds Hour = std::chrono::hours(1);
// The poll interval's ends: near a minute, and 1024 s, about seventeen minutes.
constexpr nanoseconds ShortestPoll = seconds(64);
constexpr nanoseconds LongestPoll = seconds(1024);

} // namespace

nanoseconds ProbeGoals::due(nanoseconds floor) {
  return std::max(Goal, floor + Goal / 2);
}

nanoseconds ProbeGoals::round(nanoseconds floor) {
  return std::max(Goal / 4, floor + Goal / 8);
}

void ExchangeFloor::add(const RequestTimes& times) {
  m_widths[m_next] = std::max(nanoseconds::zero(), times.answered - times.sent);
  m_next = (m_next + 1) % Kept;
  m_count = std::min(m_count + 1, Kept);
}

nanoseconds ExchangeFloor::floor() const {
  if (m_count == 0)
    return nanoseconds::zero();
  return *std::min_element(m_widths.begin(), m_widths.begin() + static_cast<long>(m_count));
}

namespace {

// The first probe sent at or after `notBefore` that goes out `offset` from its second's start.
Straddle sentAt(const ServiceEstimate& estimate, nanoseconds offset, nanoseconds notBefore) {
  std::int64_t second = estimate.secondsSinceAnchor(notBefore - offset);
  if (estimate.startOf(second) + offset < notBefore)
    ++second;
  return {second, estimate.startOf(second) + offset};
}

} // namespace

Straddle straddle(const ServiceEstimate& estimate, nanoseconds exchange, nanoseconds notBefore) {
  // The service reads its clock, as best known, halfway through the exchange.
  return sentAt(estimate, -exchange / 2, notBefore);
}

Straddle outside(const ServiceEstimate& estimate, EdgeSide side, nanoseconds exchange,
                 nanoseconds notBefore) {
  // Read a quarter of the goal beyond the span's end, the whole answer on that side of it.
  const nanoseconds half = estimate.widthAt(notBefore) / 2;
  const nanoseconds beyond = ProbeGoals::Goal / 4;
  if (side == EdgeSide::Before)
    return sentAt(estimate, -half - beyond - exchange, notBefore);
  return sentAt(estimate, half + beyond, notBefore);
}

nanoseconds pollInterval(const ServiceEstimate& estimate, nanoseconds floor) {
  const nanoseconds room = ProbeGoals::due(floor) - estimate.narrowedWidth();
  if (room <= nanoseconds::zero())
    return ShortestPoll;
  // The span widens on both sides at the rate's bound.
  const double lasts = static_cast<double>(room.count()) / (2 * estimate.rate().bound);
  if (lasts >= static_cast<double>(LongestPoll.count()))
    return LongestPoll;
  return std::max(ShortestPoll, nanoseconds(static_cast<std::int64_t>(lasts)));
}

void ProbeBudget::begin(nanoseconds now) {
  m_begun = now;
  m_firstMinute = 0;
}

void ProbeBudget::spent(nanoseconds now) {
  if (now < m_begun + Minute) {
    ++m_firstMinute;
    return;
  }
  m_lastHour.push_back(now);
  while (m_lastHour.size() > static_cast<std::size_t>(PerHour))
    m_lastHour.pop_front();
}

nanoseconds ProbeBudget::nextAllowed(nanoseconds now) const {
  if (now < m_begun + Minute && m_firstMinute < FirstMinute)
    return now;
  const nanoseconds after = std::max(now, m_begun + Minute);
  // Sixty in the hour before: the next once the oldest of them is an hour old.
  const auto inHour = std::count_if(m_lastHour.begin(), m_lastHour.end(),
                                    [&](nanoseconds at) { return at > after - Hour; });
  if (inHour < PerHour)
    return after;
  return m_lastHour[m_lastHour.size() - PerHour] + Hour;
}

void Backoff::failed(nanoseconds now, double draw) {
  m_delay = m_failures == 0 ? First : std::min(m_delay * 2, Longest);
  ++m_failures;
  const double within = std::clamp(draw, 0.0, 1.0);
  m_until =
      now + m_delay / 2 +
      nanoseconds(static_cast<std::int64_t>(static_cast<double>((m_delay / 2).count()) * within));
}

void Backoff::succeeded() {
  m_failures = 0;
  m_until = nanoseconds::min();
}

void ProbeSchedule::begin(nanoseconds now) {
  m_active = true;
  m_inFlight = false;
  restart();
  m_nextRound = now;
  m_budget.begin(now);
  m_backoff.succeeded();
}

std::optional<Straddle> ProbeSchedule::next(const ServiceEstimate& estimate,
                                            nanoseconds now) const {
  if (!active() || m_inFlight)
    return std::nullopt;
  nanoseconds from = std::max({now, m_backoff.until(), m_budget.nextAllowed(now)});
  const bool urgent = estimate.widthAt(now) > ProbeGoals::urgent(floor());
  if (!m_roundOpen && !urgent)
    from = std::max(from, m_nextRound);
  if (m_roundOpen && m_check)
    return outside(estimate, *m_check, floor(), from);
  return straddle(estimate, floor(), from);
}

bool ProbeSchedule::wide(const ServiceEstimate& estimate, nanoseconds now) const {
  return estimate.widthAt(now) > ProbeGoals::due(floor());
}

Straddle ProbeSchedule::forClick(const ServiceEstimate& estimate, nanoseconds now) const {
  return straddle(estimate, floor(), now);
}

void ProbeSchedule::sent(nanoseconds now, const Straddle& probe) {
  if (!m_roundOpen)
    restart();
  m_out = probe;
  m_tried = true;
  m_budget.spent(now);
  m_inFlight = true;
  m_sentAt = now;
}

void ProbeSchedule::answered(const ServiceEstimate& estimate, nanoseconds now,
                             std::int64_t served) {
  m_inFlight = false;
  m_backoff.succeeded();
  if (!m_roundOpen)
    return;
  // The check agreed (one that did not restarted the round): the span holds.
  if (m_check) {
    close(estimate, now);
    return;
  }
  // Only answers count: a failing service is the back-off's, not the round's.
  ++m_roundProbes;
  (served >= m_out.second ? m_sawBefore : m_sawAfter) = true;
  if (estimate.widthAt(now) > ProbeGoals::round(floor()) && m_roundProbes < RoundProbes)
    return;
  if (m_sawBefore && m_sawAfter)
    close(estimate, now);
  else
    m_check = m_sawBefore ? EdgeSide::Before : EdgeSide::After;
}

void ProbeSchedule::close(const ServiceEstimate& estimate, nanoseconds now) {
  m_roundOpen = false;
  m_check.reset();
  m_nextRound = now + pollInterval(estimate, floor());
}

void ProbeSchedule::failed(nanoseconds now, double draw) {
  m_inFlight = false;
  m_backoff.failed(now, draw);
}

void ProbeSchedule::restart() {
  m_roundOpen = true;
  m_roundProbes = 0;
  m_sawBefore = m_sawAfter = false;
  m_check.reset();
}

} // namespace xiaoshi
