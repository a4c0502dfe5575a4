// The display clock's estimate of the service's time: how each answer narrows or re-anchors it.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "clock/service_estimate.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using Fit = ServiceEstimate::Fit;
using std::chrono::nanoseconds;

struct Answer {
  std::int64_t second; // from the anchor second
  nanoseconds sent;
  nanoseconds answered;
  Fit fit;
  // Where the anchor second began by then, as narrowed.
  nanoseconds earliest;
  nanoseconds latest;
};

struct EstimateCase {
  const char* name;
  // The anchor answer: asked for at 0, received at this.
  nanoseconds anchorTook;
  std::vector<Answer> answers;
};

void PrintTo(const EstimateCase& c, std::ostream* out) {
  *out << c.name;
}

// The 100 ppm allowance for drift the old span widens by, after this long.
constexpr nanoseconds slack(nanoseconds since) {
  return since / 10000;
}

const EstimateCase Cases[] = {
    // The same second, asked again at once: nothing new is learnt.
    {"AgreeingLeavesTheSpan", 0ms, {{0, 0ms, 0ms, Fit::Agreed, -1s, 0ms}}},
    // Ten seconds on, the tenth second: agrees, and the span only grows by the slack.
    {"AgreeingTenSecondsOn", 0ms, {{10, 10s, 10s, Fit::Agreed, -1s, 0ms}}},
    // Second 1 already current at 0.4 s: second 0 began by -0.6 s.
    {"Narrowing", 0ms, {{1, 400ms, 400ms, Fit::Agreed, -1s - slack(400ms), -600ms}}},
    {"NarrowingFromBothEnds",
     0ms,
     {{1, 400ms, 400ms, Fit::Agreed, -1s - slack(400ms), -600ms},
      {0, 300ms, 300ms, Fit::Agreed, -700ms, -600ms}}},
    // A service one second ahead of the display, or behind it, once the span is narrow.
    {"ContradictingAheadByOne",
     0ms,
     {{1, 500ms, 500ms, Fit::Agreed, -1s - slack(500ms), -500ms},
      {2, 600ms, 600ms, Fit::Anchored, -400ms, 600ms}}},
    {"ContradictingBehindByOne",
     0ms,
     {{0, 900ms, 900ms, Fit::Agreed, -100ms, slack(900ms)}, {0, 2s, 2s, Fit::Anchored, 1s, 2s}}},
    // A service that stepped an hour: the answer is the new anchor.
    {"StepOfAnHour", 0ms, {{3600 + 5, 5s, 5s, Fit::Anchored, 4s, 5s}}},
    {"StepOfYears", 0ms, {{20LL * 366 * 86400, 5s, 5s, Fit::Anchored, 4s, 5s}}},
    // An answer that took three seconds says less than the span, which only ages.
    {"SlowAnswerAgrees", 0ms, {{2, 0s, 3s, Fit::Agreed, -1s - slack(3s), slack(3s)}}},
    // A slow anchor leaves a wide span that a quick answer narrows.
    {"SlowAnchorNarrowedByAQuickAnswer", 2s, {{3, 3s, 3s, Fit::Agreed, -1s, 0ms}}},
    // An answer received before it was asked for counts as received when asked.
    {"ClockRunningBackwards", 0ms, {{0, 200ms, 100ms, Fit::Agreed, -900ms, slack(100ms)}}},
};

class EstimateTable : public testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateTable, EachAnswerNarrowsOrReanchors) {
  const EstimateCase& c = GetParam();
  ServiceEstimate estimate;
  estimate.anchor(0ms, c.anchorTook);
  for (std::size_t i = 0; i < c.answers.size(); ++i) {
    const Answer& a = c.answers[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(estimate.take({a.second, a.sent, a.answered}), a.fit);
    EXPECT_EQ(estimate.earliest(), a.earliest);
    EXPECT_EQ(estimate.latest(), a.latest);
  }
}

INSTANTIATE_TEST_SUITE_P(Estimate, EstimateTable, testing::ValuesIn(Cases),
                         [](const auto& test) { return std::string(test.param.name); });

// The display counts from the middle of the span.
TEST(Estimate, CountsWholeSecondsFromTheMiddleOfTheSpan) {
  ServiceEstimate estimate;
  estimate.anchor(0ms, 0ms); // began within [-1 s, 0]: guessed -0.5 s
  EXPECT_EQ(estimate.secondsSinceAnchor(0ms), 0);
  EXPECT_EQ(estimate.intoSecond(0ms), 500ms);
  EXPECT_EQ(estimate.secondsSinceAnchor(499ms), 0);
  EXPECT_EQ(estimate.secondsSinceAnchor(500ms), 1);
  EXPECT_EQ(estimate.intoSecond(500ms), 0ms);
  EXPECT_EQ(estimate.secondsSinceAnchor(-800ms), -1);
  EXPECT_EQ(estimate.intoSecond(-800ms), 700ms);
}

// Drift: the boot clock runs 50 ppm slow against the service, or fast, for a day. The old span
// has aged by more than that, so the day's answer decides alone where the display stands.
TEST(Estimate, ADayOfDriftIsCorrectedByTheNextAnswer) {
  for (const int ppm : {50, -50}) {
    SCOPED_TRACE(ppm);
    ServiceEstimate estimate;
    estimate.anchor(0ms, 10ms);
    const nanoseconds day = 24h;
    const nanoseconds serviceDay = day + day / 1000000 * ppm; // 4.32 s more, or less
    const std::int64_t served = std::chrono::floor<std::chrono::seconds>(serviceDay).count();
    EXPECT_EQ(estimate.take({served, day, day + 10ms}), Fit::Agreed);
    EXPECT_EQ(estimate.secondsSinceAnchor(day + 10ms), served);
    EXPECT_LE(estimate.latest() - estimate.earliest(), 1s + 10ms);
  }
}

} // namespace
} // namespace xiaoshi::test
