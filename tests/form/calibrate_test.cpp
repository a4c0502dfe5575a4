// The calibrate command on the fakes: what is written into the system clock and what the user is
// told.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "clock/beijing_time.h"
#include "clock/calibration_instant.h"
#include "clock_fixture.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* Failure = "网络校时失败，请稍后再尝试！";
using Answer = std::optional<const char*>;

// The fake elapsed clock moves in whole seconds from the seeding here, so the
// written instant lies in the middle of the shown second.
DateTime midSecond(DateTime when) {
  when.microsecond = 500000;
  return when;
}

std::optional<std::string_view> view(Answer answer) {
  return answer ? std::optional<std::string_view>(*answer) : std::nullopt;
}

struct CalibrationCase {
  const char* name;
  const char* startTime; // the start-up date is 2026-12-18
  std::chrono::seconds runFor;
  Answer date; // the click's answers; empty: the request fails
  Answer time;
  std::optional<ErrorKind> refusal;
  std::optional<DateTime> written;
  const char* prompt;
  // A fetch that contradicts the display corrects it: the line shows the
  // fetched time, and NetDate the fetched date.
  const char* lineAfter = nullptr;
  const char* netDateAfter = "2026-12-18";
};

const CalibrationCase Cases[] = {
    {"ServiceDown", "12:34:56", 0s, std::nullopt, std::nullopt, {}, std::nullopt, Failure},
    {"TimeFailsAfterGoodDate",
     "12:34:56",
     0s,
     "2026-12-18",
     std::nullopt,
     {},
     std::nullopt,
     Failure},
    {"TimeAlone", "12:34:56", 0s, "", "12:34:57", {}, std::nullopt, Failure},
    {"ErrorPage",
     "12:34:56",
     0s,
     "<html>404</html>",
     "<html>404</html>",
     {},
     std::nullopt,
     Failure},
    {"DateThatDoesNotExist", "12:34:56", 0s, "2026-02-30", "12:34:57", {}, std::nullopt, Failure},
    // Fields that make no time of day cannot be checked against the fetch: it wins.
    {"SecondOfSixtyOne",
     "12:34:61",
     0s,
     "2026-12-18",
     "12:34:57",
     {},
     DateTime{2026, 12, 18, 12, 34, 57},
     "网络时间：2026-12-18 12:34:57现在已经校准！",
     "北京时间：2026-12-18 12:34:57"},
    {"HourTwentyFourBeforeTheFirstTick",
     "24:00:00",
     0s,
     "2026-12-19",
     "00:00:01",
     {},
     DateTime{2026, 12, 19, 0, 0, 1},
     "网络时间：2026-12-19 00:00:01现在已经校准！",
     "北京时间：2026-12-19 00:00:01",
     "2026-12-19"},
    {"Plain",
     "12:34:56",
     0s,
     "2026-12-18",
     "12:34:56",
     {},
     DateTime{2026, 12, 18, 12, 34, 56},
     "网络时间：2026-12-18 12:34:56现在已经校准！"},
    {"DateInChinese",
     "12:34:56",
     0s,
     "2026年12月18日",
     "12:34:56",
     {},
     DateTime{2026, 12, 18, 12, 34, 56},
     "网络时间：2026-12-18 12:34:56现在已经校准！"},
    {"JustBeforeMidnight",
     "23:59:59",
     0s,
     "2026-12-18",
     "23:59:59",
     {},
     DateTime{2026, 12, 18, 23, 59, 59},
     "网络时间：2026-12-18 23:59:59现在已经校准！"},
    // A display two seconds ahead of the service is corrected before the write.
    {"DisplayAheadAcrossMidnightIsCorrected",
     "23:59:58",
     3s,
     "2026-12-18",
     "23:59:59",
     {},
     DateTime{2026, 12, 18, 23, 59, 59},
     "网络时间：2026-12-18 23:59:59现在已经校准！",
     "北京时间：2026-12-18 23:59:59"},
    // The display passed midnight and moved its date on.
    {"PassedMidnightTakesTheNewDate",
     "23:59:50",
     20s,
     "2026-12-19",
     "00:00:10",
     {},
     DateTime{2026, 12, 19, 0, 0, 10},
     "网络时间：2026-12-19 00:00:10现在已经校准！",
     "北京时间：2026-12-19 00:00:10",
     "2026-12-19"},
    {"DisplayHoursAheadIsCorrected",
     "01:00:00",
     0s,
     "2026-12-18",
     "23:00:00",
     {},
     DateTime{2026, 12, 18, 23, 0, 0},
     "网络时间：2026-12-18 23:00:00现在已经校准！",
     "北京时间：2026-12-18 23:00:00"},
    {"DisplayHoursBehindIsCorrected",
     "12:34:56",
     0s,
     "2026-12-18",
     "20:00:00",
     {},
     DateTime{2026, 12, 18, 20, 0, 0},
     "网络时间：2026-12-18 20:00:00现在已经校准！",
     "北京时间：2026-12-18 20:00:00"},
    {"OneDigitHourKeptInTheBox",
     "9:05:00",
     0s,
     "2026-12-18",
     "09:05:00",
     {},
     DateTime{2026, 12, 18, 9, 5, 0},
     "网络时间：2026-12-18 9:05:00现在已经校准！"},
    {"EmptyTimeAnswerSetsTheDate",
     "12:34:56",
     0s,
     "2026-12-19",
     "",
     {},
     DateTime{2026, 12, 19, 12, 34, 56},
     "网络时间：2026-12-19 12:34:56现在已经校准！"},
    {"Denied", "12:34:56", 0s, "2026-12-18", "12:34:56", ErrorKind::Denied, std::nullopt,
     "没有设置系统时间的权限，系统时间未更改。"},
    {"AutomaticSyncOn", "12:34:56", 0s, "2026-12-18", "12:34:56", ErrorKind::Busy, std::nullopt,
     "系统已开启自动时间同步，系统时间未更改。\n请先关闭自动同步（timedatectl set-ntp false）。"},
    {"NoClockService", "12:34:56", 0s, "2026-12-18", "12:34:56", ErrorKind::Unavailable,
     std::nullopt, "系统时间服务不可用，系统时间未更改。"},
    {"OtherFailure", "12:34:56", 0s, "2026-12-18", "12:34:56", ErrorKind::Failed, std::nullopt,
     "设置系统时间失败，系统时间未更改。"},
};

