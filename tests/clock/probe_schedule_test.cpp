// Finding and keeping the service's second's edge: each probe's side and the halving, the floor
// at the exchange's width, the rounds and their poll interval, the caps, the back-off, the rate
// measured against the service, and what a step or a suspend does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "clock/probe_schedule.h"
#include "clock/service_estimate.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using Fit = ServiceEstimate::Fit;

// A time service whose seconds begin `offset` into the boot clock's seconds and run `gain`
// faster than it; a request takes `up` to reach it and its answer `down` to come back.
struct Service {
  nanoseconds offset{};
  double gain = 0;
  nanoseconds up{};
  nanoseconds down{};
  // Whole seconds the service has been up for: its second's number, at an elapsed instant.
  std::int64_t secondAt(nanoseconds t) const {
    return static_cast<std::int64_t>(
        std::floor(static_cast<double>((t - offset).count()) * (1 + gain) / 1e9));
  }
  // Where its second n began.
  nanoseconds startOf(std::int64_t n) const {
    return offset + nanoseconds(std::llround(static_cast<double>(n) * 1e9 / (1 + gain)));
  }
};

// A service and the estimate the program keeps of it, from a start-up answer at `begun`.
struct Probing {
  explicit Probing(const Service& s, nanoseconds begun = 1h) : service(s), now(begun) {
    const nanoseconds answered = begun + s.up + s.down;
    anchorServed = s.secondAt(begun + s.up);
    estimate.anchor(begun, answered);
    now = answered;
    schedule.exchanged({begun, answered});
    schedule.begin(now);
  }

  // The service's answer to a request sent at `sent`, on the anchor's scale.
  ServiceEstimate::Sample ask(nanoseconds sent) const {
    const nanoseconds read = sent + service.up;
    return {service.secondAt(read) - anchorServed, sent, read + service.down};
  }
  // Whether the true start of the second last narrowed lies within the estimate's span.
  bool truthInside() const {
    const nanoseconds truth = service.startOf(estimate.narrowedSecond() + anchorServed);
    return truth >= estimate.narrowedEarliest() && truth <= estimate.narrowedLatest();
  }
  // How far the estimate puts the start of the second current at `t` from the truth.
  nanoseconds error(nanoseconds t) const {
    const std::int64_t second = estimate.secondsSinceAnchor(t);
    return std::chrono::abs(estimate.startOf(second) - service.startOf(second + anchorServed));
  }

  // Sends every probe the schedule asks for until `until`; `fails` says which go unanswered.
  // The instants they went out at.
  std::vector<nanoseconds> runUntil(nanoseconds until,
                                    const std::function<bool(nanoseconds)>& fails = nullptr) {
    std::vector<nanoseconds> sends;
    for (;;) {
      const std::optional<Straddle> plan = schedule.next(estimate, now);
      if (!plan || plan->sendAt > until)
        break;
      now = std::max(now, plan->sendAt);
      worstError = std::max(worstError, error(now));
      sends.push_back(now);
      schedule.sent(now, *plan);
      const ServiceEstimate::Sample sample = ask(now);
      now = sample.answered;
      if (fails && fails(now)) {
        schedule.failed(now, 0.5);
        continue;
      }
      const Fit fit = estimate.take(sample);
      fits.push_back(fit);
      // The answer's own second is the new anchor; a step or a new rate calls for a round.
      if (fit == Fit::Anchored)
        anchorServed += sample.second;
      if (fit != Fit::Agreed)
        schedule.restart();
      schedule.exchanged({sample.sent, sample.answered});
      schedule.answered(estimate, now, sample.second);
      if (checkTruth) {
        EXPECT_TRUE(truthInside()) << "after the probe sent at " << sends.back().count();
      }
    }
    now = std::max(now, until);
    return sends;
  }

  Service service;
  nanoseconds now;
  std::int64_t anchorServed = 0;
  ServiceEstimate estimate;
  ProbeSchedule schedule;
  std::vector<Fit> fits;
  nanoseconds worstError{};
  // Off where the boot clock's rate leaves the bound the estimate keeps.
  bool checkTruth = true;
};

