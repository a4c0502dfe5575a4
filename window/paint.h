// The paint sequence of the window over the layout table.
#pragma once

#include <string_view>

#include "platform/canvas.h"
#include "platform/window_events.h"
#include "window/layout.h"

namespace xiaoshi {

// Paints the window: its picture, its windowless elements bottom first, then
// the title strip with its border, picture and windowless elements bottom
// first. Hidden text fields and timers are never drawn, nor what lies wholly
// outside the canvas's area.
void paintWindow(Canvas& canvas, const CaptionOf& captionOf);

// Paints one windowless element within the given clip (its container's inner area).
void paintElement(Canvas& canvas, const layout::Element& element, std::string_view caption,
                  const PixelRect& containerClip);

// Marks the element the keyboard is on: a white line inside a black one round a
// picture, clear of its frame; a white line on the link's box. Pixels outside the
// mark are left as they are.
void paintFocusMark(Canvas& canvas, const layout::Element& element);

} // namespace xiaoshi
