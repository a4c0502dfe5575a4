// The window as a whole: its place, state and visibility, handle, icon and caption.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace xiaoshi {

// The window's unit of length: 15 twips make one pixel (96 pixels per inch).
inline constexpr int TwipsPerPixel = 15;

enum class WindowState { Normal = 0, Minimized = 1 };

class Window {
public:
  virtual ~Window() = default;

  // Edges in twips, screen coordinates.
  virtual Status setLeft(float twips) = 0;
  virtual Status setTop(float twips) = 0;
  virtual Status setState(WindowState state) = 0;
  // Shown modeless, without an owner.
  virtual Status show() = 0;
  virtual Status hide() = 0;
  // While on, a handler that waits holds the window's clicks off: the host shows the busy
  // pointer over the window and tells assistive technology the window is busy.
  virtual void setBusy(bool busy) = 0;

  // 32-bit handles, as the notification-area record holds them.
  virtual std::uint32_t handle() const = 0;
  virtual std::uint32_t iconHandle() const = 0;
  virtual std::string caption() const = 0;
};

} // namespace xiaoshi
