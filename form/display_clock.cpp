// The display clock: start-up from the time service, and the one-second tick.
#include <algorithm>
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
  XIAOSHI_TRY(showLine(std::string(texts::LinePrefix) + both));
  RequestTimes dateAnswer;
  NetDate = GetNetTime(NetTimeDate, m_services.http, m_services.codec, nullptr, &dateAnswer);
  RequestTimes answer;
  const std::string timeText = GetNetTime(NetTimeTime, m_services.http, m_services.codec, &answer);
  const std::optional<DateTime> day = dayOfText(NetDate);
  const bool seeded =
      m_clock.seed(timeText, answer, day) || m_clock.seed(readTimeOfDay(timeText), answer, day);
  if (!seeded || !settleStartUpDate(dateAnswer, answer)) {
    XIAOSHI_TRY(showNote(texts::NoTimeNote));
    scheduleRetry(FirstRetryWait);
  } else {
    // Start-up's answers are in and the window shows: the probes may begin.
    m_probes.exchanged(dateAnswer);
    m_probes.exchanged(answer);
    answeredAt(answer);
    beginProbing();
  }
  const std::chrono::nanoseconds now = m_services.elapsed.now();
  XIAOSHI_TRY(showAccuracy(now));
  // Enabled even without a time, so a later calibration that seeds the clock finds it ticking.
  XIAOSHI_TRY(elements.setTimerEnabled(ElementId::ClockTimer, true));
  return aimClockTimer(now);
}

void FormTime::scheduleRetry(std::chrono::nanoseconds wait) {
  m_retryWait = wait;
  m_retryAt = m_services.elapsed.now() + jittered(m_retryWait);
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
  return timeOfDayText(timeOfDayOf(*read));
}

std::optional<DateTime> FormTime::dayOfText(std::string_view dateText) {
  if (const auto served = readDate(dateText))
    return served->first;
  return std::nullopt;
}

bool FormTime::settleStartUpDate(const RequestTimes& date, const RequestTimes& time) {
  const auto served = readDate(NetDate);
  const auto shown = timeOfDay(m_clock.fields());
  // A date the program cannot read, or fields that make no time of day, stay as served.
  if (!served || !shown)
    return true;
  const std::optional<int> day = possibleDays(date, time, *shown).only();
  const auto moved = day ? movedByDays(served->first, *day) : std::nullopt;
  if (!moved) {
    // Which day the time belongs to cannot be told: no clock rather than a wrong day.
    m_clock.stop();
    endProbing();
    return false;
  }
  if (*day != 0) {
    NetDate = writeDate(served->second, *moved);
    m_clock.placeAnchor(dayOfText(NetDate));
  }
  return true;
}

Status FormTime::Timer1_Timer() {
  m_spentProbe.reset();
  if (!m_clock.running())
    return retryStartUp();
  const std::chrono::nanoseconds now = m_services.elapsed.now();
  noticeSuspend(now);
  const auto counted = countElapsedSeconds();
  if (!counted) {
    endProbing();
    (void)showAccuracy(now);
    return counted.error();
  }
  probeIfDue(now);
  // The next tick first: a line that cannot be shown must not leave the timer coarse.
  XIAOSHI_TRY(aimClockTimer(now));
  XIAOSHI_TRY(showDisplayLine());
  return showAccuracy(now);
}

Status FormTime::retryStartUp() {
  if (!m_retryAt || m_fetching > 0 || m_services.elapsed.now() < *m_retryAt)
    return {};
  const FetchingGuard fetching(m_fetching);
  XIAOSHI_TRY(showNote(texts::FetchingNote));
  const auto fetched = fetchForCalibration();
  // A calibration clicked while this try was out may have started the clock already.
  if (m_clock.running() || !m_retryAt)
    return {};
  // Seeded exactly as a calibration seeds a clock that is not running.
  if (fetched && seedFrom(*fetched)) {
    m_retryAt.reset();
    const std::chrono::nanoseconds now = m_services.elapsed.now();
    XIAOSHI_TRY(aimClockTimer(now));
    XIAOSHI_TRY(showDisplayLine());
    return showAccuracy(now);
  }
  scheduleRetry(std::min(m_retryWait * 2, LongestRetryWait));
  return showNote(texts::NoTimeNote);
}

Result<std::int64_t> FormTime::countElapsedSeconds(Count how) {
  const std::chrono::nanoseconds now = m_services.elapsed.now();
  const auto counted = how == Count::Forward ? m_clock.count(now) : m_clock.recount(now);
  if (!counted) {
    // The clock has stopped rather than fail every second from now on; say so once.
    (void)showNote(texts::BadTimeNote);
    return counted.error();
  }
  // A date the program cannot read stays as served.
  if (counted->midnights != 0) {
    if (const auto served = readDate(NetDate)) {
      if (const auto moved = movedByDays(served->first, counted->midnights))
        NetDate = writeDate(served->second, *moved);
    }
  }
  return counted->seconds;
}

Status FormTime::showDisplayLine() {
  return showLine(std::string(texts::LinePrefix) + NetDate + " " + joined(m_clock.fields()));
}

Status FormTime::showNote(std::string_view note) {
  return showLine(std::string(texts::LinePrefix) + std::string(note));
}

Status FormTime::showLine(std::string text) {
  // A tick that aims at a probe rather than at the next second changes nothing on the line.
  if (text == m_shownLine)
    return {};
  XIAOSHI_TRY(m_services.elements.setCaption(ElementId::DisplayLine, text));
  m_shownLine = std::move(text);
  return {};
}

} // namespace xiaoshi