void PrintTo(const CalibrationCase& c, std::ostream* out) {
  *out << c.name;
}

class CalibrationTable : public ClockFixture,
                         public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationTable, WritesOnceOrSaysWhy) {
  const auto& c = GetParam();
  start("2026-12-18", c.startTime);
  if (c.runFor > 0s) {
    ASSERT_TRUE(tickAfter(c.runFor).ok());
  }
  serve(view(c.date), view(c.time));
  if (c.refusal)
    platform.log.failOn("setUtcDateTime", makeError(*c.refusal, "refused"));
  const std::string lineBefore = line();
  const std::string clockBefore = clock();
  platform.log.clear();

  ASSERT_TRUE(form.Image3_Click().ok());

  // Asked once for the date, then, unless that failed, once for the time.
  std::vector<std::string> requests = {"http.get " + dateUrl()};
  if (c.date)
    requests.push_back("http.get " + timeUrl());
  EXPECT_EQ(platform.log.callsOf("http.get"), requests);
  if (c.written) {
    ASSERT_EQ(platform.systemClock.written.size(), 1u);
    EXPECT_EQ(beijing(platform.systemClock.written[0]), midSecond(*c.written));
  } else {
    EXPECT_TRUE(platform.systemClock.written.empty());
  }
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  const fake::ShownBox& box = platform.messageBox.shown[0];
  EXPECT_EQ(box.prompt, c.prompt);
  if (c.written) {
    EXPECT_EQ(box.title, std::optional<std::string>("澜岫提示"));
  } else {
    EXPECT_EQ(box.title, std::nullopt) << "failures carry the application's title";
  }
  if (c.lineAfter) {
    EXPECT_EQ(line(), c.lineAfter);
  } else {
    // A fetch that agrees changes nothing on the display.
    EXPECT_TRUE(platform.log.callsOf("setCaption").empty());
    EXPECT_EQ(line(), lineBefore);
    EXPECT_EQ(clock(), clockBefore);
  }
  EXPECT_EQ(form.netDate(), c.netDateAfter);
}

