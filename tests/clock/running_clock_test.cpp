// The running clock on its own: what it counts at each reading of the elapsed clock, where it
// places the service's answers, and how far into the shown second it is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "clock/running_clock.h"
#include "tests/lib/date_time_print.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

constexpr nanoseconds Day = std::chrono::days(1);

const ClockFields Unseeded{"00", "00", "00"};
const DateTime Served{2026, 12, 18};

// An answer asked for at 0 and in at once: the anchor second began within
// [-1 s, 0], taken as -0.5 s, so second n is current from n - 0.5 s.
constexpr RequestTimes AtOnce{0ns, 0ns};

DateTime at(const DateTime& day, int hour, int minute, int second) {
  DateTime when = day;
  when.hour = hour;
  when.minute = minute;
  when.second = second;
  return when;
}

// One reading of the elapsed clock and what counting at it gives.
struct Reading {
  nanoseconds now;
  // None when the count fails.
  std::optional<RunningClock::Counted> counted;
  ClockFields fields;
  std::int64_t secondsCounted;
  bool running = true;
};

struct CountCase {
  const char* name;
  const char* seed;
  RequestTimes answer;
  std::vector<Reading> readings;
};

void PrintTo(const CountCase& c, std::ostream* out) {
  *out << c.name;
}

const CountCase CountCases[] = {
    {"NothingBeforeTheNextSecondBegins",
     "12:00:00",
     AtOnce,
     {{0ns, {{0, 0}}, {"12", "00", "00"}, 0}, {499ms, {{0, 0}}, {"12", "00", "00"}, 0}}},
    {"EachSecondAsItBegins",
     "12:00:00",
     AtOnce,
     {{500ms, {{1, 0}}, {"12", "00", "01"}, 1},
      {1499ms, {{0, 0}}, {"12", "00", "01"}, 1},
      {1500ms, {{1, 0}}, {"12", "00", "02"}, 2}}},
    {"MissedSecondsAtOnce", "12:00:00", AtOnce, {{10500ms, {{11, 0}}, {"12", "00", "11"}, 11}}},
    {"SuspendOfAnHour", "12:00:00", AtOnce, {{1h + 500ms, {{3601, 0}}, {"13", "00", "01"}, 3601}}},
    // A reading before the anchor second, or before the last count, counts nothing back.
    {"ReadingBeforeTheAnchor", "12:00:00", AtOnce, {{-5s, {{0, 0}}, {"12", "00", "00"}, 0}}},
    {"ReadingBeforeTheLastCount",
     "12:00:00",
     AtOnce,
     {{2500ms, {{3, 0}}, {"12", "00", "03"}, 3}, {1s, {{0, 0}}, {"12", "00", "03"}, 3}}},
    // A slow answer puts the anchor second's start in the middle of a wider span.
    {"SlowAnswer",
     "12:00:00",
     {0s, 3s},
     {{1999ms, {{0, 0}}, {"12", "00", "00"}, 0}, {2s, {{1, 0}}, {"12", "00", "01"}, 1}}},
    {"MidnightPassed",
     "23:59:58",
     AtOnce,
     {{1500ms, {{2, 1}}, {"00", "00", "00"}, 2}, {2500ms, {{1, 0}}, {"00", "00", "01"}, 3}}},
    {"MidnightsOfASuspendAtOnce",
     "23:59:59",
     AtOnce,
     {{2 * Day + 500ms, {{172801, 3}}, {"00", "00", "00"}, 172801}}},
    // Fields that make no time of day count on but pass no midnight.
    {"NoTimeOfDayNoMidnight",
     "23:59:61",
     AtOnce,
     {{2 * Day - 500ms, {{172800, 0}}, {"23", "59", "172861"}, 172800}}},
    // A field that stops reading as a number stops the clock once; what was
    // written before the failing step stays, and nothing counts after.
    {"FailingFieldStopsTheClock",
     "12:-5:58",
     AtOnce,
     {{1500ms, std::nullopt, {"12", "0-4", "00"}, 0, false},
      {5s, {{0, 0}}, {"12", "0-4", "00"}, 0, false}}},
};

class CountTable : public testing::TestWithParam<CountCase> {};

