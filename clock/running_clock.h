// The running clock: the display's fields, counted on by the seconds the service's clock has gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "clock/calendar.h"
#include "clock/clock_fields.h"
#include "clock/service_estimate.h"
#include "platform/date_time.h"
#include "platform/http.h"
#include "platform/result.h"

namespace xiaoshi {

// The display clock's time. A seed sets the fields from one answer of the time
// service, whose second is the anchor; from then on the fields are counted on
// by the whole seconds the estimate puts between the anchor second and now, so
// late or missed ticks are made up. Every `now` is a reading of the elapsed
// clock, the one the answers' RequestTimes were taken on.
class RunningClock {
public:
  using nanoseconds = std::chrono::nanoseconds;

  // Where the anchor second sits in the calendar.
  struct Anchor {
    // Days from the epoch; none when it was seeded or placed without a day.
    std::optional<std::int64_t> day;
    // Its second of the day; none when the fields it was seeded with make no time of day.
    std::optional<std::int64_t> secondOfDay;
  };

  // Where an instant falls on the service's clock, by the estimate.
  struct Position {
    // Whole seconds from the anchor second to the one current then.
    std::int64_t second = 0;
    // How far into that second, in [0, 1 s).
    nanoseconds intoSecond{};
  };

  // What one count did.
  struct Counted {
    // The seconds the fields were counted on by.
    std::int64_t seconds = 0;
    // The midnights those seconds passed, for the date shown beside the fields.
    std::int64_t midnights = 0;
  };

  // A clock that does not run, showing these fields.
  explicit RunningClock(ClockFields fields) : m_fields(std::move(fields)) {}

  // The fields a time text "H:M:S" seeds: three parts that read as numbers, the third keeping
  // any further colons; none otherwise.
  static std::optional<ClockFields> fieldsOf(std::string_view timeText);

  // Seeds the fields from a time text "H:M:S", answered as `answer` says, and
  // starts the clock; `day` is the date that time belongs to. False, with
  // everything left alone, when the text does not give three numeric fields.
  bool seed(std::string_view timeText, const RequestTimes& answer, std::optional<DateTime> day);
  // Puts the anchor second on another day (none when the date cannot be read).
  void placeAnchor(std::optional<DateTime> day);
  // Stops counting; the fields stay as they are until the next seed.
  void stop() { m_running = false; }

  bool running() const { return m_running; }
  const ClockFields& fields() const { return m_fields; }
  const Anchor& anchor() const { return m_anchor; }
  // Where the service's anchor second began on the elapsed clock, and how sure that is.
  const ServiceEstimate& estimate() const { return m_estimate; }
  // The seconds the fields have been counted on by since the seed.
  std::int64_t secondsCounted() const { return m_secondsCounted; }
  // The day a second since the anchor falls on, counted from the anchor's own; a clock without
  // a time of day never leaves its anchor's day.
  std::int64_t dayOfSecond(std::int64_t second) const;

  // Brings the fields up to the seconds elapsed since the anchor second at
  // `now`; nothing while the clock does not run. A field that stops reading as
  // a number stops the clock, and the step's error is given: the fields hold
  // what was written before it. Fields ahead of the estimate (a narrowing put
  // the second's start later than the tick that counted it) wait for it.
  Result<Counted> count(nanoseconds now);
  // The same, but fields ahead of the estimate are counted anew from the seed to
  // its second: what a write needs. Its midnights may then be negative.
  Result<Counted> recount(nanoseconds now);

  // The seconds since the anchor second and how far into the current one, at `now`.
  Position at(nanoseconds now) const;
  // How far into the shown second `now` is, in microseconds: 0 while the fields
  // are ahead of the estimate, 999999 while they have not caught up with it.
  int intoShownSecond(nanoseconds now) const;

  // A served date and time in seconds from the anchor second; none when the
  // anchor has no time of day. Without a day of the anchor's, the day that puts
  // it nearest the estimate's count at `now`.
  std::optional<std::int64_t> secondsFromAnchor(const DateTime& served, nanoseconds now) const;
  // A served time of day in seconds from the anchor second, on the day that puts it
  // nearest the estimate's count at `now`; none when the anchor has no time of day.
  std::optional<std::int64_t> secondsFromAnchor(const TimeOfDay& served, nanoseconds now) const;
  // Whether an answer that served `served` could be true with the estimate; changes nothing.
  bool fits(const DateTime& served, const RequestTimes& answer, nanoseconds now) const;
  // Takes an answer into the estimate. True when it agreed, so the estimate
  // narrowed (fields behind count on to it at the next count, fields ahead wait
  // for it or are counted anew by a recount). False when the caller should seed
  // anew from the answer: it could not be placed, or it contradicted the
  // estimate, which then starts from it.
  bool narrow(const DateTime& served, const RequestTimes& answer, nanoseconds now);
  // An answer already placed, `second` from the anchor second, taken into the estimate.
  ServiceEstimate::Fit take(std::int64_t second, const RequestTimes& answer);
  // The boot clock's measured rate no longer holds: the machine slept.
  void forgetRate() { m_estimate.forgetRate(); }

private:
  // The midnights passed since the last count, once the fields make a time of day.
  std::int64_t countMidnights();
  // The nearest second to the estimate's count at `now` that is `withinDay` on in some day.
  std::int64_t nearestDay(std::int64_t withinDay, nanoseconds now) const;

  ClockFields m_fields;
  // The fields as seeded: a recount starts from them.
  ClockFields m_seedFields;
  bool m_running = false;
  ServiceEstimate m_estimate;
  Anchor m_anchor;
  std::int64_t m_secondsCounted = 0;
  // Midnights passed since the anchor second that a count has given already.
  std::int64_t m_daysCounted = 0;
};

} // namespace xiaoshi
