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

// Drives the display clock through a faked platform and checks its hour, minute and second texts,
// the caption they are shown in, the date, and whether the clock counts as running. Tables hold
// the single tick, the failed start and the catch-up, with plain tests for call order and errors.
// A test starts the clock with a served date and time, moves time on by a delay and ticks, then
// compares the outcome. Where the recorded platform calls matter, the log is cleared after the
// start, so that only the ticks' own calls remain.
struct TickCase {
  const char* name;
  const char* date;
  const char* time;
  ClockFields after; // hour, minute, second
  const char* line;
  // The date after the tick, where it moved on past midnight.
  const char* dateAfter = nullptr;
};

// A second or minute carries only at its exact limit: second 60 goes on to 61, while minute 60
// rolls the hour even though the second did not carry. A field that is rewritten gets two digits
// and an untouched one keeps its text, so 9:5:7 becomes 9:5:08. A null line leaves the caption
// unchecked.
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

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failing row would be printed as raw bytes.
void PrintTo(const TickCase& c, std::ostream* out) {
  *out << c.name;
}

// The fixture is already a GoogleTest fixture, so only the parameter interface is mixed in;
// TestWithParam would bring in a second Test base.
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
  // Relies on two colons in each row: "9:5:7" has them at 1 and 3, which gives "9", "5" and "7".
  const auto first = time.find(':');
  const auto second = time.find(':', first + 1);
  ClockFields texts{time.substr(0, first), time.substr(first + 1, second - first - 1),
                    time.substr(second + 1)};
  ASSERT_TRUE(stepClockFields(texts).ok());
  EXPECT_EQ(texts, c.after);
}

// Both parameterised tests above run for each row. Row names become part of the test names, so
// they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Clock, TickTable, ::testing::ValuesIn(TickCases),
                         [](const auto& test) { return std::string(test.param.name); });

using DisplayClock = ClockFixture;

// The fields live in the core: a tick, carries and all, tells the window only its new line.
TEST_F(DisplayClock, ATickShowsTheCountedFieldsInOneCaption) {
  start("2026-12-18", "12:34:59");
  platform.log.clear();
  ASSERT_TRUE(tickAfter(1s).ok());
  const std::vector<std::string> expected = {
      "setCaption DisplayLine 北京时间：2026-12-18 12:35:00",
  };
  EXPECT_EQ(platform.log.calls(), expected);
}

TEST_F(DisplayClock, StartUpAsksDateTimeDateTimeAndEnablesTheTimerLast) {
  // The blank after the date is deliberate: it reappears as the double blank in the first line,
  // but must be gone from the date kept afterwards.
  serve("2026-12-18 ", "12:34:56");
  ASSERT_TRUE(form.Form_Load().ok());
  const std::vector<std::string> expected = {
      "http.open Get " + dateUrl(), "http.open Get " + timeUrl(), "http.open Get " + dateUrl(),
      "http.open Get " + timeUrl()};
  EXPECT_EQ(platform.log.callsOf("http.open"), expected);
  // Calling back() on an empty log would be undefined, so the test stops here first.
  ASSERT_FALSE(platform.log.calls().empty());
  EXPECT_EQ(platform.log.calls().back(), "setTimerEnabled ClockTimer on");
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
  // Without this stop, a missing caption would make the counts below run over the whole log and
  // blame the requests instead.
  ASSERT_NE(caption, calls.end());
  EXPECT_EQ(std::count(calls.begin(), caption, "http.open Get " + dateUrl()), 1);
  EXPECT_EQ(std::count(calls.begin(), caption, "http.open Get " + timeUrl()), 1);
}

struct StartFailureCase {
  const char* name;
  std::optional<const char*> time; // empty: the request fails
};

// No value means a failed request, whereas "" is an answer that arrived empty. The other rows
// break the shape of three numeric parts; range is not the test, since 12:34:61 and even 12:-5:58
// start the clock elsewhere in these tests.
const StartFailureCase StartFailures[] = {
    {"ServiceDown", std::nullopt}, {"EmptyAnswer", ""},          {"TwoParts", "12:34"},
    {"NotNumbers", "ab:cd:ef"},    {"FourParts", "12:34:56:78"}, {"EmptyPart", "12::56"},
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
  EXPECT_EQ(line(), "北京时间：网络时间获取失败");
  // Nothing of a bad answer may reach the fields: "12:34" must not leave a 12 behind.
  EXPECT_EQ(clock(), "时:分:秒");
  EXPECT_FALSE(form.clockRunning());
  // The timer stays on although the clock is not running, so ticks still arrive and must succeed
  // without touching the platform.
  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::ClockTimer));
  platform.log.clear();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(tickAfter(1s).ok()) << "no error each second";
  EXPECT_TRUE(platform.log.calls().empty());
  EXPECT_EQ(line(), "北京时间：网络时间获取失败");
}

