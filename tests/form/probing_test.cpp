// The window against a time service whose second turns at a known fraction of the boot clock's
// second, on the fakes: when the shown second turns, what a click writes and how long it takes,
// the requests made, and what a failing, malformed, stepping or sleeping service does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "clock/beijing_time.h"
#include "clock_fixture.h"
#include "form/event_router.h"
#include "window/user_texts.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// The fake elapsed clock starts at one hour, a whole second.
constexpr nanoseconds Start = 1h;

// A window whose ticks come as a host's loop delivers them, against a service that serves its
// own clock: 2026-12-18 12:00:00 at start, its seconds beginning `edge` into the boot clock's,
// a request reaching it `up` after it went out and its answer coming back `down` later.
class Probing : public ::testing::Test {
protected:
  Probing() {
    platform.onTick = [this](ElementId timer) {
      router.tick(timer);
      noteLine();
    };
    serve(337ms, 150us, 150us);
  }

  void serve(nanoseconds edge, nanoseconds up, nanoseconds down) {
    m_edge = edge;
    platform.http.served = fake::ServedClock{
        [this](std::string_view url, nanoseconds readAt) { return answerAt(url, readAt); }, up,
        down};
  }

  // Where the service's second `second` (from 12:00:00 on) begins on the elapsed clock.
  nanoseconds startOf(std::int64_t second) const {
    return Start + m_edge - 1s + second * 1s + m_step;
  }
  std::int64_t secondAt(nanoseconds at) const {
    return std::chrono::floor<std::chrono::seconds>(at - startOf(0)).count();
  }
  // The service's Beijing time at an elapsed instant, to the microsecond.
  std::chrono::sys_time<std::chrono::microseconds> serviceAt(nanoseconds at) const {
    return instantOf(DateTime{2026, 12, 18, 12, 0, 0}) +
           std::chrono::duration_cast<std::chrono::microseconds>(at - startOf(0));
  }

  fake::FakeAnswer answerAt(std::string_view url, nanoseconds readAt) {
    if (failing && failing(readAt))
      return fake::FakeAnswer::text("", 503);
    const bool date = url.ends_with("/time/date.asp");
    if (!date && timeBody)
      return fake::FakeAnswer::text(timeBody(readAt));
    const DateTime served = dateTimeOf(std::chrono::floor<std::chrono::seconds>(serviceAt(readAt)));
    char text[32];
    if (date)
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", served.year, served.month, served.day);
    else
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", served.hour, served.minute, served.second);
    return fake::FakeAnswer::text(text);
  }

  void startUp() {
    router.load();
    m_shown = line();
  }
  void runFor(nanoseconds duration) { platform.runUntil(platform.elapsed.now() + duration); }

  // Each change of the display line, when it came and what it showed.
  struct Change {
    nanoseconds at;
    std::string line;
  };
  void noteLine() {
    if (line() != m_shown) {
      m_shown = line();
      changes.push_back({platform.elapsed.now(), m_shown});
    }
  }
  std::string line() const { return platform.elements.caption(ElementId::DisplayLine); }

  // How far each line change since `from` came from the start of the service's second it
  // shows, and whether it showed that second, one after the other with none left out.
  nanoseconds worstTurn(nanoseconds from) const {
    nanoseconds worst{};
    std::optional<std::int64_t> previous;
    for (const Change& change : changes) {
      if (change.at < from)
        continue;
      const std::int64_t second = secondAt(change.at + 500ms);
      if (previous) {
        EXPECT_EQ(second, *previous + 1) << "a second left out at " << (change.at - Start).count();
      }
      previous = second;
      worst = std::max(worst, std::chrono::abs(change.at - startOf(second)));
      const DateTime shown =
          dateTimeOf(std::chrono::floor<std::chrono::seconds>(serviceAt(startOf(second))));
      char text[40];
      std::snprintf(text, sizeof text, "北京时间：%04d-%02d-%02d %02d:%02d:%02d", shown.year,
                    shown.month, shown.day, shown.hour, shown.minute, shown.second);
      EXPECT_EQ(change.line, text) << "at " << (change.at - Start).count();
    }
    return worst;
  }