// Each answer says on which side of the middle the edge lay. From start-up's answer at 0
// (second 0 began within [-1 s, 0]) the first probe goes out at 0.5 s, a second later than the
// middle; second 1 in its answer puts the edge before 0.5 s, second 0 after.
TEST(ProbeSides, EachAnswerKeepsTheHalfItNames) {
  struct Case {
    const char* name;
    std::int64_t served;
    nanoseconds earliest; // of second 1's start, afterwards
    nanoseconds latest;
  };
  // The old span ages by 100 ppm of the half second since start-up: 50 us each side.
  for (const Case& c :
       {Case{"NewSecond", 1, -50us, 500ms}, Case{"OldSecond", 0, 500ms, 1s + 50us}}) {
    SCOPED_TRACE(c.name);
    ServiceEstimate estimate;
    estimate.anchor(0ms, 0ms);
    const Straddle first = straddle(estimate, 0ms, 0ms);
    EXPECT_EQ(first.second, 1);
    EXPECT_EQ(first.sendAt, 500ms);
    EXPECT_EQ(estimate.take({c.served, 500ms, 500ms}), Fit::Agreed);
    ASSERT_EQ(estimate.narrowedSecond(), c.served);
    EXPECT_EQ(estimate.startOf(1) - estimate.startOf(c.served), (1 - c.served) * 1s);
    const nanoseconds shift = (1 - c.served) * 1s;
    EXPECT_EQ(estimate.narrowedEarliest() + shift, c.earliest);
    EXPECT_EQ(estimate.narrowedLatest() + shift, c.latest);
  }
}

// The probe goes out half an exchange before the middle, so the service reads its clock there;
// a wider exchange sends it earlier, never before the instant asked for.
TEST(ProbeSides, TheExchangeSendsItEarlier) {
  ServiceEstimate estimate;
  estimate.anchor(0ms, 0ms);
  EXPECT_EQ(straddle(estimate, 40ms, 0ms).sendAt, 480ms);
  EXPECT_EQ(straddle(estimate, 40ms, 481ms).sendAt, 1480ms);
  EXPECT_EQ(straddle(estimate, 40ms, 481ms).second, 2);
  EXPECT_EQ(straddle(estimate, 0ms, 500ms).sendAt, 500ms);
}

struct HalvingCase {
  const char* name;
  Service service;
  // The probes until the span is within the due width, and within the round's.
  int toDue;
  int toRound;
  // The widest the span may end, and the most its middle may be off the truth.
  nanoseconds width;
  nanoseconds error;
};

void PrintTo(const HalvingCase& c, std::ostream* out) {
  *out << c.name;
}

// The service's second turns at a known fraction of the boot clock's, its answers after chosen
// delays. Every answer halves what is left of the span, less half the exchange, down to the
// exchange's own width; the middle is then off by half the asymmetry at most.
const HalvingCase HalvingCases[] = {
    {"AtOnce", {337ms, 0, 0ms, 0ms}, 7, 9, 1ms, 500us},
    {"Loopback", {337ms, 0, 150us, 150us}, 7, 9, 1ms, 500us},
    {"EdgeJustAfterTheBootSecond", {1ms, 0, 150us, 150us}, 7, 9, 1ms, 500us},
    {"EdgeJustBefore", {999ms, 0, 150us, 150us}, 7, 9, 1ms, 500us},
    {"TwentyMsEachWay", {337ms, 0, 20ms, 20ms}, 8, 10, 41ms, 500us},
    {"HundredMsEachWay", {337ms, 0, 100ms, 100ms}, 8, 10, 201ms, 500us},
    // Asymmetric: the middle is off by half the difference, 20 ms.
    {"TenUpFiftyDown", {337ms, 0, 10ms, 50ms}, 8, 10, 61ms, 20500us},
    {"FiftyUpTenDown", {337ms, 0, 50ms, 10ms}, 8, 10, 61ms, 20500us},
    {"FastBootClock", {337ms, 80e-6, 150us, 150us}, 7, 9, 1ms, 500us},
};

class Halving : public testing::TestWithParam<HalvingCase> {};

