// The display clock's estimate of the service's time.
#include "clock/service_estimate.h"

#include <algorithm>

namespace xiaoshi {

namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// Ten years either way: beyond that an answer is a new anchor outright, and
// the span's arithmetic stays well inside 64-bit nanoseconds.
constexpr std::int64_t FarSeconds = 10LL * 366 * 86400;

} // namespace

void ServiceEstimate::anchor(nanoseconds sent, nanoseconds answered) {
  // An answer received before it was asked for would be a fault of the clock;
  // the span is then the one instant of the answer.
  m_earliest = std::min(sent, answered) - seconds(1);
  m_latest = answered;
  m_narrowedAt = answered;
}

std::optional<ServiceEstimate::Spans> ServiceEstimate::spansWith(const Sample& sample) const {
  if (sample.second > FarSeconds || sample.second < -FarSeconds)
    return std::nullopt;
  const nanoseconds shift = seconds(sample.second);
  const nanoseconds since = std::max(nanoseconds::zero(), sample.answered - m_narrowedAt);
  const nanoseconds slack = since / 1000000 * DriftPartsPerMillion;
  return Spans{std::min(sample.sent, sample.answered) - seconds(1) - shift, sample.answered - shift,
               m_earliest - slack, m_latest + slack};
}

bool ServiceEstimate::fits(const Sample& sample) const {
  const auto spans = spansWith(sample);
  return spans && spans->meet();
}

ServiceEstimate::Fit ServiceEstimate::take(const Sample& sample) {
  const auto spans = spansWith(sample);
  if (!spans || !spans->meet()) {
    anchor(sample.sent, sample.answered);
    return Fit::Anchored;
  }
  m_earliest = std::max(spans->earliest, spans->oldEarliest);
  m_latest = std::min(spans->latest, spans->oldLatest);
  m_narrowedAt = sample.answered;
  return Fit::Agreed;
}

nanoseconds ServiceEstimate::widthAt(nanoseconds now) const {
  const nanoseconds since = std::max(nanoseconds::zero(), now - m_narrowedAt);
  return m_latest - m_earliest + 2 * (since / 1000000 * DriftPartsPerMillion);
}

std::int64_t ServiceEstimate::secondsSinceAnchor(nanoseconds now) const {
  return std::chrono::floor<seconds>(now - start()).count();
}

nanoseconds ServiceEstimate::intoSecond(nanoseconds now) const {
  return now - start() - seconds(secondsSinceAnchor(now));
}

} // namespace xiaoshi
