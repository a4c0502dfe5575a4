// Thirty simulated days of the display clock with late ticks and suspends: the
// shown time always equals the start time plus the elapsed seconds.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "backends/fake/fake_platform.h"
#include "form/form_time.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {
namespace {

using namespace std::chrono;

// How the ticks come: a steady stream with some jitter, late ticks and suspends.
struct TickProfile {
  const char* name;
  milliseconds jitter;  // each ordinary tick comes up to this early or late
  double lateChance;    // a tick late by 1.5 to 30 s
  double suspendChance; // a suspend of 1 minute to 12 hours before the tick
  double zeroGapChance; // two ticks with no time between them
};

std::ostream& operator<<(std::ostream& out, const TickProfile& profile) {
  return out << profile.name;
}

std::string twoDigits(std::int64_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
  return text;
}

// The time of day the display must show, worked out from seconds alone.
std::string expectedTime(std::int64_t secondOfDay) {
  const std::int64_t s = secondOfDay % 86400;
  return twoDigits(s / 3600) + ":" + twoDigits(s / 60 % 60) + ":" + twoDigits(s % 60);
}

// The date the display must show, the given number of midnights after the start-up date.
std::string expectedDate(std::int64_t days) {
  using namespace std::chrono;
  const year_month_day date(sys_days(2026y / December / 18) + std::chrono::days(days));
  return std::to_string(int(date.year())) + "-" + twoDigits(unsigned(date.month())) + "-" +
         twoDigits(unsigned(date.day()));
}

std::uint64_t chooseSeed() {
  if (const char* fixed = std::getenv("XIAOSHI_LONG_RUN_SEED"))
    return std::strtoull(fixed, nullptr, 10);
  return std::random_device{}();
}

class LongRun : public ::testing::TestWithParam<TickProfile> {};

TEST_P(LongRun, ThirtyDaysNeverDriftFromTheElapsedTime) {
  const TickProfile profile = GetParam();
  const std::uint64_t seed = chooseSeed();
  std::mt19937_64 random(seed);
  // Printed so a failure can be replayed with XIAOSHI_LONG_RUN_SEED.
  std::printf("long run %s: seed %llu\n", profile.name, static_cast<unsigned long long>(seed));
  RecordProperty("seed", std::to_string(seed));

  const std::int64_t start = std::uniform_int_distribution<std::int64_t>(0, 86399)(random);
  fake::FakePlatform platform;
  const std::string base = settings::TimeServiceBase;
  platform.http.answer(base + "/time/date.asp", fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(base + "/time/time.asp", fake::FakeAnswer::text(expectedTime(start)));
  FormTime form(platform.services());
  ASSERT_TRUE(form.Form_Load().ok());
  ASSERT_TRUE(form.clockRunning());

  std::uniform_real_distribution<double> chance(0, 1);
  std::uniform_int_distribution<std::int64_t> jitter(-profile.jitter.count(),
                                                     profile.jitter.count());
  std::uniform_int_distribution<std::int64_t> late(1500, 30000);
  std::uniform_int_distribution<std::int64_t> suspend(60, 12 * 3600);

  const nanoseconds end = platform.elapsed.now() + days(30);
  nanoseconds sinceSeed{0};
  std::int64_t ticks = 0;
  std::int64_t suspends = 0;
  while (platform.elapsed.now() < end) {
    nanoseconds gap = milliseconds(1000 + jitter(random));
    const double roll = chance(random);
    if (roll < profile.suspendChance) {
      gap += seconds(suspend(random));
      ++suspends;
    } else if (roll < profile.suspendChance + profile.lateChance) {
      gap = milliseconds(late(random));
    } else if (roll < profile.suspendChance + profile.lateChance + profile.zeroGapChance) {
      gap = nanoseconds(0);
    }
    platform.elapsed.advance(gap);
    sinceSeed += gap;
    ASSERT_TRUE(form.Timer1_Timer().ok()) << "tick " << ticks << ", seed " << seed;
    ++ticks;

    // To the nearest whole second, counted independently of the clock's code.
    const std::int64_t elapsedSeconds = (sinceSeed.count() + 500'000'000) / 1'000'000'000;
    const std::string want = expectedTime(start + elapsedSeconds);
    const std::string shown =
        form.clockFields().hour + ":" + form.clockFields().minute + ":" + form.clockFields().second;
    // Hours whose first tick has not touched them yet keep the service's text;
    // the start is always two digits here, so every field is.
    if (shown != want) {
      ADD_FAILURE() << "after " << elapsedSeconds << " s (tick " << ticks << ", seed " << seed
                    << ") the clock shows " << shown << ", expected " << want;
      return;
    }
    ASSERT_EQ(platform.elements.caption(ElementId::DisplayLine),
              "北京时间：" + expectedDate((start + elapsedSeconds) / 86400) + " " + want)
        << "seed " << seed;
    // The fakes record every call; keep only the last tick's.
    platform.log.clear();
  }
  std::printf("long run %s: %lld ticks, %lld suspends\n", profile.name,
              static_cast<long long>(ticks), static_cast<long long>(suspends));
}

INSTANTIATE_TEST_SUITE_P(Profiles, LongRun,
                         ::testing::Values(TickProfile{"jitter", milliseconds(450), 0.0, 0.0, 0.0},
                                           TickProfile{"late", milliseconds(200), 0.2, 0.0, 0.05},
                                           TickProfile{"suspends", milliseconds(100), 0.01, 0.0005,
                                                       0.01}),
                         [](const ::testing::TestParamInfo<TickProfile>& param) {
                           return std::string(param.param.name);
                         });

} // namespace
} // namespace xiaoshi