INSTANTIATE_TEST_SUITE_P(Calibration, CalibrationTable, ::testing::ValuesIn(Cases),
                         [](const auto& test) { return std::string(test.param.name); });

using Calibration = ClockFixture;

TEST_F(Calibration, TheConfirmationShowsTheFieldsAfterTheWrite) {
  start("2026-12-18", "12:34:56");
  serve("2026-12-18", "12:34:57");
  platform.elapsed.advance(1s);
  platform.log.clear();
  ASSERT_TRUE(form.Image3_Click().ok());
  std::vector<std::string> order;
  for (const auto& call : platform.log.calls()) {
    if (call.starts_with("setUtcDateTime") || call.starts_with("messageBox"))
      order.push_back(call);
  }
  const std::vector<std::string> expected = {
      "setUtcDateTime 2026-12-18 04:34:57",
      "messageBox 网络时间：2026-12-18 12:34:57现在已经校准！"};
  EXPECT_EQ(order, expected);
}

TEST_F(Calibration, TwoInARowFetchTwiceAndWriteTwice) {
  start("2026-12-18", "12:34:56");
  serve("2026-12-18", "12:34:56");
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_TRUE(tickAfter(1s).ok());
  serve("2026-12-18", "12:34:57");
  const std::string line = this->line();
  platform.log.clear();
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_EQ(platform.log.callsOf("http.get").size(), 2u);
  EXPECT_TRUE(platform.log.callsOf("setCaption").empty());
  EXPECT_EQ(this->line(), line);
  ASSERT_EQ(platform.systemClock.written.size(), 2u);
  EXPECT_EQ(beijing(platform.systemClock.written[0]), midSecond({2026, 12, 18, 12, 34, 56}));
  EXPECT_EQ(beijing(platform.systemClock.written[1]), midSecond({2026, 12, 18, 12, 34, 57}));
  // The display counts on from its own fields.
  ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(clock(), "12:34:58");
}

TEST_F(Calibration, AFailedCalibrationLeavesTheClockRunning) {
  start("2026-12-18", "12:34:56");
  serve(std::nullopt, std::nullopt);
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(clock(), "12:34:57");
}

TEST_F(Calibration, AfterAStartUpWithoutTimeTheFetchSeedsTheClock) {
  start("2026-12-18", std::nullopt);
  ASSERT_FALSE(form.clockRunning());
  serve("2026-12-19", "08:00:05");
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_TRUE(form.clockRunning());
  EXPECT_EQ(form.netDate(), "2026-12-19");
  EXPECT_EQ(clock(), "08:00:05");
  EXPECT_EQ(line(), "北京时间：2026-12-19 08:00:05");
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_EQ(beijing(platform.systemClock.written[0]), midSecond({2026, 12, 19, 8, 0, 5}));
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, "网络时间：2026-12-19 08:00:05现在已经校准！");
  ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(clock(), "08:00:06");
}

// The date's answer held the time too, and the time's answer was white space alone:
// nothing follows the blank that joins them.
TEST_F(Calibration, ATimeInsideTheDateAnswerSeedsTheClock) {
  start("2026-12-18", std::nullopt);
  serve("2026-12-19\t08:00:05", "\t\t");
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_TRUE(form.clockRunning());
  EXPECT_EQ(clock(), "08:00:05");
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_EQ(beijing(platform.systemClock.written[0]), midSecond({2026, 12, 19, 8, 0, 5}));
}

TEST_F(Calibration, SeedingHappensEvenWhenTheSystemRefuses) {
  start("2026-12-18", "ab:cd:ef");
  serve("2026-12-19", "08:00:05");
  platform.log.failOn("setUtcDateTime", makeError(ErrorKind::Denied));
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_TRUE(form.clockRunning());
  EXPECT_EQ(clock(), "08:00:05");
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, "没有设置系统时间的权限，系统时间未更改。");
}

TEST_F(Calibration, ADateAloneCannotSeedTheClock) {
  start("2026-12-18", std::nullopt);
  serve("2026-12-19", "");
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_FALSE(form.clockRunning());
  EXPECT_EQ(clock(), "时:分:秒");
  EXPECT_TRUE(platform.systemClock.written.empty());
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, Failure);
}

