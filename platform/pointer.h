// The pointer's position on the screen and the mouse buttons held.
#pragma once

#include <cstdint>

#include "platform/result.h"

namespace xiaoshi {

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

class Pointer {
public:
  virtual ~Pointer() = default;
  // GetCursorPos: screen pixels.
  virtual Result<ScreenPoint> position() const = 0;
  // The mouse buttons held now, as the sum of their MouseButton values
  // (window_events.h): what the program has seen of them, so a release taken
  // by one of its boxes counts too.
  virtual int heldButtons() const = 0;
};

} // namespace xiaoshi
