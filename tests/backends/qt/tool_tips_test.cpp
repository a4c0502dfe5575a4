// The Qt host's tips over the window's buttons and link, and the display line's description.
#include <QAccessible>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/resources.h"
#include "backends/qt/tool_tips.h"
#include "tests/backends/qt/event_loop_fixture.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

using test::spinUntil;

struct TipCase {
  const char* name;
  ElementId element;
  std::string_view text;
};

class WindowTips : public testing::TestWithParam<TipCase> {};

// A rest of the pointer in the middle of the element's box shows its tip.
TEST_P(WindowTips, ShowOverTheirBox) {
  const TipCase& c = GetParam();
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::ToolTips tips(widget, layout::toolTips());
  widget.show();
  const PixelRect box = layout::boxInWindow(layout::get(c.element));
  const QPoint middle(box.x + box.width / 2, box.y + box.height / 2);
  QHelpEvent rest(QEvent::ToolTip, middle, widget.mapToGlobal(middle));
  QCoreApplication::sendEvent(&widget, &rest);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.text.data(), qsizetype(c.text.size())));
  // Over the display line, which does nothing when clicked, no tip shows.
  const PixelRect line = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  const QPoint plain(line.x + 4, line.y + 4);
  QHelpEvent elsewhere(QEvent::ToolTip, plain, widget.mapToGlobal(plain));
  QCoreApplication::sendEvent(&widget, &elsewhere);
  EXPECT_TRUE(spinUntil([] { return !QToolTip::isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(
    ButtonsAndLink, WindowTips,
    testing::Values(TipCase{"Calibrate", ElementId::CalibrateButton, "校对时间"},
                    TipCase{"Minimise", ElementId::MinimiseButton, "最小化到通知区域"},
                    TipCase{"Close", ElementId::CloseButton, "关闭"},
                    TipCase{"HomePage", ElementId::HomePageLink, "访问主页"}),
    [](const auto& test) { return std::string(test.param.name); });

// The display line's tip is its description, as the core last set it; a screen reader reads
// the same text as the line's description. Without one, no tip shows there.
TEST(DisplayLineTip, IsItsDescription) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::ToolTips tips(widget, layout::toolTips());
  widget.show();
  const PixelRect line = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  const QPoint middle(line.x + line.width / 2, line.y + line.height / 2);
  for (const std::string_view text :
       {std::string_view("与网络时间相差不超过 3 毫秒（09:41:05 对时）"),
        std::string_view("尚未取得网络时间")}) {
    ASSERT_TRUE(elements.setDescription(ElementId::DisplayLine, text));
    QHelpEvent rest(QEvent::ToolTip, middle, widget.mapToGlobal(middle));
    QCoreApplication::sendEvent(&widget, &rest);
    EXPECT_TRUE(QToolTip::isVisible());
    const QString expected = QString::fromUtf8(text.data(), qsizetype(text.size()));
    EXPECT_EQ(QToolTip::text(), expected);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* shown = window->child(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->role(), QAccessible::StaticText);
    EXPECT_EQ(shown->text(QAccessible::Description), expected);
  }
  QToolTip::hideText();
  ASSERT_TRUE(spinUntil([] { return !QToolTip::isVisible(); }));
  ASSERT_TRUE(elements.setDescription(ElementId::DisplayLine, ""));
  QHelpEvent rest(QEvent::ToolTip, middle, widget.mapToGlobal(middle));
  QCoreApplication::sendEvent(&widget, &rest);
  EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace
} // namespace xiaoshi
