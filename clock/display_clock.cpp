// The display clock: start-up from the time service, and the one-second tick.
#include <algorithm>
#include <string_view>

#include "clock/clock_texts.h"
#include "net/module1.h"
#include "platform/conversions.h"
#include "window/form_time.h"

namespace xiaoshi {

namespace {

constexpr std::string_view LinePrefix = "北京时间：";
// Shown instead of a time when the clock has nothing to count from.
constexpr std::string_view NoTimeNote = "网络时间获取失败";
constexpr std::string_view BadTimeNote = "时间数据无效";

Result<double> fieldValue(const Elements& elements, std::string_view field) {
  auto text = elements.text(field);
  if (!text)
    return text.error();
  return textToNumber(*text);
}

// One field counted on by one: its value plus one, then a leading "0" when
// the new value is below 10.
Status countOn(Elements& elements, std::string_view field) {
  auto value = fieldValue(elements, field);
  if (!value)
    return value.error();
  XIAOSHI_TRY(elements.setText(field, numberToText(*value + 1)));
  value = fieldValue(elements, field);
  if (!value)
    return value.error();
  if (*value < 10) {
    auto text = elements.text(field);
    if (!text)
      return text.error();
    XIAOSHI_TRY(elements.setText(field, "0" + *text));
  }
  return {};
}

// Catches up many seconds on copies of the three texts and writes back only
// what changed, so a week costs a few steps instead of 604800 round trips
// through the elements. The fields end as stepping one by one would leave them.
Status catchUp(Elements& elements, std::int64_t seconds) {
  auto hour = elements.text("Th");
  if (!hour)
    return hour.error();
  auto minute = elements.text("Tm");
  if (!minute)
    return minute.error();
  auto second = elements.text("Ts");
  if (!second)
    return second.error();
  const ClockTexts before{*hour, *minute, *second};
  ClockTexts after = before;
  const Status stepped = advanceClockTexts(after, seconds);
  // What was written before a failing step stays written, as it would field by field.
  if (after.second != before.second)
    XIAOSHI_TRY(elements.setText("Ts", after.second));
  if (after.minute != before.minute)
    XIAOSHI_TRY(elements.setText("Tm", after.minute));
  if (after.hour != before.hour)
    XIAOSHI_TRY(elements.setText("Th", after.hour));
  return stepped;
}

} // namespace

Status FormTime::Form_Load() {
  Elements& elements = m_services.elements;
  const std::string both = GetNetTime(NetTimeBoth, m_services.http, m_services.codec);
  XIAOSHI_TRY(elements.setCaption("Label1", std::string(LinePrefix) + both));
  NetDate = GetNetTime(NetTimeDate, m_services.http, m_services.codec);
  const std::string timeText = GetNetTime(NetTimeTime, m_services.http, m_services.codec);
  auto seeded = seedClock(timeText);
  if (!seeded)
    return seeded.error();
  if (!*seeded)
    XIAOSHI_TRY(elements.setCaption("Label1", std::string(LinePrefix) + std::string(NoTimeNote)));
  // Enabled even without a time, so a later calibration that seeds the clock finds it ticking.
  return elements.setTimerEnabled("Timer1", true);
}

Status FormTime::Timer1_Timer() {
  if (!m_clockRunning)
    return {};
  auto counted = countElapsedSeconds();
  if (!counted)
    return counted.error();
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
  const Status stepped = owed == 1 ? stepOneSecond() : catchUp(m_services.elements, owed);
  if (!stepped) {
    // A field that no longer reads as a number would fail every second from
    // now on; stop counting once and say so instead.
    m_clockRunning = false;
    (void)m_services.elements.setCaption("Label1",
                                         std::string(LinePrefix) + std::string(BadTimeNote));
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

Result<bool> FormTime::seedClock(const std::string& timeText) {
  // At most three parts; the third keeps any further colons.
  std::string parts[3];
  std::size_t count = 0;
  std::size_t start = 0;
  if (!timeText.empty()) {
    while (count < 2) {
      const std::size_t colon = timeText.find(':', start);
      if (colon == std::string::npos)
        break;
      parts[count++] = timeText.substr(start, colon - start);
      start = colon + 1;
    }
    parts[count++] = timeText.substr(start);
  }
  if (count < 3)
    return false;
  for (const std::string& part : parts) {
    if (!textToNumber(part))
      return false;
  }
  Elements& elements = m_services.elements;
  XIAOSHI_TRY(elements.setText("Th", parts[0]));
  XIAOSHI_TRY(elements.setText("Tm", parts[1]));
  XIAOSHI_TRY(elements.setText("Ts", parts[2]));
  m_clockRunning = true;
  m_seededAt = m_services.elapsed.now();
  m_secondsCounted = 0;
  return true;
}

Status FormTime::stepOneSecond() {
  Elements& elements = m_services.elements;
  // Every value is read anew from its field, after every write before it.
  XIAOSHI_TRY(countOn(elements, "Ts"));
  auto second = fieldValue(elements, "Ts");
  if (!second)
    return second.error();
  if (*second == 60) {
    XIAOSHI_TRY(elements.setText("Ts", "00"));
    XIAOSHI_TRY(countOn(elements, "Tm"));
  }
  auto minute = fieldValue(elements, "Tm");
  if (!minute)
    return minute.error();
  if (*minute == 60) {
    XIAOSHI_TRY(elements.setText("Tm", "00"));
    XIAOSHI_TRY(countOn(elements, "Th"));
  }
  auto hour = fieldValue(elements, "Th");
  if (!hour)
    return hour.error();
  if (*hour == 24)
    XIAOSHI_TRY(elements.setText("Th", "00"));
  return {};
}

Status FormTime::showDisplayLine() {
  const Elements& elements = m_services.elements;
  auto hour = elements.text("Th");
  if (!hour)
    return hour.error();
  auto minute = elements.text("Tm");
  if (!minute)
    return minute.error();
  auto second = elements.text("Ts");
  if (!second)
    return second.error();
  return m_services.elements.setCaption("Label1", std::string(LinePrefix) + NetDate + " " + *hour +
                                                      ":" + *minute + ":" + *second);
}

} // namespace xiaoshi
