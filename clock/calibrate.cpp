// The calibrate command: fetch the network time and write it into the system clock.
#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>

#include "net/module1.h"
#include "platform/conversions.h"
#include "window/form_time.h"

namespace xiaoshi {

namespace {

constexpr std::string_view FailurePrompt = "网络校时失败，请稍后再尝试！";
constexpr std::string_view ConfirmationTitle = "澜岫提示";

// Why the system clock was left as it was, for the user.
std::string_view refusalPrompt(ErrorKind kind) {
  switch (kind) {
  case ErrorKind::Denied:
    return "没有设置系统时间的权限，系统时间未更改。";
  case ErrorKind::Busy:
    return "系统已开启自动时间同步，系统时间未更改。请先关闭自动同步（timedatectl set-ntp "
           "false）。";
  case ErrorKind::Unavailable:
    return "系统时间服务不可用，系统时间未更改。";
  default:
    return "设置系统时间失败，系统时间未更改。";
  }
}

// The display clock's time of day, when its fields make one.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::optional<int> wholeBelow(const std::string& text, int limit) {
  auto value = textToNumber(text);
  if (!value || *value < 0 || *value >= limit || std::floor(*value) != *value)
    return std::nullopt;
  return static_cast<int>(*value);
}

std::chrono::sys_seconds instantOf(const DateTime& when) {
  using namespace std::chrono;
  const year_month_day date{year(when.year), month(static_cast<unsigned>(when.month)),
                            day(static_cast<unsigned>(when.day))};
  return sys_days(date) + hours(when.hour) + minutes(when.minute) + seconds(when.second);
}

DateTime dateTimeOf(std::chrono::sys_seconds instant) {
  using namespace std::chrono;
  const sys_days day = floor<days>(instant);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(instant - day);
  return DateTime{int(date.year()),
                  static_cast<int>(unsigned(date.month())),
                  static_cast<int>(unsigned(date.day())),
                  static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count())};
}

// The display's time of day on whichever day, the fetched one or a neighbour,
// puts it nearest the fetched instant: a display at 23:59:59 against a fetch
// of 00:00:00 belongs to the day before. Ties keep the fetched day.
DateTime nearestInstant(const DateTime& fetched, const TimeOfDay& shown) {
  using namespace std::chrono;
  const sys_seconds target = instantOf(fetched);
  const sys_days fetchedDay = floor<days>(target);
  const seconds timeOfDay = hours(shown.hour) + minutes(shown.minute) + seconds(shown.second);
  sys_seconds best = fetchedDay + timeOfDay;
  for (const days shift : {days(-1), days(1)}) {
    const sys_seconds candidate = fetchedDay + shift + timeOfDay;
    if (abs(candidate - target) < abs(best - target))
      best = candidate;
  }
  return dateTimeOf(best);
}

} // namespace

Status FormTime::Image3_Click() {
  Elements& elements = m_services.elements;
  MessageBox& box = m_services.messageBox;
  const std::string fetched = GetNetTime(NetTimeBoth, m_services.http, m_services.codec);
  if (fetched.empty())
    return box.show(FailurePrompt, 0, std::nullopt);

  // Nothing is written unless the fetched text is a calendar date; a time
  // alone or an error page ends here.
  const auto converted = textToDate(fetched);
  if (!converted)
    return box.show(FailurePrompt, 0, std::nullopt);
  // The date formats hold no colon, so a colon means the service sent a time too.
  const bool hasTime = fetched.find(':') != std::string::npos;

  // A clock that got no usable time at start-up comes alive from this fetch.
  const std::size_t blank = fetched.find(' ');
  if (!m_clockRunning && hasTime && blank != std::string::npos) {
    const std::size_t timeStart = fetched.find_first_not_of(' ', blank);
    auto seeded = seedClock(fetched.substr(timeStart));
    if (!seeded)
      return seeded.error();
    if (*seeded) {
      NetDate = fetched.substr(0, blank);
      XIAOSHI_TRY(showDisplayLine());
    }
  }

  // The fields as of this moment, not as of the last tick: a click just after
  // waking from a suspend comes before the tick that would count the sleep.
  if (m_clockRunning) {
    auto counted = countElapsedSeconds();
    if (!counted)
      return box.show(FailurePrompt, 0, std::nullopt);
    if (*counted)
      XIAOSHI_TRY(showDisplayLine());
  }

  auto hourText = elements.text("Th");
  if (!hourText)
    return hourText.error();
  auto minuteText = elements.text("Tm");
  if (!minuteText)
    return minuteText.error();
  auto secondText = elements.text("Ts");
  if (!secondText)
    return secondText.error();
  // The fields must make a time of day before anything is written: a second
  // of 61 counts on in the display but is no time to set a clock to.
  const auto hour = wholeBelow(*hourText, 24);
  const auto minute = wholeBelow(*minuteText, 60);
  const auto second = wholeBelow(*secondText, 60);
  if (!hour || !minute || !second)
    return box.show(FailurePrompt, 0, std::nullopt);
  const TimeOfDay shown{*hour, *minute, *second};

  // One instant, written once, so date and time cannot straddle midnight.
  DateTime when = *converted;
  if (hasTime) {
    when = nearestInstant(*converted, shown);
  } else {
    when.hour = shown.hour;
    when.minute = shown.minute;
    when.second = shown.second;
  }
  when.microsecond = m_clockRunning ? intoShownSecond() : 0;
  if (auto written = m_services.systemClock.setLocalDateTime(when); !written)
    return box.show(refusalPrompt(written.error().kind), 0, std::nullopt);

  // The confirmation reads the fields again.
  hourText = elements.text("Th");
  if (!hourText)
    return hourText.error();
  minuteText = elements.text("Tm");
  if (!minuteText)
    return minuteText.error();
  secondText = elements.text("Ts");
  if (!secondText)
    return secondText.error();
  const std::string prompt = "网络时间：" + NetDate + " " + *hourText + ":" + *minuteText + ":" +
                             *secondText + "现在已经校准！";
  return box.show(prompt, 0, ConfirmationTitle);
}

} // namespace xiaoshi
