// Turns the host's mouse events, keys, ticks and tray reports into FormTime's handler calls.
#pragma once

#include <functional>
#include <vector>

#include "platform/elements.h"
#include "platform/message_box.h"
#include "platform/result.h"
#include "platform/window.h"
#include "platform/window_events.h"
#include "window/layout.h"

namespace xiaoshi {

class FormTime;

// The handlers the router calls, so the routing can be checked on its own.
struct FormHandlers {
  using Plain = std::function<Status()>;
  using Mouse = std::function<Status(int button, int shift, float x, float y)>;

  Plain formLoad;
  Plain timer1Timer;
  Plain timerXYTimer;
  Plain image1Click;
  Plain image2Click;
  Plain image3Click;
  Plain label3Click;
  Mouse picture1MouseDown;
  Mouse picture1MouseUp;
  Mouse formMouseMove;

  // The real window's handlers.
  static FormHandlers of(FormTime& form);
};

class EventRouter final : public WindowEvents {
public:
  EventRouter(FormHandlers handlers, Elements& elements, MessageBox& messageBox);

  // The window is told while the start-up or a calibration waits and holds other clicks off.
  // Until it is set, nobody is told.
  void tellBusyTo(Window& window) { m_busyWindow = &window; }

  // Runs Form_Load; an error it ends with is shown like a click handler's.
  void load();

  void press(int button, int shift, PixelPoint point) override;
  void release(int button, int shift, PixelPoint point) override;
  void move(int buttons, int shift, PixelPoint point) override;
  void syncHeldButtons(int otherButtonsHeld) override;
  // Delivered as a mouse move over the window with X = 15 x the message number.
  void trayReport(unsigned message) override;
  void tick(ElementId timer) override;
  // Paints the window, and the focus mark while the window has the keyboard.
  void paint(Canvas& canvas, const CaptionOf& captionOf) const override;
  CursorKind cursor(PixelPoint point) const override;

  // Tab and Shift+Tab move through the layout's focus order, Enter and Space click the
  // element the keyboard is on; nothing else is used.
  bool key(Key key, int shift) override;
  void keyboardFocus(bool hasFocus) override;
  std::optional<ElementId> focusedElement() const override;
  void activate(ElementId element) override;
  // A change a handler makes (the start-up, a calibration) is told; the clock's count
  // each second only once sixty of them have passed since the last told change.
  bool tellCaptionChange(ElementId label) override;

private:
  // Runs a handler and shows the error it ends with. A handler may wait for an
  // answer while the host goes on delivering events; those run nested inside it.
  void run(const std::function<Status()>& handler);
  // Runs a handler, counted as running while it lasts.
  Status call(const std::function<Status()>& handler);
  // Runs a handler that waits for the network or the clock service (the start-up, a
  // calibration) with the window busy while it lasts; its error is shown once it is not.
  void runBusy(const std::function<Status()>& handler);
  // Runs the hide with the icon's reports held until it is done.
  void hide(const FormHandlers::Plain& handler);
  // Shows a handler's error; it ends a drag and lets go of the mouse.
  void report(const Status& status);
  // The click handler of an element, if it has one.
  const FormHandlers::Plain* clickHandler(ElementId element) const;
  // A click on the element, by the mouse or the keyboard, under the rule for
  // handlers already running.
  void click(ElementId element);
  // The point in twips from the top-left corner of the element's inner area.
  static float twipsX(const layout::Element& element, PixelPoint point);
  static float twipsY(const layout::Element& element, PixelPoint point);

  FormHandlers m_handlers;
  Elements& m_elements;
  MessageBox& m_messageBox;
  // The element that took the first press while buttons are held: it keeps
  // the mouse until the last button is released.
  const layout::Element* m_captured = nullptr;
  int m_buttonsDown = 0;
  // How many handlers are running: more than one while events arrive during a wait.
  int m_running = 0;
  // How many of them make the window busy, and the window that shows it.
  int m_busy = 0;
  Window* m_busyWindow = nullptr;
  // While the window is being hidden, the icon's reports wait here.
  bool m_hiding = false;
  std::vector<unsigned> m_heldReports;
  // The keyboard's place in the focus order; none until the first Tab.
  std::optional<std::size_t> m_focus;
  bool m_hasKeyboard = false;
  // For telling a screen reader of the clock's count: the ticks that changed the line so far,
  // the count at the last told change, and whether the clock's tick is running now.
  long long m_ticks = 0;
  std::optional<long long> m_toldAtTick;
  bool m_inTick = false;
};

} // namespace xiaoshi
