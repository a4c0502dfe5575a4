// The calibrate command: fetch the network time and write it into the system clock.
#include <cstdio>
#include <string_view>

#include "clock/answer_day.h"
#include "clock/beijing_time.h"
#include "clock/calendar.h"
#include "clock/calibration_instant.h"
#include "clock/regional_text.h"
#include "form/form_time.h"
#include "net/time_service.h"
#include "window/user_texts.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {

namespace {

// The most the clock is moved without asking: what the Windows time service
// keeps by default on a machine of its own.
constexpr std::chrono::minutes LargestSilentCorrection = std::chrono::hours(15);

// A date and time as the boxes show them.
std::string shownInstant(const DateTime& when) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  return text;
}

// Where the fetched date ends: at the blank the time service puts before the
// time, or at other white space where there is none.
std::size_t dateEnd(std::string_view text) {
  const std::size_t blank = text.find(' ');
  return blank != std::string_view::npos ? blank : text.find_first_of(WhiteSpace);
}

} // namespace

Result<FormTime::Fetched> FormTime::fetchForCalibration() {
  const auto refused = [](std::string_view prompt) {
    return texts::withPrompt(makeError(ErrorKind::Failed, "no calendar date"), std::string(prompt));
  };
  RequestTimes answer;
  RequestTimes dateAnswer;
  std::string text =
      GetNetTime(NetTimeBoth, m_services.http, m_services.codec, &answer, &dateAnswer);
  // Nothing is written unless the fetched text is a calendar date; a time
  // alone or an error page ends here.
  const auto date = textToDate(text);
  if (text.empty() || !date)
    return refused(texts::CalibrationFailed);
  // Every exchange tells how quickly the service answers at best.
  m_probes.exchanged(dateAnswer);
  // The date formats hold no colon, so a colon means the service sent a time too.
  const bool hasTime = text.find(':') != std::string::npos;
  Fetched fetched{text, *date, text.substr(0, dateEnd(text)), hasTime, answer};
  if (!hasTime)
    return fetched;
  m_probes.exchanged(answer);
  const std::optional<int> day = timeAnswerDay(*date, dateAnswer, answer);
  if (!day)
    return refused(texts::MidnightUnclear);
  if (*day != 0) {
    const auto moved = movedByDays(*date, *day);
    const auto served = readDate(fetched.dateText);
    if (!moved || !served)
      return refused(texts::CalibrationFailed);
    fetched.date = *moved;
    fetched.dateText = writeDate(served->second, *moved);
  }
  return fetched;
}

std::optional<int> FormTime::timeAnswerDay(const DateTime& fetched, const RequestTimes& date,
                                           const RequestTimes& time) const {
  const AnswerDays days = possibleDays(date, time, timeOfDayOf(fetched));
  if (const auto only = days.only())
    return only;
  // A midnight may lie between the readings: a running clock with a day of its
  // own settles it, when it agrees with just one of the days.
  if (!m_clock.running() || !m_clock.anchor().day)
    return std::nullopt;
  const std::chrono::nanoseconds now = m_services.elapsed.now();
  std::optional<int> agreed;
  int agreeing = 0;
  for (const std::optional<int> day : days.each()) {
    if (!day)
      continue;
    const auto moved = movedByDays(fetched, *day);
    if (moved && m_clock.fits(*moved, time, now)) {
      agreed = day;
      ++agreeing;
    }
  }
  return agreeing == 1 ? agreed : std::nullopt;
}

bool FormTime::seedFrom(const Fetched& fetched) {
  const std::string_view text = fetched.text;
  const std::size_t end = dateEnd(text);
  if (!fetched.hasTime || end == std::string_view::npos)
    return false;
  // The time as served; a form the fields cannot count (a 12-hour time) as read.
  const std::string readTime = timeOfDayText(timeOfDayOf(fetched.date));
  // Only white space may follow the blank when the time came inside the date's answer.
  const std::size_t timeStart = text.find_first_not_of(WhiteSpace, end);
  const std::string_view servedTime =
      timeStart == std::string_view::npos ? std::string_view() : text.substr(timeStart);
  const std::optional<DateTime> day = dayOfText(fetched.dateText);
  if (!m_clock.seed(servedTime, fetched.answer, day) &&
      !m_clock.seed(readTime, fetched.answer, day))
    return false;
  NetDate = fetched.dateText;
  // A new anchor: the edge is to be found anew.
  answeredAt(fetched.answer);
  beginProbing();
  return true;
}

Status FormTime::correctClockFrom(const Fetched& fetched) {
  // An answer that agrees narrows the estimate; a display behind it then
  // counts on to it, as after a late tick, and one ahead of it is counted anew
  // by the write.
  if (m_clock.narrow(fetched.date, fetched.answer, m_services.elapsed.now())) {
    answeredAt(fetched.answer);
    return {};
  }
  // The display has drifted beyond what the estimate allows, or the service stepped: the
  // fresh answer wins.
  if (!seedFrom(fetched))
    return {};
  return showDisplayLine();
}

std::string FormTime::writtenDate(const DateTime& when, std::string_view fetchedDate) const {
  const auto sameDay = [&when](const DateTime& date) {
    return date.year == when.year && date.month == when.month && date.day == when.day;
  };
  const auto shown = readDate(NetDate);
  if (shown && sameDay(shown->first))
    return NetDate;
  // In the form the service wrote its dates in.
  if (shown)
    return writeDate(shown->second, when);
  if (const auto fetched = readDate(fetchedDate))
    return writeDate(fetched->second, when);
  return writeDate(DateForm{}, when);
}

Status FormTime::calibrationFailed() {
  return m_services.messageBox.show(texts::CalibrationFailed, std::nullopt);
}