TEST_P(CountTable, FieldsFollowTheElapsedClock) {
  const CountCase& c = GetParam();
  RunningClock clock(Unseeded);
  ASSERT_TRUE(clock.seed(c.seed, c.answer, Served));
  for (std::size_t i = 0; i < c.readings.size(); ++i) {
    const Reading& r = c.readings[i];
    SCOPED_TRACE(i);
    const auto counted = clock.count(r.now);
    ASSERT_EQ(counted.ok(), r.counted.has_value());
    if (r.counted) {
      EXPECT_EQ(counted->seconds, r.counted->seconds);
      EXPECT_EQ(counted->midnights, r.counted->midnights);
    }
    EXPECT_EQ(clock.fields(), r.fields);
    EXPECT_EQ(clock.secondsCounted(), r.secondsCounted);
    EXPECT_EQ(clock.running(), r.running);
  }
}

INSTANTIATE_TEST_SUITE_P(RunningClock, CountTable, testing::ValuesIn(CountCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct IntoSecondCase {
  const char* name;
  // Where the fields were counted to first; none leaves them at the seed.
  std::optional<nanoseconds> countedAt;
  nanoseconds now;
  RunningClock::Position position;
  int microsecond;
};

void PrintTo(const IntoSecondCase& c, std::ostream* out) {
  *out << c.name;
}

const IntoSecondCase IntoSecondCases[] = {
    {"AtTheSecondsStart", 500ms, 500ms, {1, 0ns}, 0},
    {"AQuarterIn", 500ms, 750ms, {1, 250ms}, 250000},
    {"JustBeforeTheNext", 500ms, 1499999999ns, {1, 999999999ns}, 999999},
    {"BeforeTheFirstCount", std::nullopt, 250ms, {0, 750ms}, 750000},
    // Fields behind the estimate show a second that is over: its very end.
    {"FieldsBehind", std::nullopt, 750ms, {1, 250ms}, 999999},
    // Fields ahead of it show a second not yet begun: its very start.
    {"FieldsAhead", 2500ms, 1s, {1, 500ms}, 0},
};

class IntoSecondTable : public testing::TestWithParam<IntoSecondCase> {};

TEST_P(IntoSecondTable, WhereNowFallsAndHowFarIntoTheShownSecond) {
  const IntoSecondCase& c = GetParam();
  RunningClock clock(Unseeded);
  ASSERT_TRUE(clock.seed("12:00:00", AtOnce, Served));
  if (c.countedAt) {
    ASSERT_TRUE(clock.count(*c.countedAt).ok());
  }
  const RunningClock::Position position = clock.at(c.now);
  EXPECT_EQ(position.second, c.position.second);
  EXPECT_EQ(position.intoSecond, c.position.intoSecond);
  EXPECT_EQ(clock.intoShownSecond(c.now), c.microsecond);
}

INSTANTIATE_TEST_SUITE_P(RunningClock, IntoSecondTable, testing::ValuesIn(IntoSecondCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct PlaceCase {
  const char* name;
  const char* seed;
  std::optional<DateTime> day;
  DateTime served;
  nanoseconds now;
  std::optional<std::int64_t> seconds;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.name;
}

const DateTime NextDay{2026, 12, 19};
const DateTime DayBefore{2026, 12, 17};

const PlaceCase PlaceCases[] = {
    {"SameDay", "12:00:00", Served, at(Served, 12, 0, 5), 0s, 5},
    {"SecondBefore", "12:00:00", Served, at(DayBefore, 23, 59, 59), 0s, -43201},
    {"NextDay", "12:00:00", Served, at(NextDay, 0, 0, 1), 0s, 43201},
    // With the date unread, the day is the one nearest the clock's own count.
    {"NoDayEarlierToday", "12:00:00", std::nullopt, at(NextDay, 11, 0, 0), 0s, -3600},
    {"NoDayLaterToday", "12:00:00", std::nullopt, at(DayBefore, 23, 0, 0), 0s, 39600},
    {"NoDayHalfPastMidnightIsBehind", "12:00:00", std::nullopt, at(Served, 0, 30, 0), 0s, -41400},
    {"NoDayPastMidnightByTheCount", "12:00:00", std::nullopt, at(Served, 0, 0, 10), 12h, 43210},
    {"NoDayADayOn", "12:00:00", std::nullopt, at(Served, 12, 0, 3), Day, 86403},
    // Fields that make no time of day place nothing.
    {"NoTimeOfDay", "12:00:61", Served, at(Served, 12, 0, 5), 0s, std::nullopt},
};

class PlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTable, ServedInstantInSecondsFromTheAnchor) {
  const PlaceCase& c = GetParam();
  RunningClock clock(Unseeded);
  ASSERT_TRUE(clock.seed(c.seed, AtOnce, c.day));
  EXPECT_EQ(clock.secondsFromAnchor(c.served, c.now), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(RunningClock, PlaceTable, testing::ValuesIn(PlaceCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RunningClockAnchor, AnotherDayMovesTheAnchorAndNotTheCount) {
  RunningClock clock(Unseeded);
  ASSERT_TRUE(clock.seed("12:00:00", AtOnce, Served));
  ASSERT_TRUE(clock.count(2500ms).ok());
  const auto before = clock.anchor().day;
  clock.placeAnchor(NextDay);
  ASSERT_TRUE(before && clock.anchor().day);
  EXPECT_EQ(*clock.anchor().day, *before + 1);
  EXPECT_EQ(clock.anchor().secondOfDay, 43200);
  EXPECT_EQ(clock.secondsFromAnchor(at(NextDay, 12, 0, 3), 0s), 3);
  EXPECT_EQ(clock.secondsCounted(), 3);
  clock.placeAnchor(std::nullopt);
  EXPECT_FALSE(clock.anchor().day);
}

struct AnswerCase {
  const char* name;
  const char* seed;
  // Where the fields were counted to before the answer came.
  nanoseconds countedAt;
  DateTime served;
  RequestTimes answer;
  bool fits;
  bool narrowed;
  // Where the anchor second began by the estimate afterwards.
  nanoseconds earliest;
  nanoseconds latest;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

const AnswerCase AnswerCases[] = {
    // Second 1 current at 0.9 s: second 0 began by -0.1 s.
    {"AgreeingNarrows",
     "12:00:00",
     0s,
     at(Served, 12, 0, 1),
     {900ms, 900ms},
     true,
     true,
     -1s - 90us, // widened by the 100 ppm the boot clock may have drifted in 0.9 s
     -100ms},
    // It agrees, though the fields have counted a second the narrowed estimate has not
    // reached: they wait for it, and a write counts them anew.
    {"AgreeingWithFieldsAhead",
     "12:00:00",
     1500ms,
     at(Served, 12, 0, 1),
     {1500ms, 1500ms},
     true,
     true,
     -500ms,
     150us},
    // Five seconds ahead of the clock: the answer is the new anchor.
    {"ContradictingReanchors",
     "12:00:00",
     0s,
     at(Served, 12, 0, 5),
     {1s, 1s},
     false,
     false,
     0s,
     1s},
    {"AnotherDayReanchors", "12:00:00", 0s, at(NextDay, 12, 0, 0), {1s, 1s}, false, false, 0s, 1s},
    // A clock with no time of day cannot place the answer, and keeps its estimate.
    {"UnplacedLeavesTheEstimate",
     "12:00:61",
     0s,
     at(Served, 12, 0, 1),
     {900ms, 900ms},
     false,
     false,
     -1s,
     0s},
};

class AnswerTable : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTable, AFreshAnswerNarrowsOrCallsForASeed) {
  const AnswerCase& c = GetParam();
  RunningClock clock(Unseeded);
  ASSERT_TRUE(clock.seed(c.seed, AtOnce, Served));
  ASSERT_TRUE(clock.count(c.countedAt).ok());
  const nanoseconds now = c.answer.answered;
  EXPECT_EQ(clock.fits(c.served, c.answer, now), c.fits);
  EXPECT_EQ(clock.estimate().earliest(), -1s) << "fits changes nothing";
  EXPECT_EQ(clock.narrow(c.served, c.answer, now), c.narrowed);
  EXPECT_EQ(clock.estimate().earliest(), c.earliest);
  EXPECT_EQ(clock.estimate().latest(), c.latest);
}

INSTANTIATE_TEST_SUITE_P(RunningClock, AnswerTable, testing::ValuesIn(AnswerCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A narrowing that puts the current second's start later than the tick that counted it leaves
// the fields ahead: a count waits for the estimate, a recount goes back to it from the seed,
// across midnight too.
TEST(RunningClockRecount, FieldsAheadOfTheEstimateAreCountedAnew) {
  struct Case {
    const char* seed;
    DateTime served; // second 1, as the narrowing answer serves it
    ClockFields ahead;
    ClockFields recounted;
    std::int64_t midnights;
  };
  for (const Case& c :
       {Case{"12:00:00", at(Served, 12, 0, 1), {"12", "00", "02"}, {"12", "00", "01"}, 0},
        Case{"23:59:58", at(Served, 23, 59, 59), {"00", "00", "00"}, {"23", "59", "59"}, -1},
        Case{"9:5:7", at(Served, 9, 5, 8), {"9", "5", "09"}, {"9", "5", "08"}, 0}}) {
    SCOPED_TRACE(c.seed);
    RunningClock clock(Unseeded);
    ASSERT_TRUE(clock.seed(c.seed, AtOnce, Served));
    ASSERT_TRUE(clock.count(1500ms).ok());
    ASSERT_EQ(clock.fields(), c.ahead);
    // Second 1 began no earlier than 0.5 s: the estimate is in second 1 until about 1.75 s.
    ASSERT_TRUE(clock.narrow(c.served, {1500ms, 1500ms}, 1500ms));
    const auto held = clock.count(1600ms);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(held->seconds, 0);
    EXPECT_EQ(clock.fields(), c.ahead) << "a count never goes back";
    const auto recounted = clock.recount(1600ms);
    ASSERT_TRUE(recounted.ok());
    EXPECT_EQ(recounted->seconds, -1);
    EXPECT_EQ(recounted->midnights, c.midnights);
    EXPECT_EQ(clock.fields(), c.recounted);
    // Second 1 began within [0.5 s, 1 s + 150 us], the old span widened by 100 ppm of 1.5 s.
    EXPECT_EQ(clock.intoShownSecond(1600ms), 849925);
  }
}

// Texts that give no three numeric fields leave a running clock exactly as it was.
TEST(RunningClockSeed, ARefusedTextLeavesTheClockAlone) {
  for (const char* text : {"", "12:34", "12::56", "12:34:5x", "12:34:56:78", "a:b:c"}) {
    SCOPED_TRACE(text);
    RunningClock clock(Unseeded);
    ASSERT_TRUE(clock.seed("12:00:00", AtOnce, Served));
    ASSERT_TRUE(clock.count(2500ms).ok());
    EXPECT_FALSE(clock.seed(text, {5s, 5s}, NextDay));
    EXPECT_TRUE(clock.running());
    EXPECT_EQ(clock.fields(), (ClockFields{"12", "00", "03"}));
    EXPECT_EQ(clock.secondsCounted(), 3);
    EXPECT_EQ(clock.estimate().earliest(), -1s);
    EXPECT_EQ(clock.estimate().latest(), 0s);
    EXPECT_EQ(clock.secondsFromAnchor(at(Served, 12, 0, 3), 0s), 3);
  }
}

// A new seed starts the count over from its own answer, as the service's fields.
TEST(RunningClockSeed, ASeedStartsTheCountOver) {
  RunningClock clock(Unseeded);
  EXPECT_FALSE(clock.running());
  EXPECT_EQ(clock.fields(), Unseeded);
  ASSERT_TRUE(clock.seed("23:59:59", AtOnce, Served));
  ASSERT_TRUE(clock.count(10500ms).ok());
  ASSERT_TRUE(clock.seed(" 9:5:7", {20s, 20s}, NextDay));
  EXPECT_EQ(clock.fields(), (ClockFields{" 9", "5", "7"}));
  EXPECT_EQ(clock.secondsCounted(), 0);
  EXPECT_EQ(clock.anchor().secondOfDay, 9 * 3600 + 5 * 60 + 7);
  const auto counted = clock.count(20500ms);
  ASSERT_TRUE(counted.ok());
  EXPECT_EQ(counted->seconds, 1);
  EXPECT_EQ(counted->midnights, 0);
  EXPECT_EQ(clock.fields(), (ClockFields{" 9", "5", "08"}));
}

} // namespace
} // namespace xiaoshi::test
