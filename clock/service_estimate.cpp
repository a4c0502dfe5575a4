// The display clock's estimate of the service's time.
#include "clock/service_estimate.h"

#include <algorithm>
#include <cmath>

namespace xiaoshi {

namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// Ten years either way: beyond that an answer is a new anchor outright, and
// the span's arithmetic stays well inside 64-bit nanoseconds.
constexpr std::int64_t FarSeconds = 10LL * 366 * 86400;

// What the boot clock may have drifted in `since` at `bound`, rounded up.
nanoseconds slackOf(nanoseconds since, double bound) {
  since = std::max(nanoseconds::zero(), since);
  // Exact for the unmeasured bound, as whole nanoseconds per millisecond of it.
  if (bound == ClockRate::UnmeasuredBound)
    return since / 1000000 * ServiceEstimate::DriftPartsPerMillion;
  return nanoseconds(
      static_cast<std::int64_t>(std::ceil(static_cast<double>(since.count()) * bound)));
}

} // namespace

nanoseconds ServiceEstimate::elapsedFor(std::int64_t count, const ClockRate& rate) {
  const nanoseconds served = seconds(count);
  if (rate.gain == 0)
    return served;
  // A small correction on the whole seconds, so the nanoseconds stay exact integers.
  return served - nanoseconds(std::llround(static_cast<double>(served.count()) * rate.gain /
                                           (1 + rate.gain)));
}

nanoseconds ServiceEstimate::servedFor(nanoseconds elapsed, const ClockRate& rate) {
  if (rate.gain == 0)
    return elapsed;
  return elapsed + nanoseconds(std::llround(static_cast<double>(elapsed.count()) * rate.gain));
}

void ServiceEstimate::anchor(nanoseconds sent, nanoseconds answered) {
  // An answer received before it was asked for would be a fault of the clock;
  // the span is then the one instant of the answer.
  m_span = {0, std::min(sent, answered) - seconds(1), answered, answered};
  m_roundStart.reset();
  m_rate = ClockRate{};
  m_rates.reset();
}

std::optional<ServiceEstimate::Spans>
ServiceEstimate::spansWith(const Span& span, const Sample& sample, const ClockRate& rate) {
  if (sample.second > FarSeconds || sample.second < -FarSeconds)
    return std::nullopt;
  const nanoseconds shift = elapsedFor(sample.second - span.second, rate);
  const nanoseconds slack = slackOf(sample.answered - span.narrowedAt, rate.bound);
  return Spans{std::min(sample.sent, sample.answered) - seconds(1), sample.answered,
               span.earliest + shift - slack, span.latest + shift + slack};
}

bool ServiceEstimate::fits(const Sample& sample) const {
  if (const auto spans = spansWith(m_span, sample, m_rate); spans && spans->meet())
    return true;
  const auto unmeasuredSpans = spansWith(fallback(), sample, unmeasured());
  return m_rate.measured && unmeasuredSpans && unmeasuredSpans->meet();
}

void ServiceEstimate::narrowTo(const Sample& sample, const Spans& spans) {
  m_span = {sample.second, std::max(spans.earliest, spans.oldEarliest),
            std::min(spans.latest, spans.oldLatest), sample.answered};
  m_rates.add({m_span.second, m_span.earliest, m_span.latest});
  if (const auto measured = m_rates.rate())
    m_rate = *measured;
}

ServiceEstimate::Fit ServiceEstimate::take(const Sample& sample) {
  if (sample.answered - m_span.narrowedAt >= RoundGap)
    m_roundStart = m_span;
  if (const auto spans = spansWith(m_span, sample, m_rate); spans && spans->meet()) {
    narrowTo(sample, *spans);
    return Fit::Agreed;
  }
  // The rate changed more than it was thought to (the machine warmed up): the answers of
  // this round may have narrowed the span beside the truth, all on one side of it. The span
  // from before the round, at what any boot clock keeps, still holds it.
  if (m_rate.measured) {
    const Span before = fallback();
    const ClockRate rate = unmeasured();
    if (const auto spans = spansWith(before, sample, rate); spans && spans->meet()) {
      m_span = before;
      forgetRate();
      narrowTo(sample, *spans);
      return Fit::Rerated;
    }
  }
  anchor(sample.sent, sample.answered);
  return Fit::Anchored;
}

void ServiceEstimate::forgetRate() {
  // The span keeps its place on the elapsed clock, and the rate its gain; only how sure it is
  // goes.
  m_rate = unmeasured();
  m_rates.reset();
}

nanoseconds ServiceEstimate::widthAt(nanoseconds now) const {
  return narrowedWidth() + 2 * slackOf(now - m_span.narrowedAt, m_rate.bound);
}

std::int64_t ServiceEstimate::secondsSinceAnchor(nanoseconds now) const {
  return m_span.second + std::chrono::floor<seconds>(servedFor(now - middle(), m_rate)).count();
}

nanoseconds ServiceEstimate::intoSecond(nanoseconds now) const {
  const nanoseconds served = servedFor(now - middle(), m_rate);
  return served - std::chrono::floor<seconds>(served);
}

nanoseconds ServiceEstimate::startOf(std::int64_t second) const {
  return middle() + elapsedFor(second - m_span.second, m_rate);
}

} // namespace xiaoshi
