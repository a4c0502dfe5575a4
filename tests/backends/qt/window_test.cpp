// The window as the core moves, shows, hides and minimises it on Qt.
#include <QPoint>

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/resources.h"
#include "backends/qt/window.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

// The window's edges: twips in, pixels out.
struct EdgeCase {
  const char* name;
  float twips;
  bool ok;
  // Compared only when `ok` is true; a failing row expects the window still at (0, 0), so its 0
  // here is never read.
  int pixels;
};

class WindowEdges : public testing::TestWithParam<EdgeCase> {};

// Both edges take the same twips, so one row checks the conversion on each axis and `pos()` can be
// compared with a single number.
TEST_P(WindowEdges, TwipsBecomePixels) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::QtWindow window(widget, resources);
  const EdgeCase& c = GetParam();
  const Status left = window.setLeft(c.twips);
  const Status top = window.setTop(c.twips);
  EXPECT_EQ(left.ok(), c.ok);
  EXPECT_EQ(top.ok(), c.ok);
  if (c.ok) {
    EXPECT_EQ(widget.pos(), QPoint(c.pixels, c.pixels));
  } else {
    EXPECT_EQ(left.error().kind, ErrorKind::Overflow);
    EXPECT_EQ(top.error().kind, ErrorKind::Overflow);
    EXPECT_EQ(widget.pos(), QPoint(0, 0)) << "a failed move leaves the window where it is";
  }
}

// At 15 twips to the pixel, 7725 gives 515 and -45 gives -3, left of or above the origin. 22 is
// about 1.47 pixels and must not round up to 2. 3e10 would be 2e9 pixels, which a 32-bit int still
// holds, yet Overflow is expected, so a range check on the pixel result alone would not pass this
// row.
INSTANTIATE_TEST_SUITE_P(
    Twips, WindowEdges,
    testing::Values(EdgeCase{"Whole", 7725, true, 515}, EdgeCase{"Negative", -45, true, -3},
                    EdgeCase{"Fraction", 22, true, 1}, EdgeCase{"Zero", 0, true, 0},
                    EdgeCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), false, 0},
                    EdgeCase{"Infinite", std::numeric_limits<float>::infinity(), false, 0},
                    EdgeCase{"Huge", 3e10f, false, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(QtWindow, CaptionAndHandles) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::QtWindow window(widget, resources);
  EXPECT_EQ(window.caption(), "澜岫时间校对器");
  // Asked twice on purpose: a handle must stay the same from call to call.
  EXPECT_EQ(window.handle(), window.handle());
  EXPECT_EQ(window.iconHandle(), window.iconHandle());
  ASSERT_TRUE(window.show());
  EXPECT_TRUE(widget.isVisible());
  ASSERT_TRUE(window.hide());
  EXPECT_FALSE(widget.isVisible());
}

TEST(QtWindow, MinimisedAndBack) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::QtWindow window(widget, resources);
  ASSERT_TRUE(window.setState(WindowState::Minimized));
  // `windowState()` is a set of flags, so the one bit is masked out rather than the whole value
  // compared.
  EXPECT_TRUE(widget.windowState() & Qt::WindowMinimized);
  ASSERT_TRUE(window.setState(WindowState::Normal));
  EXPECT_FALSE(widget.windowState() & Qt::WindowMinimized);
}

} // namespace
} // namespace xiaoshi