Result<FormTime::WriteInstant> FormTime::instantToWrite(const Fetched& fetched) {
  const auto refused = [](std::string_view prompt) {
    return texts::withPrompt(makeError(ErrorKind::Failed, "nothing to write"), std::string(prompt));
  };
  // The fields as of this moment, not as of the last tick: a click just after
  // waking from a suspend comes before the tick that would count the sleep.
  if (m_clock.running()) {
    const auto counted = countElapsedSeconds(Count::ToTheEstimate);
    if (!counted)
      return refused(texts::CalibrationFailed);
    if (*counted != 0)
      XIAOSHI_TRY(showDisplayLine());
  }
  // The fields must make a time of day before anything is written.
  const std::optional<TimeOfDay> shown = timeOfDay(m_clock.fields());
  if (!shown)
    return refused(texts::CalibrationFailed);

  // One instant, written once, so date and time cannot straddle midnight. It
  // stays inside the calendar and after the build: a service whose own clock
  // lost power must not take the computer's with it.
  const std::optional<DateTime> when =
      calibrationInstant(fetched.date, fetched.hasTime, *shown,
                         m_clock.running() ? m_clock.intoShownSecond(m_services.elapsed.now()) : 0);
  const DateTime earliest{settings::EarliestYear, settings::EarliestMonth, settings::EarliestDay};
  if (!when)
    return refused(texts::CalibrationFailed);
  // The user is told it was the served time, not the network, that failed.
  if (*when < earliest)
    return refused(texts::beforeEarliestDate(shownInstant(*when), settings::EarliestDate));
  // The service's time is Beijing time; the clock is given that instant whatever zone the
  // desktop keeps.
  const std::optional<DateTime> utc = beijingToUtc(*when);
  if (!utc)
    return refused(texts::CalibrationFailed);
  XIAOSHI_TRY(writeHelps(*utc));
  // On one line, whatever line breaks the answers brought into the fields.
  const ClockFields& fields = m_clock.fields();
  const std::string time = std::string(trimmed(fields.hour, WhiteSpace)) + ":" +
                           std::string(trimmed(fields.minute, WhiteSpace)) + ":" +
                           std::string(trimmed(fields.second, WhiteSpace));
  return WriteInstant{*when, *utc, time};
}

Status FormTime::writeHelps(const DateTime& utc) {
  const std::chrono::nanoseconds width =
      m_clock.running() ? m_clock.estimate().widthAt(m_services.elapsed.now()) : MostSpan;
  if (width <= MostSpan)
    return {};
  // A slow service places its second only loosely: the write is made only where it brings the
  // clock closer, that is where the clock lies outside the span. The error is then at most
  // half the span.
  const Result<DateTime> now = m_services.systemClock.utcNow();
  if (!now)
    return texts::withPrompt(makeError(ErrorKind::Failed, "no clock to compare"),
                             std::string(texts::ServiceTooSlow));
  const auto apart = std::chrono::abs(instantOf(utc) - instantOf(*now));
  if (apart > width / 2)
    return {};
  return texts::withPrompt(makeError(ErrorKind::Failed, "already within the span"),
                           texts::alreadyAgrees(width / 2));
}

Status FormTime::Image3_Click() {
  const FetchingGuard fetching(m_fetching);
  const Result<Fetched> fetched = fetchForCalibration();
  if (!fetched)
    return m_services.messageBox.show(texts::promptOf(fetched.error()), std::nullopt);
  if (!m_clock.running()) {
    // A clock that got no usable time at start-up comes alive from the fetch.
    if (seedFrom(*fetched)) {
      m_retryAt.reset();
      XIAOSHI_TRY(showDisplayLine());
    }
  } else if (fetched->hasTime) {
    XIAOSHI_TRY(correctClockFrom(*fetched));
  }
  // A span wider than the goal (the first seconds after start-up, a service that stepped):
  // the edge is found before anything is written.
  XIAOSHI_TRY(refindEdge());
  XIAOSHI_TRY(aimClockTimer(m_services.elapsed.now()));
  XIAOSHI_TRY(showAccuracy(m_services.elapsed.now()));

  Result<WriteInstant> instant = instantToWrite(*fetched);
  if (!instant)
    return m_services.messageBox.show(texts::promptOf(instant.error()), std::nullopt);
  // A large correction is the user's to make: a dead battery, or a service gone wrong.
  const Result<DateTime> now = m_services.systemClock.utcNow();
  if (!now)
    return calibrationFailed();
  const auto apart = instantOf(instant->utc) - instantOf(*now);
  if (std::chrono::abs(apart) > LargestSilentCorrection) {
    const std::string prompt = texts::largeCorrection(
        shownInstant(utcToBeijing(*now).value_or(*now)), shownInstant(instant->beijing),
        std::chrono::round<std::chrono::minutes>(apart).count());
    const bool go = XIAOSHI_TRY(m_services.messageBox.ask(
        prompt, texts::LargeCorrectionTitle, texts::LargeCorrectionYes, texts::LargeCorrectionNo));
    if (!go)
      return {};
    // The box was up a while: the instant as of now.
    instant = instantToWrite(*fetched);
    if (!instant)
      return m_services.messageBox.show(texts::promptOf(instant.error()), std::nullopt);
  }

  // The box tells the time written, though the clock ticks on while the system answers.
  if (auto written = m_services.systemClock.setUtcDateTime(instant->utc); !written)
    return m_services.messageBox.show(texts::clockRefusal(written.error().kind), std::nullopt);
  return m_services.messageBox.show(
      texts::confirmation(trimmed(writtenDate(instant->beijing, fetched->dateText), WhiteSpace),
                          instant->time),
      texts::ConfirmationTitle);
}

} // namespace xiaoshi
