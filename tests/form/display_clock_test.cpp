// The display clock: start-up, the tick and its carries, and catching up late or missed ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clock/clock_fields.h"
#include "clock_fixture.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;

struct TickCase {
  const char* name;
  const char* date;
  const char* time;
  ClockFields after; // hour, minute, second
  const char* line;
  // The date after the tick, where it moved on past midnight.
  const char* dateAfter = nullptr;
};

const TickCase TickCases[] = {
    {"Midnight",
     "2026-12-18",
     "23:59:59",
     {"00", "00", "00"},
     "北京时间：2026-12-19 00:00:00",
     "2026-12-19"},
    {"MinuteCarry", "2026-12-18", "12:34:59", {"12", "35", "00"}, "北京时间：2026-12-18 12:35:00"},
    {"MinuteNineToTen", "2026-12-18", "12:09:59", {"12", "10", "00"}, nullptr},
    {"MinuteEightToNine", "2026-12-18", "12:08:59", {"12", "09", "00"}, nullptr},
    {"OneDigitSecondPadded",
     "2026-12-18",
     "9:5:7",
     {"9", "5", "08"},
     "北京时间：2026-12-18 9:5:08"},
    {"OneDigitHourKeptUntilCarry", "2026-12-18", "9:59:59", {"10", "00", "00"}, nullptr},
    {"OneDigitHourPaddedOnCarry", "2026-12-18", "8:59:59", {"09", "00", "00"}, nullptr},
    {"LeadingZerosReadAsValue", "2026-12-18", "08:08:08", {"08", "08", "09"}, nullptr},
    {"SecondSixtyNeverCarried", "2026-12-18", "12:34:60", {"12", "34", "61"}, nullptr},
    {"SecondPastSixtyCountsOn", "2026-12-18", "12:34:61", {"12", "34", "62"}, nullptr},
    {"HourTwentyFourWraps", "2026-12-18", "24:10:10", {"00", "10", "11"}, nullptr},
    {"MinuteSixtyCarriedWithoutSecondCarry", "2026-12-18", "12:60:10", {"13", "00", "11"}, nullptr},
    {"MinuteSixtyCarriesIntoMidnight", "2026-12-18", "23:60:05", {"00", "00", "06"}, nullptr},
    {"EmptyDate", "", "12:00:00", {"12", "00", "01"}, "北京时间： 12:00:01"},
};

void PrintTo(const TickCase& c, std::ostream* out) {
  *out << c.name;
}

class TickTable : public ClockFixture, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickTable, OneTickThroughTheFields) {
  const TickCase& c = GetParam();
  start(c.date, c.time);
  ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(form.clockFields().hour, c.after.hour);
  EXPECT_EQ(form.clockFields().minute, c.after.minute);
  EXPECT_EQ(form.clockFields().second, c.after.second);
  if (c.line) {
    EXPECT_EQ(line(), c.line);
  }
  // Only a time of day passing midnight moves the date on; 24:10:10 is none.
  EXPECT_EQ(form.netDate(), c.dateAfter ? c.dateAfter : c.date);
}

// The same table on local copies, as a catch-up steps them.
TEST_P(TickTable, OneStepOnCopies) {
  const TickCase& c = GetParam();
  const std::string time = c.time;
  const auto first = time.find(':');
  const auto second = time.find(':', first + 1);
  ClockFields texts{time.substr(0, first), time.substr(first + 1, second - first - 1),
                    time.substr(second + 1)};
  ASSERT_TRUE(stepClockFields(texts).ok());
  EXPECT_EQ(texts, c.after);
}

INSTANTIATE_TEST_SUITE_P(Clock, TickTable, ::testing::ValuesIn(TickCases),
                         [](const auto& test) { return std::string(test.param.name); });

using DisplayClock = ClockFixture;

// The fields live in the core: a tick, carries and all, tells the window only its new line
// in one caption, when it next ticks (the next second's start by the estimate, half a second
// on from the middle of start-up's span) and, as the span widens, the line's tip.
TEST_F(DisplayClock, ATickShowsTheCountedFieldsInOneCaption) {
  start("2026-12-18", "12:34:59");
  platform.log.clear();
  ASSERT_TRUE(tickAfter(1s).ok());
  const std::vector<std::string> expected = {
      "aimTimer ClockTimer 500ms",
      "setCaption DisplayLine 北京时间：2026-12-18 12:35:00",
      "setDescription DisplayLine 与网络时间相差不超过 510 毫秒（12:34:59 对时）",
  };
  EXPECT_EQ(platform.log.calls(), expected);
}

