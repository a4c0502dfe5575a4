// The paint sequence over a canvas that writes down what it is asked to draw.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/element_id.h"
#include "tests/window/window_fixture.h"
#include "window/layout.h"
#include "window/paint.h"

namespace xiaoshi {
namespace {

using test::RecordingCanvas;

TEST(PaintSequence, BottomFirstStripLastHiddenFieldsNever) {
  RecordingCanvas canvas;
  paintWindow(canvas, [](ElementId label) {
    // Fields are asked nothing: only labels have captions to draw.
    return label == ElementId::DisplayLine ? std::string_view("北京时间：2026-12-18 12:34:56")
                                           : layout::get(label).caption;
  });
  const auto picture = [](ResourceId id) { return "picture " + std::to_string(int(id)); };
  const std::vector<std::string> expected{
      picture(ResourceId::WindowPicture) + " @0,0 in 0,0 325x73",
      "text 8 北京时间：2026-12-18 @32,32 in 32,32 201x41",
      "text 8 12:34:56 @32,48 in 32,32 201x41",
      "outline 8 @0,24 325x49",
      picture(ResourceId::CalibratePicture) + " @272,28 in 272,28 40x40",
      "outline 6 @0,0 325x25",
      picture(ResourceId::StripPicture) + " @1,1 in 1,1 323x23",
      // The title's second line would be cut by its 17-px box: it is not drawn.
      "text 7 澜岫时间校对 @25,5 in 25,5 89x17",
      picture(ResourceId::MinimisePicture) + " @273,1 in 273,1 17x17",
      picture(ResourceId::ClosePicture) + " @297,1 in 297,1 17x17",
      "outline 1 @273,1 17x17",
      "outline 1 @297,1 17x17",
      "outline 1 @273,1 17x17",
      "text 14 推荐 @241,5 in 241,5 25x17",
  };
  EXPECT_EQ(canvas.calls, expected);
}

// A paint of the display line's box alone draws what lies in it, clipped to it, and lays out
// no other label's text; that is all a new caption repaints.
TEST(PaintSequence, APaintOfOneBoxLeavesTheRestOut) {
  RecordingCanvas canvas;
  canvas.paintArea = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  paintWindow(canvas, [](ElementId label) {
    return label == ElementId::DisplayLine ? std::string_view("北京时间：2026-12-18 12:34:56")
                                           : layout::get(label).caption;
  });
  const std::vector<std::string> expected{
      "picture " + std::to_string(int(ResourceId::WindowPicture)) + " @0,0 in 32,32 201x41",
      "text 8 北京时间：2026-12-18 @32,32 in 32,32 201x41",
      "text 8 12:34:56 @32,48 in 32,32 201x41",
      "outline 8 @0,24 325x49",
  };
  EXPECT_EQ(canvas.calls, expected);
  for (const std::string& text : canvas.measured)
    EXPECT_EQ(text.find("澜岫"), std::string::npos) << "the title was laid out: " << text;
}

} // namespace
} // namespace xiaoshi
