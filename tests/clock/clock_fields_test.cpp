// Catching up many seconds at once gives exactly what stepping one by one gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock_fields.h"

namespace xiaoshi {
namespace {

struct Start {
  const char* name;
  ClockFields texts; // hour, minute, second
};

// Plain times and the odd states a service can hand over: one-digit and
// padded fields, values past their carry, fractions, negatives that fail at
// their carry, and numbers too large to change.
const Start Starts[] = {
    {"Noon", {"12", "34", "56"}},
    {"BeforeMidnight", {"23", "59", "59"}},
    {"Midnight", {"0", "0", "0"}},
    {"OneDigitFields", {"9", "5", "7"}},
    {"BlanksAndSigns", {" 9", "+5 ", "7"}},
    {"LineBreaksAndTabs", {"\r\n9", "5\t", "7\r\n"}},
    {"AllAtTheirCarry", {"24", "60", "60"}},
    {"SecondPastSixty", {"12", "34", "61"}},
    {"MinutePastSixty", {"12", "61", "58"}},
    {"HourPastTwentyFour", {"25", "59", "59"}},
    {"FractionalSecond", {"23", "59", "58.5"}},
    {"FractionalMinute", {"5", "59.5", "59"}},
    {"FractionalHour", {"7.25", "59", "59"}},
    {"InexactFractions", {"0.1", "0.1", "0.1"}},
    {"FractionsThatRoundOnTheWay", {"0.3333333333333333", "0.01", "0.3333333333333333"}},
    {"NegativeFractionalMinuteFailsAtItsCarry", {"12", "-1.5", "58"}},
    {"LargeButStillCounting", {"2e15", "3e15", "4e15"}},
    {"InexactFractionalSecondNearSixty", {"12", "34", "58.9"}},
    {"MinusOneEverywhere", {"-1", "-1", "-1"}},
    {"NegativeHourFailsAtItsCarry", {"-3", "59", "58"}},
    {"NegativeMinuteFailsAtItsCarry", {"12", "-5", "30"}},
    {"NegativeFractionalSecond", {"12", "30", "-0.5"}},
    {"NegativeSecondFailsAtOnce", {"12", "30", "-2"}},
    {"HugeHour", {"1e20", "59", "59"}},
    {"HugeMinute", {"12", "1e17", "59"}},
    {"HugeSecond", {"12", "34", "1e300"}},
    // Past 2^53 only even numbers exist: counting on by one stalls, though a
    // bigger jump to an even sum would be exact.
    {"SecondStallsPastTwoToThe53", {"12", "34", "9007199254740990"}},
    {"MinuteStallsPastTwoToThe53", {"9", "11111111696345894", "09"}},
    {"MinuteNotANumber", {"12", "x", "59"}},
};

const std::int64_t Checkpoints[] = {1,    2,    58,   59,    60,    61,   3599,
                                    3600, 3601, 7261, 86399, 86400, 90061};

void PrintTo(const Start& start, std::ostream* out) {
  *out << start.name;
}

class CatchUpEqualsStepping : public ::testing::TestWithParam<Start> {};

TEST_P(CatchUpEqualsStepping, AtEveryCheckpoint) {
  ClockFields stepped = GetParam().texts;
  std::optional<ErrorKind> steppedError;
  std::int64_t done = 0;
  for (const std::int64_t target : Checkpoints) {
    while (done < target && !steppedError) {
      if (auto status = stepClockFields(stepped); !status)
        steppedError = status.error().kind;
      ++done;
    }
    ClockFields jumped = GetParam().texts;
    const Status status = advanceClockFields(jumped, target);
    EXPECT_EQ(jumped, stepped) << "after " << target << " seconds: " << jumped.hour << ":"
                               << jumped.minute << ":" << jumped.second << " instead of "
                               << stepped.hour << ":" << stepped.minute << ":" << stepped.second;
    EXPECT_EQ(status.ok(), !steppedError) << "after " << target << " seconds";
    if (!status && steppedError) {
      EXPECT_EQ(status.error().kind, *steppedError);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, CatchUpEqualsStepping, ::testing::ValuesIn(Starts),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CatchUp, NothingOwedChangesNothing) {
  for (const std::int64_t seconds : {std::int64_t{0}, std::int64_t{-5}}) {
    ClockFields texts{"12", "34", "56"};
    ASSERT_TRUE(advanceClockFields(texts, seconds).ok());
    EXPECT_EQ(texts, (ClockFields{"12", "34", "56"}));
  }
}

TEST(CatchUp, AWeekOnAPlainClock) {
  ClockFields texts{"12", "00", "00"};
  ASSERT_TRUE(advanceClockFields(texts, 7 * 86400 + 3723).ok());
  EXPECT_EQ(texts, (ClockFields{"13", "02", "03"}));
}

} // namespace
} // namespace xiaoshi
