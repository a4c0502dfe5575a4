// When the display clock asks the service for the time alone, to find where its seconds begin.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "clock/service_estimate.h"
#include "platform/http.h"

namespace xiaoshi {

// How narrow the span of a second's start is kept. The display turns, and a calibration
// writes, at its middle, so half of it is the most either can be off.
struct ProbeGoals {
  // The span a display within ±5 ms of the service needs.
  static constexpr std::chrono::nanoseconds Goal = std::chrono::milliseconds(10);
  // No span gets narrower than the exchange that gave it (`floor`, the narrowest of the
  // recent ones). Past this width probing is due, and a click finds the edge first.
  static std::chrono::nanoseconds due(std::chrono::nanoseconds floor);
  // A round of probes goes on to this, so the fixes the rate is measured by are narrow.
  static std::chrono::nanoseconds round(std::chrono::nanoseconds floor);
  // Wider than this, a round starts whatever the poll interval says.
  static std::chrono::nanoseconds urgent(std::chrono::nanoseconds floor) { return 4 * due(floor); }
};

// The narrowest of the last few exchanges: how long a request and its answer take at best.
class ExchangeFloor {
public:
  static constexpr std::size_t Kept = 8;
  void add(const RequestTimes& times);
  // Zero before any exchange.
  std::chrono::nanoseconds floor() const;

private:
  std::array<std::chrono::nanoseconds, Kept> m_widths{};
  std::size_t m_count = 0;
  std::size_t m_next = 0;
};

// A probe, sent so that the service reads its clock at the middle of the span of second
// `second`'s start, taking the exchange to be as wide as `exchange`: its answer names that
// second or the one before, and so halves the span, less half the exchange.
struct Straddle {
  std::int64_t second = 0;
  std::chrono::nanoseconds sendAt{};
};
// The first such probe sent at or after `notBefore`.
Straddle straddle(const ServiceEstimate& estimate, std::chrono::nanoseconds exchange,
                  std::chrono::nanoseconds notBefore);

// Which side of where the service read its clock an answer put the second's start.
enum class EdgeSide { Before, After };
// A probe that reads the service's clock just outside the span on one side, beyond the
// exchange's own width: its answer agrees with the span unless the start lies out there.
// Answers that all fall on one side cannot tell a start inside the span from one beyond it
// (the boot clock's rate changed more than its bound allows); this one can.
Straddle outside(const ServiceEstimate& estimate, EdgeSide side, std::chrono::nanoseconds exchange,
                 std::chrono::nanoseconds notBefore);

// How long a narrowed span stays within the due width at the rate's bound, within a minute and
// about seventeen: near a minute while the rate is unknown, longer as it settles.
std::chrono::nanoseconds pollInterval(const ServiceEstimate& estimate,
                                      std::chrono::nanoseconds floor);

// The load on the service: at most 12 probes in the first minute after start-up, then no more
// than 60 in any hour (one a minute on average).
class ProbeBudget {
public:
  static constexpr int FirstMinute = 12;
  static constexpr int PerHour = 60;

  void begin(std::chrono::nanoseconds now);
  void spent(std::chrono::nanoseconds now);
  // The first instant from `now` on at which another probe keeps to the caps.
  std::chrono::nanoseconds nextAllowed(std::chrono::nanoseconds now) const;

private:
  std::chrono::nanoseconds m_begun{};
  int m_firstMinute = 0;
  // The probes after the first minute, within the last hour.
  std::deque<std::chrono::nanoseconds> m_lastHour;
};

// A failing service is asked again later and later, as the start-up's retries do: after 5 s,
// then twice as long each time up to 5 minutes, each wait drawn between half the delay and all
// of it so copies of the program that lost the service together come back apart.
class Backoff {
public:
  static constexpr std::chrono::nanoseconds First = std::chrono::seconds(5);
  static constexpr std::chrono::nanoseconds Longest = std::chrono::minutes(5);

