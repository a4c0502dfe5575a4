// The one element table: every element has its place, and every role its one entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/element_id.h"
#include "platform/window.h"
#include "window/layout.h"
#include "window/user_texts.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {
namespace {

TEST(LayoutTable, EveryElementHasAPlaceInOneList) {
  std::set<std::string_view> names;
  std::map<ElementId, std::set<int>> orders;
  for (const layout::Element& element : layout::elements()) {
    SCOPED_TRACE(std::string(element.name));
    EXPECT_TRUE(names.insert(element.name).second) << "name used twice";
    for (int twips : {element.box.left, element.box.top, element.box.width, element.box.height})
      EXPECT_EQ(twips % TwipsPerPixel, 0) << "not a whole pixel";
    if (element.kind == layout::Kind::Form) {
      // The window alone is in no list, and it comes first.
      EXPECT_EQ(&element, &layout::elements().front());
      EXPECT_EQ(&element, &layout::form());
      continue;
    }
    const layout::Element& container = layout::get(element.container);
    EXPECT_TRUE(container.kind == layout::Kind::Form || container.kind == layout::Kind::PictureBox);
    EXPECT_TRUE(orders[element.container].insert(element.order).second) << "place used twice";
  }
  EXPECT_EQ(names.size(), 17u); // the window and its sixteen elements
  for (const auto& [container, places] : orders)
    EXPECT_EQ(*places.rbegin(), int(places.size()) - 1)
        << roleName(container) << ": a gap in the list";
}

// Every role stands in the table exactly once, and get() finds that entry.
TEST(LayoutTable, EveryRoleHasExactlyOneEntry) {
  ASSERT_EQ(layout::elements().size(), std::size_t(ElementCount));
  for (int index = 0; index < ElementCount; ++index) {
    const auto id = static_cast<ElementId>(index);
    SCOPED_TRACE(roleName(id));
    EXPECT_EQ(std::ranges::count_if(layout::elements(),
                                    [id](const layout::Element& e) { return e.id == id; }),
              1);
    EXPECT_EQ(layout::get(id).id, id);
  }
}

// Tab indexes are the design's: each used once, and the keyboard's stops are the
// elements a click runs a handler for, in their order.
TEST(LayoutTable, TabStopsAreTheClickableElementsByTabIndex) {
  std::map<int, std::string_view> byIndex;
  for (const layout::Element& element : layout::elements()) {
    if (element.tabIndex < 0)
      continue;
    EXPECT_TRUE(byIndex.emplace(element.tabIndex, element.name).second)
        << element.name << " shares tab index " << element.tabIndex;
  }
  std::vector<ElementId> stops;
  for (const layout::Element* element : layout::focusOrder())
    stops.push_back(element->id);
  EXPECT_EQ(stops, (std::vector<ElementId>{ElementId::CalibrateButton, ElementId::HomePageLink,
                                           ElementId::MinimiseButton, ElementId::CloseButton}));
}

// What a screen reader is given: the display line and the four stops, named by the
// user's texts, each where it is drawn; the frames, pictures' backgrounds and hidden
// fields are not there.
TEST(LayoutTable, AccessibleElementsAreTheLineAndTheStops) {
  struct Expected {
    ElementId element;
    AccessibleRole role;
    std::string_view name;
    std::string_view address;
  };
  const std::vector<Expected> expected = {
      {ElementId::DisplayLine, AccessibleRole::Label, "", ""},
      {ElementId::CalibrateButton, AccessibleRole::PushButton, texts::CalibrateButtonName, ""},
      {ElementId::HomePageLink, AccessibleRole::Link, "推荐", settings::HomePageAddress},
      {ElementId::MinimiseButton, AccessibleRole::PushButton, texts::MinimiseButtonName, ""},
      {ElementId::CloseButton, AccessibleRole::PushButton, texts::CloseButtonName, ""},
  };
  const auto accessible = layout::formSpec().accessible;
  ASSERT_EQ(accessible.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(roleName(expected[i].element));
    EXPECT_EQ(accessible[i].element, expected[i].element);
    EXPECT_EQ(accessible[i].role, expected[i].role);
    EXPECT_EQ(accessible[i].name, expected[i].name);
    EXPECT_EQ(accessible[i].address, expected[i].address);
    EXPECT_EQ(accessible[i].box, layout::boxInWindow(layout::get(expected[i].element)));
    EXPECT_EQ(accessible[i].action.empty(), expected[i].role == AccessibleRole::Label);
  }
}

} // namespace
} // namespace xiaoshi