TEST_P(Halving, DownToTheExchangesWidth) {
  const HalvingCase& c = GetParam();
  Probing probing(c.service);
  std::optional<int> due, round;
  nanoseconds width = probing.estimate.widthAt(probing.now);
  const nanoseconds exchange = c.service.up + c.service.down;
  for (int probe = 1; probe <= 12; ++probe) {
    SCOPED_TRACE(probe);
    const Straddle plan = probing.schedule.forClick(probing.estimate, probing.now);
    const ServiceEstimate::Sample sample = probing.ask(plan.sendAt);
    ASSERT_EQ(probing.estimate.take(sample), Fit::Agreed);
    probing.schedule.exchanged({sample.sent, sample.answered});
    probing.now = sample.answered;
    EXPECT_TRUE(probing.truthInside());
    const nanoseconds narrowed = probing.estimate.narrowedWidth();
    // Half of what the span was, and the exchange, and the drift allowance since.
    EXPECT_LE(narrowed, width / 2 + exchange + 1ms);
    width = probing.estimate.widthAt(probing.now);
    if (!due && !probing.schedule.wide(probing.estimate, probing.now))
      due = probe;
    if (!round && width <= ProbeGoals::round(probing.schedule.floor()))
      round = probe;
  }
  EXPECT_EQ(due, c.toDue);
  EXPECT_EQ(round, c.toRound);
  EXPECT_LE(width, c.width);
  EXPECT_GE(width, exchange) << "never narrower than the exchange";
  EXPECT_LE(probing.error(probing.now), c.error);
}

INSTANTIATE_TEST_SUITE_P(Probes, Halving, testing::ValuesIn(HalvingCases),
                         [](const auto& test) { return std::string(test.param.name); });

// How many of the instants lie in [from, to).
long countIn(const std::vector<nanoseconds>& sends, nanoseconds from, nanoseconds to) {
  return std::count_if(sends.begin(), sends.end(),
                       [&](nanoseconds at) { return at >= from && at < to; });
}

// The gaps between rounds: between probes more than ten seconds apart.
std::vector<long> roundGaps(const std::vector<nanoseconds>& sends) {
  std::vector<long> gaps;
  for (std::size_t i = 1; i < sends.size(); ++i) {
    const nanoseconds gap = sends[i] - sends[i - 1];
    if (gap > 10s)
      gaps.push_back(
          static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(gap).count()));
  }
  return gaps;
}

struct RateCase {
  const char* name;
  double gain; // the service's clock against the boot clock's
  // The most the display is off after the first round: half the span a round's first answer
  // leaves, and what the boot clock drifts in the first poll interval before its rate is known.
  nanoseconds worst;
};

void PrintTo(const RateCase& c, std::ostream* out) {
  *out << c.name;
}

class Rates : public testing::TestWithParam<RateCase> {};

// Six hours against a loopback service: the first round in the first seconds, then rounds a
// poll interval apart that grows from about a minute to 1024 s as the fixes measure the rate,
// the display within a few milliseconds after the first round, and the load within the caps:
// at most 12 probes in the first minute, a handful an hour once the rate is known.
TEST_P(Rates, TheIntervalGrowsAsTheRateSettles) {
  const RateCase& c = GetParam();
  Probing probing({337ms, c.gain, 150us, 150us});
  const nanoseconds begun = probing.now;
  std::vector<nanoseconds> sends = probing.runUntil(begun + 1min);
  EXPECT_EQ(countIn(sends, begun, begun + 1min), 9) << "the first round";
  probing.worstError = {};
  const std::vector<nanoseconds> later = probing.runUntil(begun + 6h);
  sends.insert(sends.end(), later.begin(), later.end());
  EXPECT_LE(probing.worstError, c.worst);
  EXPECT_LE(countIn(sends, begun + 1min, begun + 61min), 20);
  EXPECT_LE(countIn(sends, begun + 5h, begun + 6h), 8);

  const std::vector<long> gaps = roundGaps(sends);
  ASSERT_GE(gaps.size(), 10u);
  EXPECT_EQ(gaps.front(), 64) << "near a minute while the rate is unknown";
  EXPECT_TRUE(std::is_sorted(gaps.begin(), gaps.end())) << "growing as the rate settles";
  EXPECT_EQ(gaps.back(), 1024);
  EXPECT_LE(std::count(gaps.begin(), gaps.end(), 1024), static_cast<long>(gaps.size()) - 2)
      << "not at the longest at once";

  const ClockRate& rate = probing.estimate.rate();
  EXPECT_TRUE(rate.measured);
  EXPECT_NEAR(rate.gain, c.gain, rate.bound);
  EXPECT_LE(rate.bound, 2e-6);
  for (const Fit fit : probing.fits)
    EXPECT_EQ(fit, Fit::Agreed);
}