TEST_F(DisplayClock, StartUpAsksDateTimeDateTimeAndEnablesTheTimerLast) {
  serve("2026-12-18 ", "12:34:56");
  ASSERT_TRUE(form.Form_Load().ok());
  const std::vector<std::string> expected = {"http.get " + dateUrl(), "http.get " + timeUrl(),
                                             "http.get " + dateUrl(), "http.get " + timeUrl()};
  EXPECT_EQ(platform.log.callsOf("http.get"), expected);
  // The timer is switched on, and aimed at the next second, last.
  const auto& calls = platform.log.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "setTimerEnabled ClockTimer on");
  EXPECT_EQ(calls.back(), "aimTimer ClockTimer 500ms");
  // The first line shows the both-at-once answer unchanged, blanks inside included.
  EXPECT_EQ(line(), "北京时间：2026-12-18  12:34:56");
  EXPECT_EQ(form.netDate(), "2026-12-18");
  EXPECT_EQ(clock(), "12:34:56");
  EXPECT_TRUE(form.clockRunning());
}

TEST_F(DisplayClock, TheFirstLineComesBeforeTheSecondPairOfRequests) {
  start("2026-12-18", "12:34:56");
  const auto& calls = platform.log.calls();
  const auto caption =
      std::find(calls.begin(), calls.end(), "setCaption DisplayLine 北京时间：2026-12-18 12:34:56");
  ASSERT_NE(caption, calls.end());
  EXPECT_EQ(std::count(calls.begin(), caption, "http.get " + dateUrl()), 1);
  EXPECT_EQ(std::count(calls.begin(), caption, "http.get " + timeUrl()), 1);
}

struct StartFailureCase {
  const char* name;
  std::optional<const char*> time; // empty: the request fails
};

const StartFailureCase StartFailures[] = {
    {"ServiceDown", std::nullopt}, {"EmptyAnswer", ""},     {"NotNumbers", "ab:cd:ef"},
    {"FourParts", "12:34:56:78"},  {"EmptyPart", "12::56"},
};

void PrintTo(const StartFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class StartFailureTable : public ClockFixture,
                          public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(StartFailureTable, NoteInTheLineAndTheTickLeavesTheFieldsAlone) {
  const auto& c = GetParam();
  std::optional<std::string_view> time;
  if (c.time)
    time = *c.time;
  start("2026-12-18", time);
  EXPECT_EQ(line(), "北京时间：\n网络时间获取失败");
  EXPECT_EQ(clock(), "时:分:秒");
  EXPECT_FALSE(form.clockRunning());
  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::ClockTimer));
  platform.log.clear();
  // Ticks before the first retry, which comes 2.5 s at the earliest.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(tickAfter(1s).ok()) << "no error each second";
  EXPECT_TRUE(platform.log.calls().empty());
  EXPECT_EQ(line(), "北京时间：\n网络时间获取失败");
}

