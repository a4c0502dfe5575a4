// The pointer's position on the screen from GetCursorPos, and the buttons held.
#pragma once

#include "backends/win32/windows_headers.h"

#include "platform/pointer.h"
#include "platform/window_events.h"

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
  // The buttons as this thread's messages left them, its boxes' included.
  int heldButtons() const override {
    return (GetKeyState(VK_LBUTTON) < 0 ? LeftButton : 0) |
           (GetKeyState(VK_RBUTTON) < 0 ? RightButton : 0) |
           (GetKeyState(VK_MBUTTON) < 0 ? MiddleButton : 0);
  }
};

} // namespace xiaoshi::win32
