// The tips a host shows over the window's boxes.
#pragma once

#include <string_view>

#include "platform/canvas.h"
#include "platform/element_id.h"

namespace xiaoshi {

// A tip the host shows while the pointer rests on a box of the window.
struct ToolTipSpec {
  ElementId element;
  // Empty: the element's description as the core last set it (Elements::setDescription),
  // read when the tip shows; no tip while there is none.
  std::string_view text;
  PixelRect box{}; // window pixels
};

} // namespace xiaoshi
