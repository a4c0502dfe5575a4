// What the display clock knows of the service's time, from the answers it got.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace xiaoshi {

// An answer naming second s, asked for at `sent` and received at `answered` on
// the elapsed clock, says that s was the service's current second somewhere in
// between, so s began within [sent - 1 s, answered]. The estimate keeps that
// span for one anchor second. An answer that agrees narrows it; one that
// cannot be true with it (the boot clock drifted, or the service stepped)
// starts it anew from that answer.
class ServiceEstimate {
public:
  using nanoseconds = std::chrono::nanoseconds;

  // The most the boot clock's rate may be off from the service's: older answers
  // lose weight at this rate, so drift never makes them outvote a fresh one.
  static constexpr std::int64_t DriftPartsPerMillion = 100;

  struct Sample {
    // The served second, counted from the anchor second.
    std::int64_t second = 0;
    nanoseconds sent{};
    nanoseconds answered{};
  };

  enum class Fit {
    Agreed,   // the span narrowed, or stayed; the anchor stays
    Anchored, // the answer's own second is the new anchor
  };

  // The first answer, or one whose second is the new anchor.
  void anchor(nanoseconds sent, nanoseconds answered);
  // An answer on the anchor's scale; when it contradicts the span, its second
  // becomes the anchor and the caller counts from it anew.
  Fit take(const Sample& sample);
  // Whether the answer could be true with the span, changing nothing: what
  // take would answer with Agreed.
  bool fits(const Sample& sample) const;

  // Whole seconds from the anchor second to the one current at `now`.
  std::int64_t secondsSinceAnchor(nanoseconds now) const;
  // How far into that second `now` is, in [0, 1 s).
  nanoseconds intoSecond(nanoseconds now) const;

  // How wide the span is at `now`: as last narrowed, widened by what the boot
  // clock may have drifted since. Past 2 s, no second can be placed within ±1 s.
  nanoseconds widthAt(nanoseconds now) const;

  // The span within which the anchor second began, as last narrowed.
  nanoseconds earliest() const { return m_earliest; }
  nanoseconds latest() const { return m_latest; }

private:
  // Where the anchor second began by the sample alone, and the old span widened
  // by what the boot clock may have drifted since; none when the sample is too far off.
  struct Spans {
    nanoseconds earliest, latest, oldEarliest, oldLatest;
    bool meet() const { return !(latest < oldEarliest || earliest > oldLatest); }
  };
  std::optional<Spans> spansWith(const Sample& sample) const;

  // The best guess of the anchor second's start: the middle of the span.
  nanoseconds start() const { return m_earliest + (m_latest - m_earliest) / 2; }

  nanoseconds m_earliest{};
  nanoseconds m_latest{};
  // When the span was last narrowed; it widens with the time since.
  nanoseconds m_narrowedAt{};
};

} // namespace xiaoshi
