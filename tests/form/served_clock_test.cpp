// Against a service with a clock of its own: a midnight between the date's answer and the time's
// (what start-up and a calibration do with it), and answers that come late.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "clock/beijing_time.h"
#include "clock_fixture.h"
#include "window/user_texts.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// The service's own clock: the date and the time it answers at each moment of the fake
// elapsed clock, with the date's answer held back.
class MidnightService : public ClockFixture {
protected:
  // The service's time is `at` into 2027-01-14 now; it reads its clock when a request comes
  // and answers the date `dateDelay` later, the time `timeDelay` later.
  void runService(nanoseconds at, nanoseconds dateDelay, nanoseconds timeDelay = {}) {
    origin = platform.elapsed.now() - at;
    platform.http.whileSending = [this, dateDelay, timeDelay](std::string_view url) {
      const bool date = url.ends_with("/time/date.asp");
      const auto seconds =
          std::chrono::floor<std::chrono::seconds>(platform.elapsed.now() - origin);
      const auto day = std::chrono::floor<std::chrono::days>(seconds);
      const std::chrono::hh_mm_ss time(seconds - day);
      char text[32];
      if (date) {
        std::snprintf(text, sizeof text, "2027-01-%02d", 14 + static_cast<int>(day.count()));
        platform.elapsed.advance(dateDelay);
      } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(time.hours().count()),
                      int(time.minutes().count()), int(time.seconds().count()));
        platform.elapsed.advance(timeDelay);
      }
      platform.http.answer(date ? dateUrl() : timeUrl(), fake::FakeAnswer::text(text));
    };
  }
  nanoseconds origin{};
};

TEST_F(MidnightService, ACalibrationAcrossMidnightWritesTheNewDay) {
  runService(23h + 59min + 40s, 0ns);
  ASSERT_TRUE(form.Form_Load().ok());
  ASSERT_EQ(line(), "北京时间：2027-01-14 23:59:40");
  // The click at 23:59:59.3; the date, read then, comes in 1.5 s later.
  ASSERT_TRUE(tickAfter(19s).ok());
  platform.elapsed.advance(300ms);
  runService(23h + 59min + 59s + 300ms, 1500ms);
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  const DateTime written = beijing(platform.systemClock.written[0]);
  EXPECT_EQ((DateTime{written.year, written.month, written.day, written.hour, written.minute}),
            (DateTime{2027, 1, 15, 0, 0}));
  // Within half a second of the service's time at the write, 00:00:00.8.
  const auto at = std::chrono::milliseconds(written.second * 1000 + written.microsecond / 1000);
  EXPECT_NEAR(static_cast<double>(at.count()), 800.0, 500.0);
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, "网络时间：2027-01-15 00:00:00现在已经校准！");
  EXPECT_EQ(form.netDate(), "2027-01-15");
  EXPECT_EQ(line(), "北京时间：2027-01-15 00:00:00");
}

TEST_F(MidnightService, WithoutARunningClockTheCalibrationRefuses) {
  start(std::nullopt, std::nullopt);
  ASSERT_FALSE(form.clockRunning());
  runService(23h + 59min + 59s + 300ms, 1500ms);
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_TRUE(platform.systemClock.written.empty());
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, texts::MidnightUnclear);
  EXPECT_FALSE(form.clockRunning());
}

TEST_F(MidnightService, AStartUpAcrossMidnightWaitsAndTriesAgain) {
  // Start-up asks date and time, the date, then the time: the second date comes in 1.5 s
  // late, past midnight.
  runService(23h + 59min + 59s + 300ms, 0ns);
  platform.http.whileSending = [this, inner = platform.http.whileSending,
                                dates = 0](std::string_view url) mutable {
    if (url.ends_with("/time/date.asp") && ++dates == 2) {
      inner(url);
      platform.elapsed.advance(1500ms);
      return;
    }
    inner(url);
  };
  ASSERT_TRUE(form.Form_Load().ok());
  EXPECT_FALSE(form.clockRunning());
  EXPECT_EQ(line(), "北京时间：\n网络时间获取失败");
  // The retry, clear of midnight, finds the new day.
  runService(24h + 5s, 0ns);
  ASSERT_TRUE(tickAfter(5s).ok());
  ASSERT_TRUE(form.clockRunning());
  EXPECT_EQ(form.netDate(), "2027-01-15");
}

