// The pointer's position on the screen from GetCursorPos.
#pragma once

#include "platform/win32/windows_headers.h"

#include "platform/pointer.h"

namespace xiaoshi::win32 {

// Screen pixels, as the drag timer follows them.
class Win32Pointer final : public Pointer {
public:
  Result<ScreenPoint> position() const override {
    POINT point{};
    if (!GetCursorPos(&point))
      return makeError(ErrorKind::Failed, "cannot read pointer position");
    return ScreenPoint{point.x, point.y};
  }
};

} // namespace xiaoshi::win32