INSTANTIATE_TEST_SUITE_P(Clock, StartFailureTable, ::testing::ValuesIn(StartFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// Ticks at the given delays after the one before; the clock after each.
struct CatchUpCase {
  const char* name;
  const char* time;
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::string> clocks;
  // The date after the last tick: it moves on each time the hour passes midnight.
  const char* date = "2026-12-18";
};

constexpr std::chrono::milliseconds Day = 24h;

const CatchUpCase CatchUpCases[] = {
    {"OnTime", "12:00:00", {1000ms, 1000ms, 1000ms}, {"12:00:01", "12:00:02", "12:00:03"}},
    {"LateTickCountsOnce", "12:00:00", {1000ms, 1450ms}, {"12:00:01", "12:00:02"}},
    {"EarlyTickCountsOnce", "12:00:00", {600ms, 1000ms}, {"12:00:01", "12:00:02"}},
    {"JitterCountsEachTickOnce",
     "12:00:00",
     {1000ms, 550ms, 1450ms, 1000ms},
     {"12:00:01", "12:00:02", "12:00:03", "12:00:04"}},
    {"TooEarlyTickNeverRunsAhead", "12:00:00", {400ms, 1000ms}, {"12:00:00", "12:00:01"}},
    {"SecondTickAtTheSameInstant", "12:00:00", {1000ms, 0ms}, {"12:00:01", "12:00:01"}},
    {"VeryLateTickMakesUp", "12:00:00", {1000ms, 2600ms}, {"12:00:01", "12:00:04"}},
    {"MissedTicks", "12:00:00", {1000ms, 10000ms}, {"12:00:01", "12:00:11"}},
    {"ThreeDaySuspend",
     "12:00:00",
     {1000ms, 3 * Day + 5h + 7min + 30s},
     {"12:00:01", "17:07:31"},
     "2026-12-21"},
    {"SuspendAcrossMidnight", "23:59:59", {10h, 1000ms}, {"09:59:59", "10:00:00"}, "2026-12-19"},
    {"WeekWithOneDigitFields", "9:5:7", {7 * Day + 1h}, {"10:05:07"}, "2026-12-25"},
    {"SecondPastSixtyAfterAnHour", "12:34:61", {1h}, {"12:34:3661"}},
    {"MinutePastSixtyAbsorbsCarries", "12:61:58", {3s}, {"12:62:01"}},
};

void PrintTo(const CatchUpCase& c, std::ostream* out) {
  *out << c.name;
}

class CatchUpTable : public ClockFixture, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(CatchUpTable, FieldsFollowElapsedTime) {
  const auto& c = GetParam();
  start("2026-12-18", c.time);
  ASSERT_EQ(c.delays.size(), c.clocks.size());
  for (std::size_t i = 0; i < c.delays.size(); ++i) {
    ASSERT_TRUE(tickAfter(c.delays[i]).ok()) << "tick " << i;
    EXPECT_EQ(clock(), c.clocks[i]) << "after tick " << i;
  }
  EXPECT_EQ(line(), "北京时间：" + std::string(c.date) + " " + c.clocks.back());
}

INSTANTIATE_TEST_SUITE_P(Clock, CatchUpTable, ::testing::ValuesIn(CatchUpCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DisplayClock, CatchUpShowsTheLineOnce) {
  start("2026-12-18", "12:00:00");
  platform.log.clear();
  ASSERT_TRUE(tickAfter(7 * Day + 1h + 2min + 3s).ok());
  EXPECT_EQ(clock(), "13:02:03");
  // A week at the 100 ppm the boot clock may drift has widened the span to two minutes.
  EXPECT_EQ(platform.log.calls(),
            (std::vector<std::string>{
                "aimTimer ClockTimer 500ms", "setCaption DisplayLine 北京时间：2026-12-25 13:02:03",
                "setDescription DisplayLine 与网络时间相差不超过 62 秒（12:00:00 对时）"}));
}

TEST_F(DisplayClock, AFieldThatStopsReadingAsANumberStopsTheClockOnce) {
  // A minute of -5 reads as a number until its carry writes "0-4".
  start("2026-12-18", "12:-5:58");
  EXPECT_TRUE(form.clockRunning());
  ASSERT_TRUE(tickAfter(1s).ok());
  const Status failed = tickAfter(1s);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, ErrorKind::TypeMismatch);
  EXPECT_EQ(clock(), "12:0-4:00") << "what was written before the failing step stays";
  EXPECT_EQ(line(), "北京时间：\n时间数据无效");
  EXPECT_FALSE(form.clockRunning());
  EXPECT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(clock(), "12:0-4:00");
}

TEST_F(DisplayClock, ACatchUpThatFailsHalfWayKeepsWhatWasWritten) {
  start("2026-12-18", "12:-5:58");
  const Status failed = tickAfter(5s);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(clock(), "12:0-4:00");
  EXPECT_FALSE(form.clockRunning());
}

TEST_F(DisplayClock, AFailingLineWriteEndsTheTickButNotTheClock) {
  start("2026-12-18", "12:00:00");
  platform.log.failOn("setCaption");
  EXPECT_FALSE(tickAfter(1s).ok());
  EXPECT_TRUE(form.clockRunning()) << "the fields counted on; only the line was not shown";
  platform.log.clearFailures();
  ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(line(), "北京时间：2026-12-18 12:00:02");
}

} // namespace
} // namespace xiaoshi::test

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using Retries = ClockFixture;

