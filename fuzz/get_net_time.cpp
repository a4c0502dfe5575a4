// GetNetTime, the time request that does not wait, start-up and calibration on
// arbitrary date and time bodies, decoded with the real GBK codec. Nothing
// crashes, the date is asked before the time, blanks never survive at the ends,
// the request that does not wait reads as mode 1 does, and the system clock is
// only ever written with a real instant taken from a fetch that reads as a date.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/fake/fake_platform.h"
#include "backends/linux/iconv_codec.h"
#include "clock/regional_text.h"
#include "form/form_time.h"
#include "fuzz/fuzz_input.h"
#include "net/time_service.h"
#include "xiaoshi/settings.h"

using namespace xiaoshi;

namespace {

bool onCalendar(const DateTime& when) {
  const std::chrono::year_month_day date{std::chrono::year(when.year),
                                         std::chrono::month(static_cast<unsigned>(when.month)),
                                         std::chrono::day(static_cast<unsigned>(when.day))};
  return when.year >= 1 && date.ok() && when.hour >= 0 && when.hour < 24 && when.minute >= 0 &&
         when.minute < 60 && when.second >= 0 && when.second < 60;
}

fake::FakeAnswer bytesOf(const std::string& body) {
  return fake::FakeAnswer{std::vector<std::uint8_t>(body.begin(), body.end())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitInput(data, size, 2);
  const std::string base = settings::TimeServiceBase;
  fake::FakePlatform platform;
  platform.http.answer(base + "/time/date.asp", bytesOf(parts[0]));
  platform.http.answer(base + "/time/time.asp", bytesOf(parts[1]));
  IconvCodec codec;

  // A body that is not GBK past its byte-order mark fails the whole call, never a part of it.
  const auto decoded = [&codec](std::string_view body) {
    if (body.starts_with("\xEF\xBB\xBF"))
      body.remove_prefix(3);
    return codec.ansiToText(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  };
  const auto date = decoded(parts[0]);
  const auto time = decoded(parts[1]);

  for (const int mode : {NetTimeBoth, NetTimeDate, NetTimeTime}) {
    platform.log.clear();
    const std::string text = GetNetTime(mode, platform.http, codec);
    fuzz::check(platform.http.liveSessions == 0, "no session outlives a call");
    fuzz::check(text.empty() || (text.front() != ' ' && text.back() != ' '),
                "no blank is left at either end");
    std::vector<std::string> expected;
    if (mode & NetTimeDate)
      expected.push_back("http.get " + base + "/time/date.asp");
    if ((mode & NetTimeTime) && (!(mode & NetTimeDate) || date))
      expected.push_back("http.get " + base + "/time/time.asp");
    fuzz::check(platform.log.callsOf("http.get") == expected,
                "the date is asked first, and the time only after a date that decodes");
  }
  const std::string both = GetNetTime(NetTimeBoth, platform.http, codec);
  if (!date || !time)
    fuzz::check(both.empty(), "a body that does not decode fails the call");

  // The time request that does not wait reads its answer exactly as mode 1 does.
  const std::string timeOnly = GetNetTime(NetTimeTime, platform.http, codec);
  std::optional<Result<TimedText>> started;
  auto request = startTimeRequest(
      platform.http, codec, [&started](Result<TimedText> answer) { started = std::move(answer); });
  fuzz::check(request.ok(), "the fake makes every request");
  (void)platform.http.deliver();
  fuzz::check(started.has_value(), "its answer comes");
  if (started) {
    fuzz::check(started->ok() || timeOnly.empty(), "it fails only where mode 1 gives nothing");
    fuzz::check(!started->ok() || (*started)->text == timeOnly, "it gives mode 1's text");
  }

  // Start-up, a few ticks and two calibrations with the real codec.
  Services services{platform.elements, platform.window, platform.messageBox, platform.systemClock,
                    platform.http,     codec,           platform.elapsed,    platform.tray,
                    platform.pointer,  platform.process};
  FormTime form(services);
  (void)form.Form_Load();
  for (int tick = 0; tick < 3; ++tick) {
    platform.elapsed.advance(std::chrono::seconds(1));
    (void)form.Timer1_Timer();
  }
  (void)form.Image3_Click();
  platform.elapsed.advance(std::chrono::hours(25));
  (void)form.Timer1_Timer();
  (void)form.Image3_Click();
  fuzz::check(platform.http.liveSessions == 0, "no session outlives a click");

  if (!platform.systemClock.written.empty())
    fuzz::check(textToDate(both).ok(), "the clock is written only from a fetch that is a date");
  for (const DateTime& when : platform.systemClock.written)
    fuzz::check(onCalendar(when), "the clock is written only with a real instant");
  fuzz::check(platform.messageBox.shown.size() == 2, "every click ends in exactly one box");
  return 0;
}
