// The calibrate command: fetch the network time and write it into the system clock.
#include <string_view>

#include "clock/calibration_instant.h"
#include "clock/regional_text.h"
#include "net/time_service.h"
#include "window/form_time.h"
#include "window/user_texts.h"

namespace xiaoshi {

struct FormTime::Fetched {
  std::string text;
  DateTime date;
  bool hasTime = false;
};

std::optional<FormTime::Fetched> FormTime::fetchForCalibration() {
  std::string text = GetNetTime(NetTimeBoth, m_services.http, m_services.codec);
  // Nothing is written unless the fetched text is a calendar date; a time
  // alone or an error page ends here.
  const auto date = textToDate(text);
  if (text.empty() || !date)
    return std::nullopt;
  // The date formats hold no colon, so a colon means the service sent a time too.
  const bool hasTime = text.find(':') != std::string::npos;
  return Fetched{std::move(text), *date, hasTime};
}

Status FormTime::startClockFrom(const Fetched& fetched) {
  const std::size_t blank = fetched.text.find(' ');
  if (m_clockRunning || !fetched.hasTime || blank == std::string::npos)
    return {};
  const std::string_view text = fetched.text;
  if (!seedClock(text.substr(text.find_first_not_of(' ', blank))))
    return {};
  NetDate = fetched.text.substr(0, blank);
  return showDisplayLine();
}

Status FormTime::calibrationFailed() {
  return m_services.messageBox.show(texts::CalibrationFailed, std::nullopt);
}

Status FormTime::Image3_Click() {
  const std::optional<Fetched> fetched = fetchForCalibration();
  if (!fetched)
    return calibrationFailed();
  XIAOSHI_TRY(startClockFrom(*fetched));

  // The fields as of this moment, not as of the last tick: a click just after
  // waking from a suspend comes before the tick that would count the sleep.
  if (m_clockRunning) {
    const auto counted = countElapsedSeconds();
    if (!counted)
      return calibrationFailed();
    if (*counted)
      XIAOSHI_TRY(showDisplayLine());
  }
  // The fields must make a time of day before anything is written.
  const std::optional<TimeOfDay> shown = timeOfDay(m_fields);
  if (!shown)
    return calibrationFailed();

  // One instant, written once, so date and time cannot straddle midnight.
  const DateTime when = calibrationInstant(fetched->date, fetched->hasTime, *shown,
                                           m_clockRunning ? intoShownSecond() : 0);
  if (auto written = m_services.systemClock.setLocalDateTime(when); !written)
    return m_services.messageBox.show(texts::clockRefusal(written.error().kind), std::nullopt);
  return m_services.messageBox.show(texts::confirmation(NetDate, joined(m_fields)),
                                    texts::ConfirmationTitle);
}

} // namespace xiaoshi
