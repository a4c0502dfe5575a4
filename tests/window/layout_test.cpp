// The one element table: every element has its place, and every role its one entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/element_id.h"
#include "platform/window.h"
#include "window/layout.h"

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

} // namespace
} // namespace xiaoshi
