// The running clock: its seed, its count and where the service's answers place it.
#include "clock/running_clock.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "clock/calendar.h"
#include "clock/regional_text.h"

namespace xiaoshi {

std::optional<ClockFields> RunningClock::fieldsOf(std::string_view timeText) {
  // At most three parts; the third keeps any further colons.
  std::string_view parts[3];
  std::size_t count = 0;
  if (!timeText.empty()) {
    while (count < 2) {
      const std::size_t colon = timeText.find(':');
      if (colon == std::string_view::npos)
        break;
      parts[count++] = timeText.substr(0, colon);
      timeText.remove_prefix(colon + 1);
    }
    parts[count++] = timeText;
  }
  if (count < 3 || !std::all_of(std::begin(parts), std::end(parts),
                                [](auto part) { return textToNumber(part).ok(); }))
    return std::nullopt;
  return ClockFields{std::string(parts[0]), std::string(parts[1]), std::string(parts[2])};
}

bool RunningClock::seed(std::string_view timeText, const RequestTimes& answer,
                        std::optional<DateTime> day) {
  std::optional<ClockFields> fields = fieldsOf(timeText);
  if (!fields)
    return false;
  m_fields = std::move(*fields);
  m_seedFields = m_fields;
  m_running = true;
  m_estimate.anchor(answer.sent, answer.answered);
  m_secondsCounted = 0;
  m_daysCounted = 0;
  m_anchor.secondOfDay.reset();
  if (const auto time = timeOfDay(m_fields))
    m_anchor.secondOfDay = sinceMidnight(*time).count();
  placeAnchor(day);
  return true;
}

void RunningClock::placeAnchor(std::optional<DateTime> day) {
  m_anchor.day.reset();
  if (day)
    m_anchor.day = dayOf(*day).time_since_epoch().count();
}

Result<RunningClock::Counted> RunningClock::count(nanoseconds now) {
  if (!m_running)
    return Counted{};
  const std::int64_t due = std::max<std::int64_t>(0, m_estimate.secondsSinceAnchor(now));
  const std::int64_t owed = due - m_secondsCounted;
  if (owed <= 0)
    return Counted{};
  const Status stepped = owed == 1 ? stepClockFields(m_fields) : advanceClockFields(m_fields, owed);
  if (!stepped) {
    // A field that no longer reads as a number would fail every second from now on.
    m_running = false;
    return stepped.error();
  }
  m_secondsCounted = due;
  return Counted{owed, countMidnights()};
}

Result<RunningClock::Counted> RunningClock::recount(nanoseconds now) {
  if (m_running && m_estimate.secondsSinceAnchor(now) < m_secondsCounted) {
    // The seed's fields are known to count; from them, the whole way once more.
    const std::int64_t due = std::max<std::int64_t>(0, m_estimate.secondsSinceAnchor(now));
    ClockFields fields = m_seedFields;
    XIAOSHI_TRY(advanceClockFields(fields, due));
    const std::int64_t back = due - m_secondsCounted;
    m_fields = std::move(fields);
    m_secondsCounted = due;
    return Counted{back, countMidnights()};
  }
  return count(now);
}

std::int64_t RunningClock::dayOfSecond(std::int64_t second) const {
  // Only a clock whose fields make a time of day passes midnight.
  if (!m_anchor.secondOfDay)
    return 0;
  return std::chrono::floor<std::chrono::days>(std::chrono::seconds(*m_anchor.secondOfDay + second))
      .count();
}

std::int64_t RunningClock::countMidnights() {
  const std::int64_t days = dayOfSecond(m_secondsCounted);
  const std::int64_t passed = days - m_daysCounted;
  m_daysCounted = days;
  return passed;
}

RunningClock::Position RunningClock::at(nanoseconds now) const {
  return Position{m_estimate.secondsSinceAnchor(now), m_estimate.intoSecond(now)};
}

int RunningClock::intoShownSecond(nanoseconds now) const {
  using namespace std::chrono;
  // The fields stand for the second the estimate puts us in; a shown second
  // still ahead of it is at its very start.
  const Position position = at(now);
  const std::int64_t ahead = m_secondsCounted - position.second;
  const auto micro = duration_cast<microseconds>(position.intoSecond - seconds(ahead));
  return static_cast<int>(std::clamp<std::int64_t>(micro.count(), 0, 999999));
}

std::optional<std::int64_t> RunningClock::secondsFromAnchor(const DateTime& served,
                                                            nanoseconds now) const {
  if (!m_anchor.secondOfDay)
    return std::nullopt;
  const std::int64_t withinDay = sinceMidnight(timeOfDayOf(served)).count() - *m_anchor.secondOfDay;
  if (m_anchor.day) {
    const std::int64_t day = dayOf(served).time_since_epoch().count();
    return (day - *m_anchor.day) * 86400 + withinDay;
  }
  // No date to go by: the day that puts the answer nearest the clock's own count.
  return nearestDay(withinDay, now);
}

std::int64_t RunningClock::nearestDay(std::int64_t withinDay, nanoseconds now) const {
  const std::int64_t counted = m_estimate.secondsSinceAnchor(now);
  const std::int64_t offDays =
      (counted - withinDay + (counted >= withinDay ? 43200 : -43200)) / 86400;
  return withinDay + offDays * 86400;
}

std::optional<std::int64_t> RunningClock::secondsFromAnchor(const TimeOfDay& served,
                                                            nanoseconds now) const {
  if (!m_anchor.secondOfDay)
    return std::nullopt;
  return nearestDay(sinceMidnight(served).count() - *m_anchor.secondOfDay, now);
}

bool RunningClock::fits(const DateTime& served, const RequestTimes& answer, nanoseconds now) const {
  const auto second = secondsFromAnchor(served, now);
  return second && m_estimate.fits({*second, answer.sent, answer.answered});
}

bool RunningClock::narrow(const DateTime& served, const RequestTimes& answer, nanoseconds now) {
  const auto second = secondsFromAnchor(served, now);
  return second && take(*second, answer) != ServiceEstimate::Fit::Anchored;
}

ServiceEstimate::Fit RunningClock::take(std::int64_t second, const RequestTimes& answer) {
  return m_estimate.take({second, answer.sent, answer.answered});
}

} // namespace xiaoshi
