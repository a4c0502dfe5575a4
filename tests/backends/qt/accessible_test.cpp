// The window's elements to assistive technology on Qt: the display line's text as it reads now,
// and the link's address, through the interfaces readers of text and of links ask for.
#include <QAccessible>

#include <gtest/gtest.h>

#include <string>

#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/resources.h"
#include "backends/qt/text.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

class AccessibleElements : public testing::Test {
protected:
  AccessibleElements() {
    widget.show();
    form = QAccessible::queryAccessibleInterface(&widget);
  }

  // The child of the element the form lists at `index`.
  QAccessibleInterface* child(std::size_t index) const {
    return form ? form->child(static_cast<int>(index)) : nullptr;
  }

  const FormSpec& spec = layout::formSpec();
  const qt::Resources resources;
  qt::QtElements elements{spec};
  qt::FormWidget widget{spec, resources, elements};
  QAccessibleInterface* form = nullptr;
};

// Only the display line reads as text, and only the link is a link; the buttons are neither.
TEST_F(AccessibleElements, EachElementOffersItsOwnInterfaces) {
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->childCount(), static_cast<int>(spec.accessible.size()));
  for (std::size_t i = 0; i < spec.accessible.size(); ++i) {
    const AccessibleSpec& element = spec.accessible[i];
    SCOPED_TRACE(roleName(element.element));
    ASSERT_NE(child(i), nullptr);
    EXPECT_EQ(child(i)->textInterface() != nullptr, element.role == AccessibleRole::Label);
    EXPECT_EQ(child(i)->hyperlinkInterface() != nullptr, element.role == AccessibleRole::Link);
  }
}

// The text follows the caption, with the same characters the name reads.
TEST_F(AccessibleElements, TheDisplayLineReadsAsText) {
  ASSERT_EQ(spec.accessible[0].element, ElementId::DisplayLine);
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 09:05:07"));
  QAccessibleTextInterface* text = child(0) ? child(0)->textInterface() : nullptr;
  ASSERT_NE(text, nullptr);
  const QString caption = QStringLiteral("北京时间：2026-12-18 09:05:07");
  EXPECT_EQ(text->characterCount(), caption.size());
  EXPECT_EQ(text->text(0, text->characterCount()), caption);
  EXPECT_EQ(text->text(5, 15), QStringLiteral("2026-12-18"));
  EXPECT_EQ(text->text(0, text->characterCount() + 1), QString()) << "past the end";
  EXPECT_EQ(text->text(4, 2), QString()) << "backwards";
  EXPECT_EQ(child(0)->text(QAccessible::Name), caption);
  int start = -1, end = -1;
  EXPECT_EQ(text->textAtOffset(7, QAccessible::WordBoundary, &start, &end), QStringLiteral("2026"));
  EXPECT_EQ(text->selectionCount(), 0);

  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "正在获取网络时间"));
  EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("正在获取网络时间"));
}

TEST_F(AccessibleElements, TheLinkLeadsToItsAddress) {
  ASSERT_EQ(spec.accessible[2].role, AccessibleRole::Link);
  QAccessibleHyperlinkInterface* link = child(2) ? child(2)->hyperlinkInterface() : nullptr;
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->isValid());
  EXPECT_EQ(link->anchor(), qt::toQString(spec.accessible[2].name));
  EXPECT_EQ(link->anchorTarget(), qt::toQString(spec.accessible[2].address));
  EXPECT_FALSE(link->anchorTarget().isEmpty());
}

} // namespace
} // namespace xiaoshi
