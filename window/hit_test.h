// Which element receives the mouse at a point, and which cursor shows there.
#pragma once

#include "platform/canvas.h"
#include "window/layout.h"

namespace xiaoshi {

// The element that receives a mouse event at a point in window pixels: the
// topmost label or picture element whose box holds the point, frames passed
// over; else the container (the title strip or the window). Null outside the window.
const layout::Element* hitTest(PixelPoint windowPoint);

// The cursor over a point: the receiving element's own.
CursorKind cursorAt(PixelPoint windowPoint);

} // namespace xiaoshi
