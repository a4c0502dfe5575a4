// The window's elements on Qt: their captions and timer states as created, a caption's
// repaint, the timers' ticks, an aimed tick, a wait and a label's description.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <vector>

#include "backends/qt/elements.h"
#include "tests/backends/qt/event_loop_fixture.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

using test::processEventsUntil;

// The elements as created.
TEST(QtElements, CreatedFromTheLayout) {
  qt::QtElements elements(layout::formSpec());
  EXPECT_EQ(elements.caption(ElementId::DisplayLine), "time");
  EXPECT_EQ(elements.caption(ElementId::TitleText), "澜岫时间校对器");
  EXPECT_FALSE(elements.timerEnabled(ElementId::ClockTimer));
  EXPECT_FALSE(elements.timerEnabled(ElementId::DragTimer));

  // Elements of another kind are errors, not silent stores.
  EXPECT_FALSE(elements.setCaption(ElementId::HourField, "x"));
  EXPECT_FALSE(elements.setCaption(ElementId::ClockTimer, "x"));
  EXPECT_FALSE(elements.setTimerEnabled(ElementId::DisplayLine, true));

  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, true));
  EXPECT_TRUE(elements.timerEnabled(ElementId::DragTimer));
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, false));
  EXPECT_FALSE(elements.timerEnabled(ElementId::DragTimer));
}

TEST(QtElements, CaptionChangeAsksForARepaint) {
  qt::QtElements elements(layout::formSpec());
  std::vector<ElementId> repaints;
  elements.onCaptionChanged([&](ElementId label) { repaints.push_back(label); });
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间："));
  EXPECT_EQ(repaints, std::vector<ElementId>{ElementId::DisplayLine});
  EXPECT_EQ(elements.caption(ElementId::DisplayLine), "北京时间：");
}

TEST(QtElements, ATimerSwitchedOnTicksUntilSwitchedOff) {
  qt::QtElements elements(layout::formSpec());
  std::vector<ElementId> ticks;
  elements.onTick([&](ElementId timer) { ticks.push_back(timer); });
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, true));
  ASSERT_TRUE(processEventsUntil([&] { return ticks.size() >= 3; }));
  EXPECT_EQ(std::ranges::count(ticks, ElementId::DragTimer), std::ssize(ticks));

  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, false));
  ticks.clear();
  // The drag timer's interval is 1 ms: were it still on, twenty of them would be due.
  QThread::msleep(20);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ticks.empty());
}

TEST(QtElements, ATimerOnFromTheStartTicksAtOnce) {
  const std::vector<TimerSpec> timers{{ElementId::ClockTimer, 1, true},
                                      {ElementId::DragTimer, 1, false}};
  const FormSpec form{
      .title = "t", .width = 10, .height = 10, .timers = timers, .labels = {}, .accessible = {}};
  qt::QtElements elements(form);
  std::vector<ElementId> ticks;
  elements.onTick([&](ElementId timer) { ticks.push_back(timer); });
  EXPECT_TRUE(elements.timerEnabled(ElementId::ClockTimer));
  ASSERT_TRUE(processEventsUntil([&] { return ticks.size() >= 2; }));
  EXPECT_EQ(std::ranges::count(ticks, ElementId::ClockTimer), std::ssize(ticks));
}

// An aimed timer ticks once, no sooner than its instant, then keeps its own interval: here ten
// seconds, so no second tick follows at the aim's pace.
TEST(QtElements, AnAimedTimerTicksOnceThenKeepsItsInterval) {
  const std::vector<TimerSpec> timers{{ElementId::ClockTimer, 10000, true}};
  const FormSpec form{
      .title = "t", .width = 10, .height = 10, .timers = timers, .labels = {}, .accessible = {}};
  qt::QtElements elements(form);
  std::vector<qint64> ticks;
  QElapsedTimer clock;
  elements.onTick([&](ElementId) { ticks.push_back(clock.nsecsElapsed()); });
  clock.start();
  ASSERT_TRUE(elements.aimTimer(ElementId::ClockTimer, std::chrono::microseconds(20500)));
  ASSERT_TRUE(processEventsUntil([&] { return !ticks.empty(); }));
  EXPECT_GE(ticks.front(), 20500000) << "never before its instant";
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks.size(), 1u);
  EXPECT_TRUE(elements.timerEnabled(ElementId::ClockTimer));
  // Switched off, an aimed timer does not tick.
  ASSERT_TRUE(elements.aimTimer(ElementId::ClockTimer, std::chrono::milliseconds(5)));
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::ClockTimer, false));
  QThread::msleep(20);
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks.size(), 1u);
  EXPECT_FALSE(elements.aimTimer(ElementId::DisplayLine, std::chrono::milliseconds(5)));
}

// A wait runs the events meanwhile and ends at its time, or sooner when an event wakes it.
TEST(QtElements, AWaitDeliversEventsUntilItsTimeOrAWake) {
  qt::QtElements elements(layout::formSpec());
  QElapsedTimer clock;
  clock.start();
  bool delivered = false;
  QTimer::singleShot(0, [&] { delivered = true; });
  const auto timedOut = elements.wait(std::chrono::milliseconds(30));
  ASSERT_TRUE(timedOut.ok());
  EXPECT_FALSE(*timedOut);
  EXPECT_TRUE(delivered);
  EXPECT_GE(clock.elapsed(), 30);

  clock.restart();
  QTimer::singleShot(10, [&] { elements.wake(); });
  const auto woken = elements.wait(std::chrono::seconds(20));
  ASSERT_TRUE(woken.ok());
  EXPECT_TRUE(*woken);
  EXPECT_LT(clock.elapsed(), 20000);
  // With no wait running, a wake does nothing.
  elements.wake();
}

TEST(QtElements, ALabelKeepsItsDescription) {
  qt::QtElements elements(layout::formSpec());
  EXPECT_EQ(elements.description(ElementId::DisplayLine), "");
  ASSERT_TRUE(elements.setDescription(ElementId::DisplayLine, "与网络时间相差不超过 3 毫秒"));
  EXPECT_EQ(elements.description(ElementId::DisplayLine), "与网络时间相差不超过 3 毫秒");
  EXPECT_FALSE(elements.setDescription(ElementId::ClockTimer, "x"));
}

} // namespace
} // namespace xiaoshi
