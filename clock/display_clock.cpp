// The display clock: start-up from the time service, and the one-second tick.
#include <algorithm>
#include <string_view>

#include "clock/regional_text.h"
#include "net/time_service.h"
#include "window/form_time.h"
#include "window/user_texts.h"

namespace xiaoshi {

Status FormTime::Form_Load() {
  Elements& elements = m_services.elements;
  XIAOSHI_TRY(showNote(texts::FetchingNote));
  const std::string both = GetNetTime(NetTimeBoth, m_services.http, m_services.codec);
  XIAOSHI_TRY(elements.setCaption(ElementId::DisplayLine, std::string(texts::LinePrefix) + both));
  NetDate = GetNetTime(NetTimeDate, m_services.http, m_services.codec);
  const std::string timeText = GetNetTime(NetTimeTime, m_services.http, m_services.codec);
  if (!seedClock(timeText))
    XIAOSHI_TRY(showNote(texts::NoTimeNote));
  // Enabled even without a time, so a later calibration that seeds the clock finds it ticking.
  return elements.setTimerEnabled(ElementId::ClockTimer, true);
}

Status FormTime::Timer1_Timer() {
  if (!m_clockRunning)
    return {};
  XIAOSHI_TRY(countElapsedSeconds());
  return showDisplayLine();
}

Result<bool> FormTime::countElapsedSeconds() {
  using namespace std::chrono;
  const nanoseconds elapsed = m_services.elapsed.now() - m_seededAt;
  // Rounded to the nearest second, so a tick a little early or late counts once.
  const std::int64_t due = elapsed <= nanoseconds::zero()
                               ? 0
                               : duration_cast<seconds>(elapsed + milliseconds(500)).count();
  const std::int64_t owed = due - m_secondsCounted;
  if (owed <= 0)
    return false;
  const Status stepped = owed == 1 ? stepClockFields(m_fields) : advanceClockFields(m_fields, owed);
  if (!stepped) {
    // A field that no longer reads as a number would fail every second from
    // now on; stop counting once and say so instead.
    m_clockRunning = false;
    (void)showNote(texts::BadTimeNote);
    return stepped.error();
  }
  m_secondsCounted = due;
  return true;
}

int FormTime::intoShownSecond() const {
  using namespace std::chrono;
  // The served text names a whole second and the true time lies somewhere in
  // it: its middle is the best guess, so the fields stand for that second plus
  // a half, and the elapsed time since tells how far into the shown second we are.
  const nanoseconds counted = seconds(m_secondsCounted);
  const nanoseconds into = m_services.elapsed.now() - m_seededAt - counted + milliseconds(500);
  const auto micro = duration_cast<microseconds>(into).count();
  return static_cast<int>(std::clamp<std::int64_t>(micro, 0, 999999));
}

bool FormTime::seedClock(std::string_view timeText) {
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
  m_seededAt = m_services.elapsed.now();
  m_secondsCounted = 0;
  return true;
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
