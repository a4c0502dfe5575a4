// The boot clock's rate against the service's, from the fixes of where its seconds began: which
// fixes are kept, and the rate and bound the oldest and the newest give.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

#include "clock/rate_estimate.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using Fix = RateEstimate::Fix;

struct FixCase {
  const char* name;
  std::vector<Fix> fixes;
  std::optional<double> gain; // none: no rate yet
  double bound = 0;
};

void PrintTo(const FixCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr Fix fix(std::int64_t second, nanoseconds earliest, nanoseconds width) {
  return {second, earliest, earliest + width};
}

const FixCase FixCases[] = {
    {"OneFix", {fix(0, 0ms, 2ms)}, std::nullopt},
    // Between 60.001 s and 60.005 s for 60 served seconds: -83 to -17 ppm, no better than a
    // quarter of the 100 ppm bound.
    {"AMinuteApart", {fix(0, 0ms, 2ms), fix(60, 60s + 3ms, 2ms)}, std::nullopt},
    // 300.001 s to 300.005 s: -16.7 to -3.3 ppm.
    {"FiveMinutesApart", {fix(0, 0ms, 2ms), fix(300, 300s + 3ms, 2ms)}, -10e-6, 6.667e-6},
    // The service's seconds run fast: 3600 of them in 3599.962 to 3599.964 s, 10.0 to 10.6 ppm;
    // no rate is taken as surer than a part in a million.
    {"AnHourApartFast", {fix(0, 0ms, 1ms), fix(3600, 3600s - 36ms - 1ms, 1ms)}, 10.278e-6, 1e-6},
    // The first round keeps its narrowest fix, and the newest moves on within its five
    // minutes: second 1 at 0.999 to 1 s and second 400 at 400 to 400.001 s, 399 served seconds
    // in 399 to 399.002 s.
    {"TheFirstRoundKeepsItsNarrowest",
     {fix(0, 0ms, 5ms), fix(1, 1s - 1ms, 1ms), fix(300, 300s + 1ms, 3ms), fix(400, 400s, 1ms)},
     -2.506e-6,
     2.506e-6},
    // A fix wider than 50 ms tells too little to keep.
    {"WideFixesLeftOut", {fix(0, 0ms, 2ms), fix(600, 600s, 60ms)}, std::nullopt},
    // A gain of two parts in a thousand is a fault of the fixes, not a clock.
    {"ImpossibleGain", {fix(0, 0ms, 1ms), fix(3600, 3600s - 7200ms, 1ms)}, std::nullopt},
};

class FixRates : public testing::TestWithParam<FixCase> {};

TEST_P(FixRates, FromTheOldestAndTheNewestFix) {
  const FixCase& c = GetParam();
  RateEstimate rates;
  for (const Fix& f : c.fixes)
    rates.add(f);
  const std::optional<ClockRate> rate = rates.rate();
  ASSERT_EQ(rate.has_value(), c.gain.has_value());
  if (!rate)
    return;
  EXPECT_TRUE(rate->measured);
  EXPECT_NEAR(rate->gain, *c.gain, 0.01e-6);
  EXPECT_NEAR(rate->bound, c.bound, 0.01e-6);
}

INSTANTIATE_TEST_SUITE_P(RateEstimate, FixRates, testing::ValuesIn(FixCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A fix every minute for a day: one kept for each five minutes of the last three hours, and
// the rate never surer than a part in a million, whatever the baseline.
TEST(RateEstimateFixes, ThreeHoursOfThemAtMost) {
  RateEstimate rates;
  for (std::int64_t minute = 0; minute <= 24 * 60; ++minute)
    rates.add(fix(minute * 60, std::chrono::minutes(minute), 100us));
  EXPECT_LE(rates.fixes(), 3u * 12 + 2);
  const auto rate = rates.rate();
  ASSERT_TRUE(rate);
  EXPECT_NEAR(rate->gain, 0, 1e-9);
  EXPECT_EQ(rate->bound, RateEstimate::SmallestBound);
  rates.reset();
  EXPECT_FALSE(rates.rate());
}

} // namespace
} // namespace xiaoshi::test