// The elapsed seconds since start-up at which a form tries again, ticking each second
// from `first` to `last`.
std::vector<int> triesOf(fake::FakePlatform& platform, FormTime& form, int first, int last) {
  std::vector<int> tries;
  for (int second = first; second <= last; ++second) {
    platform.log.clear();
    platform.elapsed.advance(1s);
    EXPECT_TRUE(form.Timer1_Timer().ok());
    if (!platform.log.callsOf("http.get").empty())
      tries.push_back(second);
  }
  return tries;
}

// The delays double from 5 s up to 5 min; each wait is drawn between half the delay and
// all of it. A try lands on the first tick at or after its moment.
void expectWaitsWithinTheDelays(const std::vector<int>& tries, int from = 0,
                                std::chrono::seconds delay = 5s) {
  int previous = from;
  for (const int at : tries) {
    const auto wait = std::chrono::seconds(at - previous);
    EXPECT_GE(wait, std::chrono::ceil<std::chrono::seconds>(delay / 2.0)) << "try at " << at;
    EXPECT_LE(wait, delay) << "try at " << at;
    previous = at;
    delay = std::min<std::chrono::seconds>(delay * 2, 5min);
  }
}

// Start-up before the network is up: tries again after 2.5 to 5 s, then after waits drawn
// from a delay twice as long each time up to 5 minutes, and stops once a fetch seeds the clock.
TEST_F(Retries, StartUpTriesAgainFurtherApartUntilOneFetchSucceeds) {
  start(std::nullopt, std::nullopt);
  ASSERT_FALSE(form.clockRunning());
  EXPECT_EQ(line(), "北京时间：\n网络时间获取失败");
  // What the line reads while a request is out.
  std::vector<std::string> linesDuringFetch;
  platform.http.whileSending = [this, &linesDuringFetch](std::string_view) {
    linesDuringFetch.push_back(line());
  };

  const std::vector<int> tries = triesOf(platform, form, 1, 1300);
  // At least 5 + 10 + ... + 300 + 300 halved fit, at most 1300 s of whole delays.
  ASSERT_GE(tries.size(), 8u);
  expectWaitsWithinTheDelays(tries);
  ASSERT_FALSE(linesDuringFetch.empty());
  EXPECT_EQ(linesDuringFetch.front(), "北京时间：\n正在获取网络时间…");
  EXPECT_EQ(line(), "北京时间：\n网络时间获取失败");

  // The service comes up: the next try seeds the clock as a calibration does.
  serve("2026-12-18", "08:00:00");
  int seededAt = 0;
  for (int second = 1301; second <= 1700 && !form.clockRunning(); ++second) {
    ASSERT_TRUE(tickAfter(1s).ok());
    seededAt = second;
  }
  ASSERT_TRUE(form.clockRunning());
  expectWaitsWithinTheDelays({seededAt}, tries.back(), 5min);
  EXPECT_EQ(line(), "北京时间：2026-12-18 08:00:00");
  EXPECT_TRUE(platform.systemClock.written.empty()) << "a retry never sets the clock";
  platform.log.clear();
  for (int i = 0; i < 600; ++i)
    ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_TRUE(platform.log.callsOf("http.get").empty()) << "no retry while the clock runs";
  EXPECT_EQ(clock(), "08:10:00");
}

// Copies of the program that lost the service at the same moment come back to it apart.
TEST_F(Retries, TwoCopiesTryAgainAtDifferentMoments) {
  start(std::nullopt, std::nullopt);
  fake::FakePlatform other;
  FormTime otherForm{other.services()};
  ASSERT_TRUE(otherForm.Form_Load().ok());
  const std::vector<int> mine = triesOf(platform, form, 1, 700);
  const std::vector<int> theirs = triesOf(other, otherForm, 1, 700);
  expectWaitsWithinTheDelays(mine);
  expectWaitsWithinTheDelays(theirs);
  EXPECT_NE(mine, theirs);
}