// A slow service places its second only loosely. Within a span of 2 s the write is made as
// ever, within 0.5 s and half the span of the service's time. Past 2 s (answers more than a
// second in coming, with nothing narrower known) it is made only where the computer's clock
// lies outside the span, which then brings it closer, off by half the span at most; a clock
// within the span is left alone, and the user told it already agrees that far. Where the
// computer's clock cannot be read, nothing is written.
TEST_F(MidnightService, ASlowServiceWritesOnlyWhereItBringsTheClockCloser) {
  struct Case {
    const char* name;
    nanoseconds startUp;  // how late each start-up answer is
    nanoseconds click;    // how late the click's answers are
    nanoseconds computer; // how far the computer's clock is from the service's
    bool readable;        // whether the computer's clock can be read
    const char* said;     // how the box begins: written, agreeing, or too slow
  };
  const char* const written = "网络时间：2027-01-14";
  const char* const agrees = "本机时间已与网络时间一致（网络响应太慢，只能确定两者相差不超过 ";
  const Case cases[] = {
      {"Fast", 100ms, 100ms, 300ms, true, written},
      {"SlowClickAfterAFastStart", 0ns, 9900ms, 300ms, true, written},
      {"ThreeSecondsClockTenMinutesSlow", 3s, 3s, -10min, true, written},
      {"ThreeSecondsClockTenMinutesFast", 3s, 3s, 10min, true, written},
      {"ThreeSecondsClockFiveSecondsFast", 3s, 3s, 5s, true, written},
      {"ThreeSecondsClockWithin", 3s, 3s, 300ms, true, agrees},
      {"SlowThroughoutClockWithin", 9900ms, 9900ms, -2s, true, agrees},
      {"ThreeSecondsClockUnread", 3s, 3s, 10min, false, texts::ServiceTooSlow.data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.systemClock.written.clear();
    platform.messageBox.shown.clear();
    platform.systemClock.readFailure.reset();
    runService(12h + 250ms, c.startUp, c.startUp);
    ASSERT_TRUE(form.Form_Load().ok());
    ASSERT_TRUE(tickAfter(1s).ok());
    runService(platform.elapsed.now() - origin, c.click, c.click);
    // The computer's clock, which runs on with the elapsed clock from here.
    const auto serviceAt = [this](nanoseconds elapsed) {
      return instantOf(DateTime{2027, 1, 14}) +
             std::chrono::duration_cast<std::chrono::microseconds>(elapsed - origin);
    };
    const auto computer = serviceAt(platform.elapsed.now()) +
                          std::chrono::duration_cast<std::chrono::microseconds>(c.computer);
    platform.systemClock.set(*beijingToUtc(dateTimeOf(computer)));
    if (!c.readable)
      platform.systemClock.readFailure = makeError(ErrorKind::Failed, "unread");
    ASSERT_TRUE(form.Image3_Click().ok());
    ASSERT_EQ(platform.messageBox.shown.size(), 1u);
    const std::string& prompt = platform.messageBox.shown[0].prompt;
    EXPECT_TRUE(prompt.starts_with(c.said)) << prompt;
    if (c.said != written) {
      EXPECT_TRUE(platform.systemClock.written.empty());
      continue;
    }
    ASSERT_EQ(platform.systemClock.written.size(), 1u);
    const auto at = instantOf(beijing(platform.systemClock.written[0]));
    const double off =
        std::chrono::duration<double>(at - serviceAt(platform.elapsed.now())).count();
    const double bound =
        0.5 + std::chrono::duration<double>(std::max(c.click, c.startUp)).count() / 2;
    EXPECT_LE(std::abs(off), bound) << "written " << off << " s off";
  }
}

} // namespace
} // namespace xiaoshi::test