TEST_F(Calibration, ARunningClockTakesAContradictingFetch) {
  start("2026-12-18", "12:34:56");
  serve("2026/12/19", "08:00:05");
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_EQ(clock(), "08:00:05");
  EXPECT_EQ(form.netDate(), "2026/12/19");
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_EQ(beijing(platform.systemClock.written[0]), midSecond({2026, 12, 19, 8, 0, 5}));
}

// A click that comes before the tick that would count the time passed since the
// last one, as right after waking from a suspend, writes the time that has passed.
struct ClickBeforeTickCase {
  const char* name;
  std::chrono::nanoseconds sinceLastTick;
  const char* fetched; // the click's time answer
  DateTime written;
  const char* line; // the display line after the click
};

const ClickBeforeTickCase ClickBeforeTickCases[] = {
    {"ThirtyMinutesAsleep", 30min, "13:04:56", DateTime{2026, 12, 18, 13, 4, 56, 500000},
     "北京时间：2026-12-18 13:04:56"},
    {"PastMidnightAsleep", 12h, "00:34:56", DateTime{2026, 12, 19, 0, 34, 56, 500000},
     "北京时间：2026-12-19 00:34:56"},
    // The fetch narrows where the second began: 0.4 s on, 12:34:56 began at
    // most 0.6 s before the seeding, so 0.7 s into it by the middle guess.
    {"LessThanHalfASecond", 400ms, "12:34:56", DateTime{2026, 12, 18, 12, 34, 56, 700000},
     "北京时间：2026-12-18 12:34:56"},
    // 1.6 s on, 12:34:58 began at least 0.4 s before: 0.3 s into it.
    {"MoreThanHalfASecond", 1600ms, "12:34:58", DateTime{2026, 12, 18, 12, 34, 58, 300000},
     "北京时间：2026-12-18 12:34:58"},
};

void PrintTo(const ClickBeforeTickCase& c, std::ostream* out) {
  *out << c.name;
}

class ClickBeforeTick : public ClockFixture,
                        public ::testing::WithParamInterface<ClickBeforeTickCase> {};

TEST_P(ClickBeforeTick, WritesTheTimeThatHasPassed) {
  const auto& c = GetParam();
  start("2026-12-18", "12:34:56");
  ASSERT_TRUE(tickAfter(0s).ok());
  platform.elapsed.advance(c.sinceLastTick);
  serve(c.written.day == 19 ? "2026-12-19" : "2026-12-18", c.fetched);

  ASSERT_TRUE(form.Image3_Click().ok());

  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  // Older answers lose weight as the boot clock may drift (100 ppm), which
  // moves the guess by microseconds.
  DateTime written = beijing(platform.systemClock.written[0]);
  EXPECT_NEAR(written.microsecond, c.written.microsecond, 200);
  written.microsecond = c.written.microsecond;
  EXPECT_EQ(written, c.written);
  EXPECT_EQ(line(), c.line);
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt,
            std::string("网络时间：") + (c.line + std::string_view("北京时间：").size()) +
                "现在已经校准！");
  // The next tick counts on from there, once; a date alone leaves the display as it is.
  ASSERT_TRUE(tickAfter(1s).ok());
  serve(c.written.day == 19 ? "2026-12-19" : "2026-12-18", "");
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_EQ(platform.systemClock.written.size(), 2u);
  EXPECT_EQ(beijing(platform.systemClock.written[1]).second, (c.written.second + 1) % 60);
}