// A 12-hour time answer, or hours and minutes alone, seeds the clock at start-up, on the
// 24-hour clock, as a calibration reads it; nothing is tried again.
TEST_F(Retries, ATwelveHourTimeSeedsTheClockAtOnce) {
  struct Case {
    const char* served;
    const char* fields;
  };
  for (const Case& c : {Case{"03:45:48 PM", "15:45:48"}, Case{"下午 1:02:03", "13:02:03"},
                        Case{"上午 12:00:05", "00:00:05"}, Case{"11:59:59 AM\r\n", "11:59:59"},
                        Case{"12:34", "12:34:00"}}) {
    SCOPED_TRACE(c.served);
    start("2026-12-18", c.served);
    ASSERT_TRUE(form.clockRunning());
    EXPECT_EQ(clock(), c.fields);
    platform.log.clear();
    for (int i = 0; i < 10; ++i)
      ASSERT_TRUE(tickAfter(1s).ok());
    EXPECT_TRUE(platform.log.callsOf("http.get").empty()) << "tried again";
    EXPECT_EQ(line().substr(0, std::string_view("北京时间：2026-12-18 ").size()),
              "北京时间：2026-12-18 ");
  }
}

TEST_F(Retries, AStartUpWithATimeNeverRetries) {
  start("2026-12-18", "08:00:00");
  platform.log.clear();
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_TRUE(platform.log.callsOf("http.get").empty());
}

TEST_F(Retries, ACalibrationThatSeedsTheClockEndsTheRetries) {
  start(std::nullopt, std::nullopt);
  serve("2026-12-18", "08:00:00");
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_TRUE(form.clockRunning());
  platform.log.clear();
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_TRUE(platform.log.callsOf("http.get").empty());
}

// A calibration clicked while a retry is out goes ahead; the retry then leaves the clock alone.
TEST_F(Retries, ACalibrationDuringARetryWins) {
  start(std::nullopt, std::nullopt);
  platform.http.whileSending = [this](std::string_view) {
    platform.http.whileSending = nullptr;
    serve("2026-12-18", "08:00:00");
    ASSERT_TRUE(form.Image3_Click().ok());
    // The retry's own answers, still out, say something else.
    serve("2026-12-18", "09:00:00");
  };
  ASSERT_TRUE(tickAfter(5s).ok());
  EXPECT_EQ(clock(), "08:00:00");
  EXPECT_EQ(line(), "北京时间：2026-12-18 08:00:00");
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  platform.log.clear();
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_TRUE(platform.log.callsOf("http.get").empty()) << "no retry once the clock runs";
}

// While start-up still waits for an answer, a tick makes no second request.
TEST_F(Retries, NoTryWhileAnotherFetchIsOut) {
  start(std::nullopt, std::nullopt);
  int nested = 0;
  platform.http.whileSending = [this, &nested](std::string_view) {
    platform.http.whileSending = nullptr;
    platform.elapsed.advance(10min);
    ASSERT_TRUE(form.Timer1_Timer().ok());
    nested = static_cast<int>(platform.log.callsOf("http.get").size());
  };
  platform.log.clear();
  ASSERT_TRUE(tickAfter(5s).ok());
  EXPECT_EQ(nested, 1) << "only the try that is out";
}

// The date moves on at midnight in the form it was served in.
struct RolloverCase {
  const char* served;
  const char* next;
};

class Rollover : public ClockFixture, public testing::WithParamInterface<RolloverCase> {};

TEST_P(Rollover, TheDateMovesOnInItsServedForm) {
  start(GetParam().served, "23:59:59");
  ASSERT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(form.netDate(), GetParam().next);
  EXPECT_EQ(clock(), "00:00:00");
}

INSTANTIATE_TEST_SUITE_P(Clock, Rollover,
                         testing::Values(RolloverCase{"2026-12-31", "2027-01-01"},
                                         RolloverCase{"2026/12/18", "2026/12/19"},
                                         RolloverCase{"2026.02.28", "2026.03.01"},
                                         RolloverCase{"2028.02.28", "2028.02.29"},
                                         RolloverCase{"2026年12月31日", "2027年1月1日"},
                                         RolloverCase{"2026年01月31日", "2026年02月01日"},
                                         RolloverCase{"2026-1-31", "2026-2-1"},
                                         RolloverCase{"2026-12-9", "2026-12-10"},
                                         RolloverCase{"26-12-31", "27-01-01"},
                                         // 30 would read back as 1930.
                                         RolloverCase{"29-12-31", "2030-01-01"},
                                         RolloverCase{"2026-12-18\r\n", "2026-12-19\r\n"},
                                         // Unreadable, or past the calendar: left as served.
                                         RolloverCase{"明天", "明天"}, RolloverCase{"", ""},
                                         RolloverCase{"9999-12-31", "9999-12-31"}));

} // namespace
} // namespace xiaoshi::test