  // A click, and where the instant it wrote lies against the service's time at the write.
  struct Click {
    nanoseconds took;
    std::optional<nanoseconds> off;
    std::string box;
    long probes;
  };
  Click click() {
    const nanoseconds clicked = platform.elapsed.now();
    const auto probesBefore = platform.log.callsOf("http.start").size();
    std::optional<nanoseconds> boxAt;
    platform.messageBox.whileShown = [&] { boxAt = platform.elapsed.now(); };
    const std::size_t written = platform.systemClock.written.size();
    router.activate(ElementId::CalibrateButton);
    platform.messageBox.whileShown = nullptr;
    Click result{(boxAt ? *boxAt : platform.elapsed.now()) - clicked, std::nullopt,
                 platform.messageBox.shown.empty() ? "" : platform.messageBox.shown.back().prompt,
                 static_cast<long>(platform.log.callsOf("http.start").size() - probesBefore)};
    if (platform.systemClock.written.size() > written && boxAt)
      result.off = instantOf(beijing(platform.systemClock.written.back())) - serviceAt(*boxAt);
    return result;
  }

  long requests(std::string_view kind) const {
    return static_cast<long>(platform.log.callsOf(kind).size());
  }

  fake::FakePlatform platform;
  FormTime form{platform.services()};
  EventRouter router{FormHandlers::of(form), platform.elements, platform.messageBox};
  std::vector<Change> changes;
  // When set, the service fails the requests it reads at those instants.
  std::function<bool(nanoseconds)> failing;
  // When set, what the time request answers instead of the time.
  std::function<std::string(nanoseconds)> timeBody;
  // A step of the service's clock: its seconds begin this much later (earlier, if negative).
  nanoseconds m_step{};

private:
  nanoseconds m_edge{};
  std::string m_shown;
};

struct EdgeCase {
  const char* name;
  nanoseconds edge;
  nanoseconds up;
  nanoseconds down;
  // The most the line's turn and a calibration's instant may be off: 10 ms and half the
  // asymmetry of the way there and back.
  nanoseconds within;
  // How late the host delivers an aimed tick: a real loop's wake-up, whole milliseconds.
  nanoseconds late{};
};

void PrintTo(const EdgeCase& c, std::ostream* out) {
  *out << c.name;
}

const EdgeCase EdgeCases[] = {
    {"Loopback", 337ms, 150us, 150us, 10ms},
    {"EdgeJustAfterTheBootSecond", 1ms, 150us, 150us, 10ms},
    {"EdgeJustBeforeIt", 999ms, 150us, 150us, 10ms},
    {"AtOnce", 337ms, 0ms, 0ms, 10ms},
    {"TwentyMsEachWay", 337ms, 20ms, 20ms, 10ms},
    {"HundredMsEachWay", 337ms, 100ms, 100ms, 10ms},
    {"TenUpFiftyDown", 337ms, 10ms, 50ms, 30ms},
    {"FiftyUpTenDown", 337ms, 50ms, 10ms, 30ms},
    {"TicksComeLate", 337ms, 150us, 150us, 10ms, 3ms},
};

class Edges : public Probing, public ::testing::WithParamInterface<EdgeCase> {};

// Fifteen seconds after start-up the line turns on the service's edge, every second; a click
// then writes the service's instant, with no request beyond its own two; the first minute
// makes at most 16 requests, start-up's four among them.
TEST_P(Edges, TheLineTurnsAndTheClickWritesOnTheServicesEdge) {
  const EdgeCase& c = GetParam();
  serve(c.edge, c.up, c.down);
  platform.elements.aimedLateBy = c.late;
  startUp();
  EXPECT_EQ(requests("http.get"), 4);
  runFor(15s);
  const nanoseconds from = platform.elapsed.now();
  runFor(10s);
  EXPECT_GE(changes.size(), 24u);
  EXPECT_LE(worstTurn(from), c.within);

  const Click written = click();
  ASSERT_TRUE(written.off) << written.box;
  EXPECT_LE(std::chrono::abs(*written.off), c.within);
  EXPECT_EQ(written.probes, 0) << "the span was narrow already";
  EXPECT_EQ(requests("http.get"), 6) << "the click's own two";
  EXPECT_LE(written.took, 2 * (c.up + c.down) + 1ms) << "nothing to wait for but its answers";
  runFor(Start + 1min - platform.elapsed.now());
  EXPECT_LE(requests("http.get") + requests("http.start"), 16 + 2);
  EXPECT_LE(requests("http.start"), 12);
}

