// The paint sequence of the whole window over the layout table.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "window/layout.h"

namespace xiaoshi {

// The caption a label shows now (Label1's changes every second).
using CaptionOf = std::function<std::string(std::string_view label)>;

// Paints the window: its picture, its windowless elements bottom first, then
// the title strip with its border, picture and windowless elements bottom
// first. Hidden text fields and timers are never drawn.
void paintWindow(Canvas& canvas, const CaptionOf& captionOf);

// Paints one windowless element within the given clip (its container's inner area).
void paintElement(Canvas& canvas, const layout::Element& element, const std::string& caption,
                  const PixelRect& containerClip);

} // namespace xiaoshi
