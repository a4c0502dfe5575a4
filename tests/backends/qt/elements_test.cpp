// The window's elements on Qt: their captions and timer states as created, a caption's
// repaint, and the timers' ticks.
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
} // namespace xiaoshi
