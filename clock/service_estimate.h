// What the display clock knows of the service's time, from the answers it got.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "clock/rate_estimate.h"

namespace xiaoshi {

// An answer naming second s, asked for at `sent` and received at `answered` on
// the elapsed clock, says that s was the service's current second somewhere in
// between, so s began within [sent - 1 s, answered]. The estimate keeps that
// span for the second last narrowed, and reaches other seconds by the boot
// clock's rate against the service's, widening by what is not known of it. An
// answer that agrees narrows the span; one that cannot be true with it (the
// service stepped) starts it anew from that answer. Seconds are counted from
// the anchor second, the first answer's.
class ServiceEstimate {
public:
  using nanoseconds = std::chrono::nanoseconds;

  // The most the boot clock's rate may be off from the service's before a rate is measured:
  // older answers lose weight at this rate, so drift never makes them outvote a fresh one.
  static constexpr std::int64_t DriftPartsPerMillion = 100;

  struct Sample {
    // The served second, counted from the anchor second.
    std::int64_t second = 0;
    nanoseconds sent{};
    nanoseconds answered{};
  };

  enum class Fit {
    Agreed,   // the span narrowed, or stayed; the anchor stays
    Rerated,  // agreed only with the unmeasured bound: the measured rate is forgotten
    Anchored, // the answer's own second is the new anchor
  };

  // Answers this far after the last narrowing begin a new round of them: the span as it stood
  // is kept, for an answer that shows the rate was wrong while the round narrowed.
  static constexpr nanoseconds RoundGap = std::chrono::seconds(30);

  // The first answer, or one whose second is the new anchor; the rate is forgotten.
  void anchor(nanoseconds sent, nanoseconds answered);
  // An answer on the anchor's scale; when it contradicts the span, its second
  // becomes the anchor and the caller counts from it anew.
  Fit take(const Sample& sample);
  // Whether the answer could be true with the span, changing nothing: what
  // take would answer with Agreed or Rerated.
  bool fits(const Sample& sample) const;
  // The measured rate no longer holds (the machine slept, its clock running otherwise):
  // the span widens by the unmeasured bound from the last narrowing on, about the gain as
  // measured.
  void forgetRate();

  // Whole seconds from the anchor second to the one current at `now`.
  std::int64_t secondsSinceAnchor(nanoseconds now) const;
  // How far into that second `now` is, in [0, 1 s), on the service's clock.
  nanoseconds intoSecond(nanoseconds now) const;
  // Where second `second` begins on the elapsed clock, by the middle of the span.
  nanoseconds startOf(std::int64_t second) const;

  // How wide the span is at `now`: as last narrowed, widened by what the boot
  // clock may have drifted since. Past 2 s, no second can be placed within ±1 s.
  nanoseconds widthAt(nanoseconds now) const;

  // The span within which the anchor second began, as last narrowed.
  nanoseconds earliest() const { return m_span.earliest - elapsedFor(m_span.second, m_rate); }
  nanoseconds latest() const { return m_span.latest - elapsedFor(m_span.second, m_rate); }
  // The second last narrowed, the span of its start, and when that was.
  std::int64_t narrowedSecond() const { return m_span.second; }
  nanoseconds narrowedEarliest() const { return m_span.earliest; }
  nanoseconds narrowedLatest() const { return m_span.latest; }
  nanoseconds narrowedWidth() const { return m_span.latest - m_span.earliest; }
  nanoseconds narrowedAt() const { return m_span.narrowedAt; }
  const ClockRate& rate() const { return m_rate; }

private:
  // The sample's own span and the estimate's, both for where the sample's second began, the
  // estimate's widened by what the boot clock may have drifted since; none when the sample
  // is too far off.
  struct Spans {
    nanoseconds earliest, latest, oldEarliest, oldLatest;
    bool meet() const { return !(latest < oldEarliest || earliest > oldLatest); }
  };
  struct Span {
    std::int64_t second = 0;
    nanoseconds earliest{};
    nanoseconds latest{};
    nanoseconds narrowedAt{};
  };
  static std::optional<Spans> spansWith(const Span& span, const Sample& sample,
                                        const ClockRate& rate);
  // Where an answer that contradicts the span at the measured rate is tried again, at the
  // unmeasured bound: the span before the round began, else as it is.
  const Span& fallback() const { return m_roundStart ? *m_roundStart : m_span; }
  ClockRate unmeasured() const { return {m_rate.gain, ClockRate::UnmeasuredBound, false}; }
  void narrowTo(const Sample& sample, const Spans& spans);

  // The elapsed time `seconds` of the service's take at `rate`, and the service's time
  // `elapsed` nanoseconds of the boot clock make.
  static nanoseconds elapsedFor(std::int64_t seconds, const ClockRate& rate);
  static nanoseconds servedFor(nanoseconds elapsed, const ClockRate& rate);

  // The best guess of where the second last narrowed began: the middle of its span.
  nanoseconds middle() const { return m_span.earliest + (m_span.latest - m_span.earliest) / 2; }

  // It widens with the time since it was narrowed.
  Span m_span;
  std::optional<Span> m_roundStart;
  ClockRate m_rate;
  RateEstimate m_rates;
};

} // namespace xiaoshi
