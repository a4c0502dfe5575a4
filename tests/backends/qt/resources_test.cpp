// The pictures as the Qt backend loads them, against the layout table's boxes.
#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <string>

#include "backends/qt/resources.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

// The table and the pictures must agree: a box is its picture's natural size,
// and the two backgrounds cover their areas so no background colour shows.
TEST(LayoutTable, PicturesFitTheirBoxes) {
  for (const layout::Element& element : layout::elements()) {
    if (element.kind != layout::Kind::Image)
      continue;
    SCOPED_TRACE(std::string(element.name));
    const QImage image = qt::compiledPicture(element.picture);
    const PixelRect box = element.box.pixels();
    EXPECT_EQ(image.size(), QSize(box.width, box.height));
  }
  const PixelRect client = layout::innerArea(layout::form());
  EXPECT_GE(qt::compiledPicture(layout::form().picture).width(), client.width);
  EXPECT_GE(qt::compiledPicture(layout::form().picture).height(), client.height);
  const layout::Element& strip = layout::get(ElementId::TitleStrip);
  const QImage stripPicture = qt::compiledPicture(strip.picture);
  EXPECT_GE(stripPicture.width(), layout::innerArea(strip).width);
  EXPECT_EQ(stripPicture.height(), layout::innerArea(strip).height);
}

} // namespace
} // namespace xiaoshi
