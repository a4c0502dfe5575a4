// The pointer's position on the screen.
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
};

} // namespace xiaoshi