INSTANTIATE_TEST_SUITE_P(Calibration, ClickBeforeTick, ::testing::ValuesIn(ClickBeforeTickCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace xiaoshi::test

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using Limits = ClockFixture;

// A service whose own clock lost power, or an instant outside the calendar: nothing is written.
// A time before the earliest believable date is told as that, with the time served and the
// date; the earliest date itself is written.
TEST_F(Limits, NoInstantBeforeTheBuildOrOutsideTheCalendarIsWritten) {
  const DateTime earliest{settings::EarliestYear, settings::EarliestMonth, settings::EarliestDay};
  char dayBefore[16];
  {
    using namespace std::chrono;
    const year_month_day day(
        sys_days(year_month_day{year(earliest.year), month(static_cast<unsigned>(earliest.month)),
                                std::chrono::day(earliest.day)}) -
        days(1));
    std::snprintf(dayBefore, sizeof dayBefore, "%04d-%02u-%02u", int(day.year()),
                  unsigned(day.month()), unsigned(day.day()));
  }
  const std::string tooEarly = "网络时间早于本程序可信的最早日期，系统时间未更改。\n网络时间：";
  const std::string floor = std::string("\n最早日期：") + settings::EarliestDate;
  struct Case {
    const char* startDate;
    const char* startTime;
    std::chrono::seconds runFor;
    const char* date;
    const char* time;
    std::string prompt; // empty: the instant is written
    std::chrono::milliseconds timeTakes = 0ms;
  };
  const Case cases[] = {
      {"1970-01-01", "00:00:05", 0s, "1970-01-01", "00:00:05",
       tooEarly + "1970-01-01 00:00:05" + floor},
      {"1999-12-31", "12:00:00", 0s, "1999-12-31", "12:00:00",
       tooEarly + "1999-12-31 12:00:00" + floor},
      {"2000-01-01", "08:00:00", 0s, "2000-01-01", "08:00:00",
       tooEarly + "2000-01-01 08:00:00" + floor},
      // A service that steps back behind a display that ran on the true date.
      {"2026-12-18", "08:00:00", 0s, "2019-12-31", "23:59:59",
       tooEarly + "2019-12-31 23:59:59" + floor},
      {"2026-12-18", "08:00:00", 0s, dayBefore, "23:59:59",
       tooEarly + dayBefore + " 23:59:59" + floor},
      {settings::EarliestDate, "00:00:00", 0s, settings::EarliestDate, "00:00:00", ""},
      // A slow answer agrees with a display already past the last midnight there is: the
      // nearest day would be in year 10000.
      {"9999-12-31", "23:59:59", 0s, "9999-12-31", "23:59:59", Failure, 1500ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    platform.systemClock.written.clear();
    platform.messageBox.shown.clear();
    start(c.startDate, c.startTime);
    if (c.runFor > 0s) {
      ASSERT_TRUE(tickAfter(c.runFor).ok());
    }
    serve(c.date, c.time);
    platform.http.whileSending = [this, &c](std::string_view url) {
      if (url.ends_with("/time/time.asp"))
        platform.elapsed.advance(c.timeTakes);
    };
    ASSERT_TRUE(form.Image3_Click().ok());
    platform.http.whileSending = nullptr;
    if (!c.prompt.empty()) {
      EXPECT_TRUE(platform.systemClock.written.empty());
      ASSERT_EQ(platform.messageBox.shown.size(), 1u);
      EXPECT_EQ(platform.messageBox.shown[0].prompt, c.prompt);
      continue;
    }
    // The earliest day itself is fine.
    ASSERT_EQ(platform.systemClock.written.size(), 1u);
    const DateTime written = beijing(platform.systemClock.written[0]);
    EXPECT_EQ((DateTime{written.year, written.month, written.day}),
              (DateTime{earliest.year, earliest.month, earliest.day}));
  }
}

TEST(CalibrationInstant, TheNearestDayStaysInsideTheCalendar) {
  EXPECT_FALSE(calibrationInstant({1, 1, 1, 0, 0, 0}, true, {23, 59, 59}, 0));
  EXPECT_FALSE(calibrationInstant({9999, 12, 31, 23, 59, 59}, true, {0, 0, 0}, 0));
  EXPECT_EQ(calibrationInstant({1, 1, 1, 0, 0, 1}, true, {0, 0, 0}, 0),
            (DateTime{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(calibrationInstant({9999, 12, 31, 23, 59, 58}, true, {23, 59, 59}, 7),
            (DateTime{9999, 12, 31, 23, 59, 59, 7}));
}

// The boot clock drifts against the service; the fetch of a calibration corrects the display
// before the write, so what is written is the service's time, not the drifted one.
TEST_F(Limits, ADriftedDisplayIsCorrectedBeforeTheWrite) {
  struct Case {
    const char* name;
    std::chrono::seconds serviceGained; // over the day, against the boot clock
    const char* lineAfter;
  };
  for (const Case& c : {Case{"+50 ppm", 4s, "北京时间：2026-12-19 12:00:04"},
                        Case{"-50 ppm", -4s, "北京时间：2026-12-19 11:59:56"}}) {
    SCOPED_TRACE(c.name);
    platform.systemClock.written.clear();
    platform.messageBox.shown.clear();
    start("2026-12-18", "12:00:00");
    ASSERT_TRUE(tickAfter(24h).ok());
    EXPECT_EQ(line(), "北京时间：2026-12-19 12:00:00");
    const auto served = std::chrono::hh_mm_ss(12h + c.serviceGained);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(served.hours().count()),
                  int(served.minutes().count()), int(served.seconds().count()));
    serve("2026-12-19", time);
    ASSERT_TRUE(form.Image3_Click().ok());
    EXPECT_EQ(line(), c.lineAfter);
    ASSERT_EQ(platform.systemClock.written.size(), 1u);
    const DateTime& written = beijing(platform.systemClock.written[0]);
    EXPECT_EQ(written.hour * 3600 + written.minute * 60 + written.second,
              12 * 3600 + c.serviceGained.count());
    ASSERT_EQ(platform.messageBox.shown.size(), 1u);
    EXPECT_EQ(platform.messageBox.shown[0].prompt,
              "网络时间：" + std::string(c.lineAfter).substr(std::string("北京时间：").size()) +
                  "现在已经校准！");
  }
}

} // namespace
} // namespace xiaoshi::test

namespace xiaoshi::test {
namespace {

// The service's Beijing time and the UTC instant the clock is given.
TEST(BeijingTime, IsUtcPlusEightAllYear) {
  struct Case {
    DateTime beijing;
    std::optional<DateTime> utc;
  };
  const Case cases[] = {
      {{2026, 12, 18, 12, 34, 56, 250000}, DateTime{2026, 12, 18, 4, 34, 56, 250000}},
      // Summer and winter alike: no daylight saving.
      {{2026, 7, 1, 8, 0, 0}, DateTime{2026, 7, 1, 0, 0, 0}},
      {{2027, 1, 1, 3, 0, 0}, DateTime{2026, 12, 31, 19, 0, 0}},
      {{2028, 3, 1, 7, 59, 59}, DateTime{2028, 2, 29, 23, 59, 59}},
      {{1, 1, 1, 7, 59, 59}, std::nullopt},
      {{2026, 2, 30, 12, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.beijing));
    EXPECT_EQ(beijingToUtc(c.beijing), c.utc);
    if (c.utc) {
      EXPECT_EQ(utcToBeijing(*c.utc), c.beijing);
    }
  }
  EXPECT_EQ(utcToBeijing({9999, 12, 31, 16, 0, 0}), std::nullopt);
}

} // namespace
} // namespace xiaoshi::test

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;

// A correction of more than 15 hours either way is asked about first; 取消 writes nothing.
struct FarCase {
  const char* name;
  DateTime computer; // the computer's clock, UTC, at the click
  const char* date;  // served, Beijing time
  const char* time;
  bool asked;
};

const FarCase FarCases[] = {
    {"Near", {2026, 12, 18, 4, 0, 0}, "2026-12-18", "12:00:00", false},
    {"FourteenHoursFiftyNineAhead", {2026, 12, 17, 13, 1, 0}, "2026-12-18", "12:00:00", false},
    {"FifteenHoursOneAhead", {2026, 12, 17, 12, 59, 0}, "2026-12-18", "12:00:00", true},
    {"FourteenHoursFiftyNineBehind", {2026, 12, 18, 18, 59, 0}, "2026-12-18", "12:00:00", false},
    {"FifteenHoursOneBehind", {2026, 12, 18, 19, 1, 0}, "2026-12-18", "12:00:00", true},
    {"BatteryDied", {2000, 1, 1, 0, 0, 0}, "2026-12-18", "12:00:00", true},
    {"ServiceIn2099", {2026, 12, 18, 4, 0, 0}, "2099-06-01", "12:00:00", true},
    {"ServiceAtTheLastSecond", {2026, 12, 18, 4, 0, 0}, "9999-12-31", "23:59:59", true},
};

void PrintTo(const FarCase& c, std::ostream* out) {
  *out << c.name;
}

class FarCorrection : public ClockFixture, public ::testing::WithParamInterface<FarCase> {};

TEST_P(FarCorrection, AskedFirstAndCancelWritesNothing) {
  const FarCase& c = GetParam();
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "校准" : "取消");
    platform.systemClock.written.clear();
    platform.messageBox.shown.clear();
    platform.messageBox.asked.clear();
    start(c.date, c.time);
    platform.systemClock.set(c.computer);
    platform.messageBox.answer = yes;
    ASSERT_TRUE(form.Image3_Click().ok());
    EXPECT_EQ(platform.messageBox.asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const auto& question = platform.messageBox.asked[0];
      EXPECT_EQ(question.title, "校时确认");
      EXPECT_EQ(question.yes, "校准");
      EXPECT_EQ(question.no, "取消");
      const std::string network = "网络时间：" + std::string(c.date) + " " + c.time;
      EXPECT_NE(question.prompt.find(network), std::string::npos) << question.prompt;
      EXPECT_NE(question.prompt.find("本机时间："), std::string::npos) << question.prompt;
    }
    if (c.asked && !yes) {
      EXPECT_TRUE(platform.systemClock.written.empty());
      EXPECT_TRUE(platform.messageBox.shown.empty()) << "取消 ends the calibration";
      continue;
    }
    ASSERT_EQ(platform.systemClock.written.size(), 1u);
    const DateTime written = beijing(platform.systemClock.written[0]);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", written.year, written.month,
                  written.day, written.hour, written.minute, written.second);
    EXPECT_EQ(shown, std::string(c.date) + " " + c.time);
    ASSERT_EQ(platform.messageBox.shown.size(), 1u);
    EXPECT_EQ(platform.messageBox.shown[0].title, std::optional<std::string>("澜岫提示"));
    if (!c.asked)
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Calibration, FarCorrection, ::testing::ValuesIn(FarCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Calibration, TheQuestionShowsBothTimesAndTheirDifference) {
  start("2026-12-18", "12:00:00");
  platform.systemClock.set({2026, 12, 17, 1, 55, 0});
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_EQ(platform.messageBox.asked.size(), 1u);
  EXPECT_EQ(platform.messageBox.asked[0].prompt, "本机时间与网络时间相差超过15小时。\n"
                                                 "本机时间：2026-12-17 09:55:00\n"
                                                 "网络时间：2026-12-18 12:00:00\n"
                                                 "本机时钟慢了1天2小时5分钟（均为北京时间）。\n"
                                                 "是否按网络时间校准本机时钟？");
  platform.messageBox.asked.clear();
  start("2026-12-18", "12:00:00");
  platform.systemClock.set({2026, 12, 20, 4, 0, 0});
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_EQ(platform.messageBox.asked.size(), 1u);
  EXPECT_NE(platform.messageBox.asked[0].prompt.find("本机时钟快了2天0小时0分钟"),
            std::string::npos)
      << platform.messageBox.asked[0].prompt;
}

// Answers with line breaks keep them in the display's texts; the box shows the instant written
// on one line.
TEST_F(Calibration, TheConfirmationIsOneLineWhateverTheAnswersHold) {
  for (const char* end : {"\r\n", "\n", "\t\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    platform.messageBox.shown.clear();
    const std::string date = std::string("2026-12-18") + end;
    const std::string time = std::string("12:34:56") + end;
    start(date, time);
    serve(date, time);
    ASSERT_TRUE(form.Image3_Click().ok());
    ASSERT_EQ(platform.messageBox.shown.size(), 1u);
    EXPECT_EQ(platform.messageBox.shown[0].prompt, "网络时间：2026-12-18 12:34:56现在已经校准！");
  }
}

// The time the user takes over the question is not lost: the instant is taken after it.
TEST_F(Calibration, TheInstantIsTakenAfterTheQuestion) {
  start("2099-06-01", "12:00:00");
  platform.messageBox.whileAsked = [this] {
    platform.elapsed.advance(30s);
    ASSERT_TRUE(form.Timer1_Timer().ok());
  };
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_EQ(beijing(platform.systemClock.written[0]), (DateTime{2099, 6, 1, 12, 0, 30, 500000}));
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, "网络时间：2099-06-01 12:00:30现在已经校准！");
}

} // namespace
} // namespace xiaoshi::test
