// The display clock: start-up from the time service, and the one-second tick.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>

#include "clock/answer_day.h"
#include "clock/calendar.h"
#include "clock/regional_text.h"
#include "form/form_time.h"
#include "net/time_service.h"
#include "window/user_texts.h"

namespace xiaoshi {

namespace {

using namespace std::chrono_literals;

// Start-up tries again after this, then twice as long each time, up to the most.
constexpr std::chrono::nanoseconds FirstRetryWait = 5s;
constexpr std::chrono::nanoseconds LongestRetryWait = 5min;

} // namespace

Status FormTime::Form_Load() {
  const FetchingGuard fetching(m_fetching);
  Elements& elements = m_services.elements;
  XIAOSHI_TRY(showNote(texts::FetchingNote));
  const std::string both = GetNetTime(NetTimeBoth, m_services.http, m_services.codec);
  XIAOSHI_TRY(elements.setCaption(ElementId::DisplayLine, std::string(texts::LinePrefix) + both));
  RequestTimes dateAnswer;
  NetDate = GetNetTime(NetTimeDate, m_services.http, m_services.codec, nullptr, &dateAnswer);
  RequestTimes answer;
  const std::string timeText = GetNetTime(NetTimeTime, m_services.http, m_services.codec, &answer);
  if (!seedClock(timeText, answer) && !seedClock(readTimeOfDay(timeText), answer)) {
    XIAOSHI_TRY(showNote(texts::NoTimeNote));
    m_retryWait = FirstRetryWait;
    m_retryAt = m_services.elapsed.now() + jittered(m_retryWait);
  } else if (!settleStartUpDate(dateAnswer, answer)) {
    XIAOSHI_TRY(showNote(texts::NoTimeNote));
    m_retryWait = FirstRetryWait;
    m_retryAt = m_services.elapsed.now() + jittered(m_retryWait);
  }
  // Enabled even without a time, so a later calibration that seeds the clock finds it ticking.
  return elements.setTimerEnabled(ElementId::ClockTimer, true);
}

std::chrono::nanoseconds FormTime::jittered(std::chrono::nanoseconds delay) {
  std::uniform_int_distribution<std::int64_t> draw(delay.count() / 2, delay.count());
  if (!m_random)
    m_random.emplace(std::random_device{}());
  return std::chrono::nanoseconds(draw(*m_random));
}

std::string FormTime::readTimeOfDay(std::string_view timeText) {
  // Read as the calibration reads a time: on the 12-hour clock too (03:45:48 PM,
  // 下午 1:02:03); the fields then count it on the 24-hour clock.
  // A date alone reads as its midnight: without a colon there is no time to read.
  if (timeText.find(':') == std::string_view::npos)
    return {};
  const auto read = textToDate("2000-01-01 " + std::string(trimmed(timeText, WhiteSpace)));
  if (!read)
    return {};
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", read->hour, read->minute, read->second);
  return text;
}

bool FormTime::settleStartUpDate(const RequestTimes& date, const RequestTimes& time) {
  const auto served = readDate(NetDate);
  const auto shown = timeOfDay(m_fields);
  // A date the program cannot read, or fields that make no time of day, stay as served.
  if (!served || !shown)
    return true;
  const std::optional<int> day = possibleDays(date, time, *shown).only();
  const auto moved = day ? movedByDays(served->first, *day) : std::nullopt;
  if (!moved) {
    // Which day the time belongs to cannot be told: no clock rather than a wrong day.
    m_clockRunning = false;
    return false;
  }
  if (*day != 0) {
    NetDate = writeDate(served->second, *moved);
    placeAnchor();
  }
  return true;
}

Status FormTime::Timer1_Timer() {
  if (!m_clockRunning)
    return retryStartUp();
  XIAOSHI_TRY(countElapsedSeconds());
  return showDisplayLine();
}

Status FormTime::retryStartUp() {
  if (!m_retryAt || m_fetching > 0 || m_services.elapsed.now() < *m_retryAt)
    return {};
  const FetchingGuard fetching(m_fetching);
  XIAOSHI_TRY(showNote(texts::FetchingNote));
  const auto fetched = fetchForCalibration();
  // A calibration clicked while this try was out may have started the clock already.
  if (m_clockRunning || !m_retryAt)
    return {};
  // Seeded exactly as a calibration seeds a clock that is not running.
  if (fetched && seedFrom(*fetched)) {
    m_retryAt.reset();
    return showDisplayLine();
  }
  m_retryWait = std::min(m_retryWait * 2, LongestRetryWait);
  m_retryAt = m_services.elapsed.now() + jittered(m_retryWait);
  return showNote(texts::NoTimeNote);
}

Result<std::int64_t> FormTime::countElapsedSeconds() {
  const std::int64_t due =
      std::max<std::int64_t>(0, m_estimate.secondsSinceAnchor(m_services.elapsed.now()));
  const std::int64_t owed = due - m_secondsCounted;
  if (owed <= 0)
    return 0;
  const Status stepped = owed == 1 ? stepClockFields(m_fields) : advanceClockFields(m_fields, owed);
  if (!stepped) {
    // A field that no longer reads as a number would fail every second from
    // now on; stop counting once and say so instead.
    m_clockRunning = false;
    (void)showNote(texts::BadTimeNote);
    return stepped.error();
  }
  m_secondsCounted = due;
  rollDate();
  return owed;
}

void FormTime::rollDate() {
  // Only a clock whose fields make a time of day passes midnight.
  if (!m_anchorSecondOfDay)
    return;
  const std::int64_t days = std::chrono::floor<std::chrono::days>(
                                std::chrono::seconds(*m_anchorSecondOfDay + m_secondsCounted))
                                .count();
  if (days == m_daysCounted)
    return;
  // A date the program cannot read stays as served.
  if (const auto served = readDate(NetDate)) {
    using namespace std::chrono;
    const auto& [date, form] = *served;
    const sys_days moved = dayOf(date) + std::chrono::days(days - m_daysCounted);
    const year_month_day next(moved);
    if (next.year() >= year(1) && next.year() <= year(9999))
      NetDate = writeDate(form, DateTime{int(next.year()), static_cast<int>(unsigned(next.month())),
                                         static_cast<int>(unsigned(next.day()))});
  }
  m_daysCounted = days;
}

int FormTime::intoShownSecond() const {
  using namespace std::chrono;
  // The fields stand for the second the estimate puts us in; a shown second
  // still ahead of it is at its very start.
  const std::chrono::nanoseconds now = m_services.elapsed.now();
  const std::int64_t ahead = m_secondsCounted - m_estimate.secondsSinceAnchor(now);
  const auto micro = duration_cast<microseconds>(m_estimate.intoSecond(now) - seconds(ahead));
  return static_cast<int>(std::clamp<std::int64_t>(micro.count(), 0, 999999));
}

bool FormTime::seedClock(std::string_view timeText, const RequestTimes& answer) {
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
    return false;
  m_fields = {std::string(parts[0]), std::string(parts[1]), std::string(parts[2])};
  m_clockRunning = true;
  m_estimate.anchor(answer.sent, answer.answered);
  m_secondsCounted = 0;
  m_daysCounted = 0;
  placeAnchor();
  return true;
}

void FormTime::placeAnchor() {
  m_anchorSecondOfDay.reset();
  m_anchorDay.reset();
  if (const auto time = timeOfDay(m_fields))
    m_anchorSecondOfDay = time->hour * 3600 + time->minute * 60 + time->second;
  if (const auto served = readDate(NetDate)) {
    m_anchorDay = dayOf(served->first).time_since_epoch().count();
  }
}

Status FormTime::showDisplayLine() {
  return m_services.elements.setCaption(
      ElementId::DisplayLine, std::string(texts::LinePrefix) + NetDate + " " + joined(m_fields));
}

Status FormTime::showNote(std::string_view note) {
  return m_services.elements.setCaption(ElementId::DisplayLine,
                                        std::string(texts::LinePrefix) + std::string(note));
}

} // namespace xiaoshi