INSTANTIATE_TEST_SUITE_P(Probes, Rates,
                         testing::Values(RateCase{"Even", 0, 4ms},
                                         RateCase{"Fast50ppm", 50e-6, 5ms},
                                         RateCase{"Slow50ppm", -50e-6, 5ms},
                                         RateCase{"Fast100ppm", 100e-6, 8ms}),
                         [](const auto& test) { return std::string(test.param.name); });

// A service whose answers never agree with the span (each steps ten seconds) keeps every
// round open: the caps alone bound the load, 12 in the first minute and 60 in any hour after.
TEST(ProbeCaps, AServiceThatNeverSettlesIsAskedWithinTheCaps) {
  Probing probing({337ms, 0, 150us, 150us});
  const nanoseconds begun = probing.now;
  std::vector<nanoseconds> sends;
  while (probing.now < begun + 3h + 1min) {
    const auto more = probing.runUntil(probing.now + 1s);
    sends.insert(sends.end(), more.begin(), more.end());
    probing.service.offset -= 10s;
  }
  EXPECT_EQ(countIn(sends, begun, begun + 1min), 12);
  for (nanoseconds from = begun + 1min; from + 1h <= begun + 3h + 1min; from += 10min) {
    SCOPED_TRACE((from - begun).count());
    EXPECT_LE(countIn(sends, from, from + 1h), 60);
  }
  EXPECT_EQ(countIn(sends, begun + 1min, begun + 3h + 1min), 180) << "and all of them";
}

// While the service fails, each try waits longer: 5 s, then twice as long each time up to
// 5 min, drawn between half the delay and all of it (here three quarters). The first answer
// after resets it, and a round narrows the span grown meanwhile.
TEST(ProbeBackoff, AFailingServiceIsAskedLaterAndLater) {
  Probing probing({337ms, 0, 150us, 150us});
  const nanoseconds begun = probing.now;
  (void)probing.runUntil(begun + 10min);
  const nanoseconds down = probing.now, up = begun + 40min;
  const std::vector<nanoseconds> sends =
      probing.runUntil(up + 5min, [&](nanoseconds t) { return t >= down && t < up; });
  std::vector<nanoseconds> failing;
  for (const nanoseconds at : sends) {
    if (at >= down && at < up)
      failing.push_back(at);
  }
  ASSERT_GE(failing.size(), 9u);
  const nanoseconds waits[] = {3750ms, 7500ms, 15s, 30s, 60s, 120s, 225s, 225s};
  for (std::size_t i = 0; i < std::size(waits); ++i) {
    SCOPED_TRACE(i);
    const nanoseconds gap = failing[i + 1] - failing[i];
    // A probe waits for its straddle too: up to a second more.
    EXPECT_GE(gap, waits[i]);
    EXPECT_LE(gap, waits[i] + 1s);
  }
  EXPECT_FALSE(probing.schedule.backoff().failing());
  EXPECT_LE(probing.estimate.widthAt(probing.now), ProbeGoals::due(probing.schedule.floor()));
  EXPECT_LE(probing.error(probing.now), 1ms);
}

// The service steps three seconds: the next probe contradicts the span, re-anchors, and a
// round finds the edge anew at once.
TEST(ProbeStep, AStepReanchorsAndARoundFollows) {
  Probing probing({337ms, 0, 150us, 150us});
  const nanoseconds begun = probing.now;
  (void)probing.runUntil(begun + 30min);
  probing.fits.clear();
  probing.service.offset -= 3s;
  const std::vector<nanoseconds> sends = probing.runUntil(begun + 60min);
  ASSERT_FALSE(probing.fits.empty());
  EXPECT_EQ(probing.fits.front(), Fit::Anchored);
  EXPECT_EQ(std::count(probing.fits.begin(), probing.fits.end(), Fit::Anchored), 1);
  // The round after the step: its probes within seconds of each other.
  ASSERT_GE(sends.size(), 9u);
  EXPECT_LE(sends[8] - sends[0], 12s);
  EXPECT_LE(probing.error(probing.now), 1ms);
}

