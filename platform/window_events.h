// What a host builds the window from, and tells the core: input, ticks, tray, paint, screen reader.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "platform/canvas.h"
#include "platform/element_id.h"

namespace xiaoshi {

// Mouse buttons as the handlers are given them; a set of them is their sum.
enum MouseButton : int { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

enum class CursorKind { Arrow, Hand };

struct TimerSpec {
  ElementId timer;
  int intervalMs = 0;
  bool enabled = false; // on from the start
};

struct LabelSpec {
  ElementId label;
  std::string_view caption; // at creation
  // Where in the window its text is drawn, in pixels: all a change of caption repaints.
  PixelRect box{};
};

// What an element is to assistive technology.
enum class AccessibleRole {
  Label,      // a text, read as it stands now (its caption)
  PushButton, // pressed by its default action
  Link,       // pressed by its default action; it opens its address
};

struct AccessibleSpec {
  ElementId element;
  AccessibleRole role = AccessibleRole::Label;
  std::string_view name;    // empty for a label: its caption is its name
  std::string_view address; // a link's
  std::string_view action;  // what its default action is called, where a platform says
  PixelRect box{};          // in window pixels
};

// The window as a host creates it: its title, client size, timers and labels, and
// the elements a screen reader is shown, in their reading order.
struct FormSpec {
  std::string_view title;
  int width = 0; // pixels
  int height = 0;
  std::span<const TimerSpec> timers;
  std::span<const LabelSpec> labels;
  std::span<const AccessibleSpec> accessible;
};

// The keys the window answers.
enum class Key { Tab, Enter, Space, Escape };

// The caption a label shows now.
using CaptionOf = std::function<std::string_view(ElementId label)>;

class WindowEvents {
public:
  virtual ~WindowEvents() = default;

  // Raw mouse events at a point in window pixels. `button` is one MouseButton,
  // `buttons` the set held down; shift is Shift 1, Ctrl 2, Alt 4.
  virtual void press(int button, int shift, PixelPoint point) = 0;
  virtual void release(int button, int shift, PixelPoint point) = 0;
  virtual void move(int buttons, int shift, PixelPoint point) = 0;
  // The buttons the platform says are held besides the one now pressed: a
  // release the window never saw (taken by a box or the window manager) then
  // no longer keeps the mouse with the element of the old press.
  virtual void syncHeldButtons(int otherButtonsHeld) = 0;

  // A tick of one of the window's timers.
  virtual void tick(ElementId timer) = 0;
  // The notification-area icon reports the number of the mouse message that
  // happened over it.
  virtual void trayReport(unsigned message) = 0;

  // Paints the part of the window the canvas is for, each label with the
  // caption it shows now.
  virtual void paint(Canvas& canvas, const CaptionOf& captionOf) const = 0;
  // The cursor to show over a point.
  virtual CursorKind cursor(PixelPoint point) const = 0;

  // A key pressed while the window has the keyboard (no repeats); shift as for the
  // mouse. Whether the window used it: a key it leaves alone the host may pass on.
  virtual bool key(Key key, int shift) = 0;
  // The window gained or lost the keyboard; the focus mark shows only while it has it.
  virtual void keyboardFocus(bool hasFocus) = 0;
  // The element the keyboard is on, if any (also while the window lacks the keyboard).
  virtual std::optional<ElementId> focusedElement() const = 0;
  // Clicks an element as the mouse would (an assistive technology's press action).
  virtual void activate(ElementId element) = 0;
  // Asked when a label's caption changed: whether a screen reader watching it is told.
  virtual bool tellCaptionChange(ElementId label) = 0;
};

} // namespace xiaoshi