INSTANTIATE_TEST_SUITE_P(Probes, Edges, testing::ValuesIn(EdgeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A click in the first second after start-up, with the span still as start-up's answers left
// it, finds the edge first with at most 8 probes, the window ticking meanwhile, then writes
// to the millisecond.
TEST_P(Edges, AnEarlyClickFindsTheEdgeFirst) {
  const EdgeCase& c = GetParam();
  serve(c.edge, c.up, c.down);
  platform.elements.aimedLateBy = c.late;
  startUp();
  runFor(100ms);
  const auto ticksBefore = changes.size();
  const Click written = click();
  ASSERT_TRUE(written.off) << written.box;
  EXPECT_LE(std::chrono::abs(*written.off), c.within);
  EXPECT_GE(written.probes, 1);
  EXPECT_LE(written.probes, 8);
  // About a second for each probe, the straddle's wait and the exchange.
  EXPECT_LE(written.took, written.probes * (1s + c.up + c.down));
  EXPECT_GE(static_cast<long>(changes.size() - ticksBefore), written.took / 1s - 1)
      << "the line turned while the click waited";
}

// An hour and more: the requests after the first minute stay within one a minute, and the line
// keeps to the edge.
TEST_F(Probing, AnHourAskedAFewTimes) {
  startUp();
  runFor(1min);
  const long first = requests("http.start");
  runFor(1h);
  EXPECT_LE(requests("http.start") - first, 60);
  const long hour = requests("http.start");
  runFor(1h);
  EXPECT_LE(requests("http.start") - hour, 8) << "the rate is known by now";
  const nanoseconds from = platform.elapsed.now();
  runFor(10s);
  EXPECT_LE(worstTurn(from), 5ms);
  EXPECT_NE(platform.elements.description(ElementId::DisplayLine).find("毫秒"), std::string::npos);
}

// While the service fails, it is asked later and later and the line counts on; once it answers
// again, the edge is found anew.
TEST_F(Probing, AFailingServiceIsAskedLaterAndLater) {
  startUp();
  runFor(5min);
  const nanoseconds down = platform.elapsed.now();
  failing = [down](nanoseconds at) { return at >= down && at < down + 20min; };
  const long before = requests("http.start");
  runFor(20min);
  // 2.5 to 5 s, then twice as long each time, up to 5 min: no more than 13 tries in 20 minutes
  // with every wait at its shortest.
  EXPECT_LE(requests("http.start") - before, 13);
  EXPECT_GE(requests("http.start") - before, 5);
  // Each failed probe's answer comes just after a second's start, before the tick that
  // counts it: the line turns there all the same.
  EXPECT_LE(worstTurn(down), 10ms);
  failing = nullptr;
  runFor(6min);
  const nanoseconds from = platform.elapsed.now();
  runFor(5s);
  EXPECT_LE(worstTurn(from), 5ms);
  EXPECT_TRUE(platform.systemClock.written.empty());
}

// No malformed answer is ever used: a time that is none, an error page's text, a date, an
// answer out of range. The span only widens, the line goes on turning where it did, and the
// service is asked later and later.
TEST_F(Probing, MalformedAnswersAreNeverUsed) {
  startUp();
  runFor(2min);
  const nanoseconds width = form.estimate().narrowedWidth();
  const std::int64_t narrowedSecond = form.estimate().narrowedSecond();
  // Hours and minutes alone name no second to place.
  const char* const bodies[] = {"ab:cd:ef", "<html>500</html>", "2026-12-18", "25:61:61", "12:00",
                                "",         "12:00:0x",         "12:00:00:00"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    timeBody = [body](nanoseconds) { return std::string(body); };
    const long before = requests("http.start");
    runFor(10min);
    EXPECT_GE(requests("http.start"), before);
    EXPECT_EQ(form.estimate().narrowedSecond(), narrowedSecond) << "nothing taken";
    EXPECT_EQ(form.estimate().narrowedWidth(), width);
  }
  timeBody = nullptr;
  const nanoseconds from = platform.elapsed.now();
  runFor(5s);
  EXPECT_LE(worstTurn(from), 10ms);
}

// The service steps an hour: the next probe re-anchors the clock on it, on the right day, and
// a round finds the edge at once.
TEST_F(Probing, AStepReanchorsTheLine) {
  startUp();
  runFor(10min);
  m_step = -1h - 400ms;
  runFor(20min);
  const nanoseconds from = platform.elapsed.now();
  runFor(5s);
  EXPECT_LE(worstTurn(from), 5ms);
  EXPECT_EQ(form.netDate(), "2026-12-18");
  EXPECT_NE(line().find(" 13:"), std::string::npos) << line();
}

// Asleep for eight hours, the boot clock counting on: the first tick after it is far later
// than aimed, the rate is forgotten and a round finds the edge within seconds.
TEST_F(Probing, ASuspendStartsARound) {
  startUp();
  runFor(30min);
  const long before = requests("http.start");
  platform.elapsed.advance(8h);
  m_step = 30ms; // the boot clock ran fast against the service meanwhile
  runFor(15s);
  EXPECT_GE(requests("http.start") - before, 3);
  const nanoseconds from = platform.elapsed.now();
  runFor(5s);
  EXPECT_LE(worstTurn(from), 5ms);
}

// A service that never answers: each probe is given up after ten seconds and the next waits
// longer (no more than 15 tries in 30 minutes with every wait at its shortest); no handler
// waits meanwhile, and the line turns on its estimate.
TEST_F(Probing, ABlackHoleIsGivenUpAndAskedLess) {
  startUp();
  runFor(2min);
  serve(337ms, 150us, 24h);
  platform.log.clear();
  runFor(30min);
  EXPECT_LE(requests("http.start"), 15);
  EXPECT_TRUE(platform.log.callsOf("wait").empty()) << "only a click waits";
  const nanoseconds from = platform.elapsed.now();
  runFor(5s);
  EXPECT_LE(worstTurn(from), 10ms);
}

// The line's tip says how far the shown second may be from the service's and when the service
// last answered; before any time, that there is none.
TEST_F(Probing, TheTipSaysHowSureTheLineIs) {
  failing = [](nanoseconds) { return true; };
  startUp();
  EXPECT_EQ(platform.elements.description(ElementId::DisplayLine), texts::NoAnswerTip);
  failing = nullptr;
  runFor(6s); // the first retry
  ASSERT_TRUE(form.clockRunning());
  runFor(20s);
  const std::string tip = platform.elements.description(ElementId::DisplayLine);
  const auto last = platform.log.callsOf("http.start");
  ASSERT_FALSE(last.empty());
  EXPECT_TRUE(tip.starts_with("与网络时间相差不超过 ")) << tip;
  EXPECT_NE(tip.find(" 毫秒（12:00:"), std::string::npos) << tip;
  EXPECT_TRUE(tip.ends_with(" 对时）")) << tip;
}

// A service whose answers take 2.5 s places its second no better than that: probes cannot
// narrow the span below 2 s, and a click writes a clock ten minutes off (off by half the span
// at most) and leaves one within the span alone.
TEST_F(Probing, ASlowServiceIsWrittenWhereItHelps) {
  for (const nanoseconds computer : {nanoseconds(10min), nanoseconds(300ms)}) {
    SCOPED_TRACE(computer.count());
    platform.systemClock.written.clear();
    platform.messageBox.shown.clear();
    serve(337ms, 1250ms, 1250ms);
    startUp();
    runFor(1min);
    EXPECT_GT(form.estimate().widthAt(platform.elapsed.now()), 2s);
    platform.systemClock.set(
        *beijingToUtc(dateTimeOf(serviceAt(platform.elapsed.now()) +
                                 std::chrono::duration_cast<std::chrono::microseconds>(computer))));
    const Click written = click();
    if (computer > 2s) {
      ASSERT_TRUE(written.off) << written.box;
      EXPECT_LE(std::chrono::abs(*written.off),
                form.estimate().widthAt(platform.elapsed.now()) / 2);
    } else {
      EXPECT_FALSE(written.off);
      EXPECT_TRUE(written.box.starts_with("本机时间已与网络时间一致")) << written.box;
    }
  }
}

// A real host's precise timer ticks a millisecond or two after the instant it was aimed at,
// more under load: the probe the tick was aimed for goes all the same, and the span narrows to
// the goal.
class LateTicks : public Probing, public ::testing::WithParamInterface<int> {};

TEST_P(LateTicks, ProbesGoAndFindTheEdge) {
  platform.elements.aimedLateBy = std::chrono::milliseconds(GetParam());
  startUp();
  runFor(1min);
  EXPECT_GT(requests("http.start"), 0);
  EXPECT_LE(form.estimate().narrowedWidth(), 10ms);
}

INSTANTIATE_TEST_SUITE_P(Probes, LateTicks, testing::Values(0, 2, 15),
                         [](const auto& test) { return std::to_string(test.param) + "ms"; });

// Exchanges slower than the span a plain write allows: no probe can bring the span within it,
// so the click makes none of its own (each would keep the box waiting as long as an exchange,
// for less than a second of span) and leaves the slow-service rule to decide.
TEST_F(Probing, ASlowServicesClickWaitsForNoProbesOfItsOwn) {
  serve(337ms, 4950ms, 4950ms);
  startUp();
  platform.systemClock.set(*beijingToUtc(dateTimeOf(serviceAt(platform.elapsed.now()) + 10min)));
  const Click written = click();
  EXPECT_EQ(written.probes, 0);
  EXPECT_LT(written.took, 2 * 9900ms + 1s);
  ASSERT_TRUE(written.off) << written.box;
  EXPECT_LE(std::chrono::abs(*written.off), form.estimate().widthAt(platform.elapsed.now()) / 2);
}

} // namespace
} // namespace xiaoshi::test