// The boot clock's rate changes by 30 ppm once it is known to a ppm: the round after narrows
// the span beside the truth, all its answers on one side; the probe outside the span on that
// side shows it, the span goes back to where it stood before the round at the bound any boot
// clock keeps, and the rate is measured anew. The display is off by what the rate drifted in
// one poll interval, then back within half the goal, with no new anchor.
TEST(ProbeStep, ARateThatChangesIsMeasuredAnew) {
  Probing probing({337ms, 0, 150us, 150us});
  const nanoseconds begun = probing.now;
  (void)probing.runUntil(begun + 2h);
  ASSERT_LE(probing.estimate.rate().bound, 2e-6);
  // The next second begins where it would have; from it on the service runs 30 ppm faster.
  const std::int64_t next = probing.service.secondAt(probing.now) + 1;
  const nanoseconds kept = probing.service.startOf(next);
  probing.service.gain = 30e-6;
  probing.service.offset =
      kept - nanoseconds(std::llround(static_cast<double>(next) * 1e9 / (1 + 30e-6)));
  probing.fits.clear();
  probing.worstError = {};
  probing.checkTruth = false;
  (void)probing.runUntil(begun + 3h);
  EXPECT_EQ(std::count(probing.fits.begin(), probing.fits.end(), Fit::Rerated), 1);
  EXPECT_EQ(std::count(probing.fits.begin(), probing.fits.end(), Fit::Anchored), 0);
  EXPECT_LE(probing.worstError, 40ms) << "30 ppm of 1024 s";
  probing.checkTruth = true;
  probing.worstError = {};
  (void)probing.runUntil(begun + 8h);
  EXPECT_LE(probing.worstError, ProbeGoals::Goal / 2);
  EXPECT_TRUE(probing.estimate.rate().measured);
  EXPECT_NEAR(probing.estimate.rate().gain, 30e-6, probing.estimate.rate().bound);
}

// Eight hours asleep, during which the boot clock fell 40 ms behind the service: the program
// forgets the rate and starts a round, which finds the edge within seconds.
TEST(ProbeSuspend, ASuspendForgetsTheRateAndARoundFollows) {
  Probing probing({337ms, 0, 150us, 150us});
  const nanoseconds begun = probing.now;
  (void)probing.runUntil(begun + 2h);
  const nanoseconds awake = probing.now + 8h;
  probing.service.offset -= 40ms;
  probing.now = awake;
  probing.estimate.forgetRate();
  probing.schedule.restart();
  EXPECT_GT(probing.estimate.widthAt(awake), 5s);
  const std::vector<nanoseconds> sends = probing.runUntil(awake + 20s);
  ASSERT_FALSE(sends.empty());
  EXPECT_LT(sends.front() - awake, 1s) << "at once";
  EXPECT_LE(probing.estimate.narrowedWidth(), ProbeGoals::round(probing.schedule.floor()));
  EXPECT_LE(probing.error(probing.now), 1ms);
  // The rate is measured anew: the next round comes about a minute on.
  const std::vector<nanoseconds> next = probing.runUntil(awake + 3min);
  ASSERT_FALSE(next.empty());
  EXPECT_LE(next.front() - sends.back(), 66s);
}

// One probe at a time; none once the backend cannot make them, none while the clock is
// stopped; a probe out ten seconds is given up.
TEST(ProbeSchedule, OneAtATimeAndOnlyWhileActive) {
  ServiceEstimate estimate;
  estimate.anchor(0ms, 0ms);
  ProbeSchedule schedule;
  EXPECT_FALSE(schedule.next(estimate, 0ms)) << "before start-up's answers are in";
  schedule.begin(0ms);
  const auto first = schedule.next(estimate, 0ms);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sendAt, 500ms);
  schedule.sent(500ms, *first);
  EXPECT_FALSE(schedule.next(estimate, 500ms)) << "one in flight";
  EXPECT_FALSE(schedule.timedOut(10499ms));
  EXPECT_TRUE(schedule.timedOut(10500ms));
  schedule.failed(10500ms, 0);
  const auto after = schedule.next(estimate, 10500ms);
  ASSERT_TRUE(after);
  EXPECT_GE(after->sendAt, 13s) << "half the first back-off's 5 s";
  schedule.end();
  EXPECT_FALSE(schedule.next(estimate, 20s));
  schedule.begin(20s);
  EXPECT_TRUE(schedule.next(estimate, 20s));
  schedule.unavailable();
  EXPECT_FALSE(schedule.next(estimate, 20s));
  schedule.begin(30s);
  EXPECT_FALSE(schedule.next(estimate, 30s)) << "unavailable for good";
}

} // namespace
} // namespace xiaoshi::test