INSTANTIATE_TEST_SUITE_P(Clock, StartFailureTable, ::testing::ValuesIn(StartFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// Ticks at the given delays after the one before; the clock after each.
struct CatchUpCase {
  const char* name;
  const char* time;
  // The first delay counts from the start of the clock.
  std::vector<std::chrono::milliseconds> delays;
  // One reading per delay, in the same order.
  std::vector<std::string> clocks;
  // The date after the last tick: it moves on each time the hour passes midnight.
  const char* date = "2026-12-18";
};

// Held in milliseconds so that sums with hours, minutes and seconds fit the delays without a cast.
constexpr std::chrono::milliseconds Day = 24h;

// The readings follow the total time since the start, rounded to the nearest second, not the
// number of ticks: 600 ms shows 1 and 1600 ms shows 2, but 400 ms shows 0 and 1400 ms shows 1.
// Long gaps give what single steps would: second 61 never meets its limit, so an hour takes it to
// 3661, and minute 61 takes the carry from 58 + 3 s and becomes 62.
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
  // Guards the indexing below against a row with lists of unequal length.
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
  // That is 608,523 seconds to make up in one tick.
  ASSERT_TRUE(tickAfter(7 * Day + 1h + 2min + 3s).ok());
  EXPECT_EQ(clock(), "13:02:03");
  // Comparing the whole log proves that no caption was written for a second in between.
  EXPECT_EQ(platform.log.calls(),
            std::vector<std::string>{"setCaption DisplayLine 北京时间：2026-12-25 13:02:03"});
}

TEST_F(DisplayClock, AFieldThatStopsReadingAsANumberStopsTheClockOnce) {
  // A minute of -5 reads as a number until its carry writes "0-4".
  start("2026-12-18", "12:-5:58");
  // Start-up accepts the negative minute because it reads as a number.
  EXPECT_TRUE(form.clockRunning());
  ASSERT_TRUE(tickAfter(1s).ok());
  // Second 59 turns to 00 and the carry makes the minute -4; being below ten it gets a leading
  // zero, and "0-4" no longer reads as a number.
  const Status failed = tickAfter(1s);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, ErrorKind::TypeMismatch);
  EXPECT_EQ(clock(), "12:0-4:00") << "what was written before the failing step stays";
  EXPECT_EQ(line(), "北京时间：时间数据无效");
  EXPECT_FALSE(form.clockRunning());
  // The error is reported once; later ticks succeed and leave the fields as they were.
  EXPECT_TRUE(tickAfter(1s).ok());
  EXPECT_EQ(clock(), "12:0-4:00");
}

TEST_F(DisplayClock, ACatchUpThatFailsHalfWayKeepsWhatWasWritten) {
  start("2026-12-18", "12:-5:58");
  // Five steps are due, but the second one fails. The fields end as they do when ticked singly,
  // and the remaining three steps are not made.
  const Status failed = tickAfter(5s);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(clock(), "12:0-4:00");
  EXPECT_FALSE(form.clockRunning());
}

TEST_F(DisplayClock, AFailingLineWriteEndsTheTickButNotTheClock) {
  start("2026-12-18", "12:00:00");
  // Makes the caption call fail, so the tick returns an error after the fields have already moved
  // on.
  platform.log.failOn("setCaption");
  EXPECT_FALSE(tickAfter(1s).ok());
  EXPECT_TRUE(form.clockRunning()) << "the fields counted on; only the line was not shown";
  platform.log.clearFailures();
  ASSERT_TRUE(tickAfter(1s).ok());
  // Second 02 rather than 01 shows that the tick with the failed caption was still counted.
  EXPECT_EQ(line(), "北京时间：2026-12-18 12:00:02");
}

} // namespace
} // namespace xiaoshi::test
