// Which element takes a window pixel, and which cursor shows there.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/element_id.h"
#include "platform/window_events.h"
#include "window/hit_test.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

// Hit-testing and cursors, in window pixels.
struct HitCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits or underscores.
  const char* name;
  // Signed coordinates: a point left of the window has a negative x.
  PixelPoint point;
  std::optional<ElementId> receiver; // none: outside the window
  // Outside the window this is still checked, and is the arrow.
  CursorKind cursor;
};

class HitTesting : public testing::TestWithParam<HitCase> {};

TEST_P(HitTesting, ReceiverAndCursor) {
  const HitCase& c = GetParam();
  // Null when the point lies outside the window, which the next line turns into an empty optional
  // so that one comparison covers both outcomes.
  const layout::Element* element = hitTest(c.point);
  EXPECT_EQ(element ? std::optional(element->id) : std::nullopt, c.receiver);
  EXPECT_EQ(cursorAt(c.point), c.cursor);
}

// The points sit mostly at edges, where an off-by-one shows. Pixel (324, 72) is still the window's
// while x 325 and y 73 are outside, which makes the window 325 by 73. The minimise button takes
// both (273, 1) and (289, 17), so its frame counts as part of it, but (280, 20) below it falls to
// the strip. The strip keeps its own border, from (0, 0) down to y 24. At (120, 60) the display
// line must win over the hidden fields.
INSTANTIATE_TEST_SUITE_P(
    Points, HitTesting,
    testing::Values(
        // The strip's elements sit at window pixel (1, 1) plus their box.
        HitCase{"TitleTextTakesItsPress", {30, 8}, ElementId::TitleText, CursorKind::Arrow},
        HitCase{"TitleBoxBeyondItsText", {110, 20}, ElementId::TitleText, CursorKind::Arrow},
        HitCase{"Link", {250, 10}, ElementId::HomePageLink, CursorKind::Hand},
        HitCase{"MinimiseFrameTopLeftGoesToTheButton",
                {273, 1},
                ElementId::MinimiseButton,
                CursorKind::Hand},
        HitCase{"MinimiseFrameBottomRight", {289, 17}, ElementId::MinimiseButton, CursorKind::Hand},
        HitCase{"CloseFrame", {297, 17}, ElementId::CloseButton, CursorKind::Hand},
        HitCase{"CloseMiddle", {305, 9}, ElementId::CloseButton, CursorKind::Hand},
        HitCase{"StripBelowTheButtons", {280, 20}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"StripBetweenTitleAndLink", {180, 10}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"StripBorderIsTheStrip", {0, 0}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"StripBottomBorder", {100, 24}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"WindowBelowTheStrip", {10, 50}, ElementId::Window, CursorKind::Arrow},
        HitCase{"ClockFrameOutlineIsTheWindow", {0, 60}, ElementId::Window, CursorKind::Arrow},
        HitCase{"DisplayLine", {40, 40}, ElementId::DisplayLine, CursorKind::Arrow},
        HitCase{"HiddenFieldsTakeNothing", {120, 60}, ElementId::DisplayLine, CursorKind::Arrow},
        HitCase{"Calibrate", {290, 45}, ElementId::CalibrateButton, CursorKind::Hand},
        HitCase{"RightOfCalibrate", {318, 45}, ElementId::Window, CursorKind::Arrow},
        HitCase{"LastPixel", {324, 72}, ElementId::Window, CursorKind::Arrow},
        HitCase{"RightOfTheWindow", {325, 10}, std::nullopt, CursorKind::Arrow},
        HitCase{"BelowTheWindow", {10, 73}, std::nullopt, CursorKind::Arrow},
        HitCase{"LeftOfTheWindow", {-1, 10}, std::nullopt, CursorKind::Arrow}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace xiaoshi