  // `draw` in [0, 1) places the wait within the delay.
  void failed(std::chrono::nanoseconds now, double draw);
  void succeeded();
  bool failing() const { return m_failures > 0; }
  // No probe before this.
  std::chrono::nanoseconds until() const { return m_until; }

private:
  int m_failures = 0;
  std::chrono::nanoseconds m_delay{};
  std::chrono::nanoseconds m_until{std::chrono::nanoseconds::min()};
};

// When probes go out. A round of probes narrows the span to the round width, and ends with a
// probe outside the span when all its answers fell on one side; the next round comes a poll
// interval after it, or at once when the span has grown too wide (a suspend, a step). One
// probe at a time, within the budget and the back-off. Elapsed instants in, decisions out:
// the caller sends, times and answers.
class ProbeSchedule {
public:
  using nanoseconds = std::chrono::nanoseconds;

  // A probe out longer than this is given up and counts as a failure.
  static constexpr nanoseconds Timeout = std::chrono::seconds(10);
  // A round that has not narrowed the span after this many answers ends all the same.
  static constexpr int RoundProbes = 12;
  // The most a click sends before it writes.
  static constexpr int ClickProbes = 8;

  // Start-up's answers are in and the window shows: a first round at once.
  void begin(nanoseconds now);
  // No probes until the next begin: the clock does not run.
  void end() { m_active = false; }
  // The backend makes no requests that do not wait: no probes at all.
  void unavailable() { m_unavailable = true; }
  bool active() const { return m_active && !m_unavailable; }

  // Every exchange with the service, a probe's or a handler's, tells how wide one is at best.
  void exchanged(const RequestTimes& times) { m_floor.add(times); }
  nanoseconds floor() const { return m_floor.floor(); }

  // The next probe to send, maybe later than `now`; none while one is out or there is none to send.
  std::optional<Straddle> next(const ServiceEstimate& estimate, nanoseconds now) const;
  // The span is wider than the due width: a click finds the edge before it writes.
  bool wide(const ServiceEstimate& estimate, nanoseconds now) const;
  // A click's next probe: at once, whatever the rounds, the budget and the back-off say.
  Straddle forClick(const ServiceEstimate& estimate, nanoseconds now) const;

  // A probe went out, as planned by next or forClick.
  void sent(nanoseconds now, const Straddle& probe);
  // Its answer was used: it served second `served`; the estimate as it now is.
  void answered(const ServiceEstimate& estimate, nanoseconds now, std::int64_t served);
  // It gave no usable answer; `draw` in [0, 1) places the back-off's wait.
  void failed(nanoseconds now, double draw);
  // It was given up for a click's own probes: no failure of the service's.
  void abandoned() { m_inFlight = false; }
  // A suspend, or the service stepped: a round at once.
  void restart();

  bool inFlight() const { return m_inFlight; }
  // Whether any probe went out yet: until one has, it is not known that the backend makes them.
  bool tried() const { return m_tried; }
  bool timedOut(nanoseconds now) const { return m_inFlight && now - m_sentAt >= Timeout; }
  // When the probe out is given up.
  nanoseconds givenUpAt() const { return m_sentAt + Timeout; }
  const Backoff& backoff() const { return m_backoff; }
  const ProbeBudget& budget() const { return m_budget; }

private:
  // The round is over: the next comes a poll interval on.
  void close(const ServiceEstimate& estimate, nanoseconds now);

  bool m_active = false;
  bool m_unavailable = false;
  bool m_inFlight = false;
  bool m_tried = false;
  nanoseconds m_sentAt{};
  Straddle m_out;
  bool m_roundOpen = false;
  int m_roundProbes = 0;
  // The sides the round's answers fell on, and the side a probe outside the span checks.
  bool m_sawBefore = false;
  bool m_sawAfter = false;
  std::optional<EdgeSide> m_check;
  nanoseconds m_nextRound{};
  ExchangeFloor m_floor;
  ProbeBudget m_budget;
  Backoff m_backoff;
};

} // namespace xiaoshi
