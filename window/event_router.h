// Turns the backend's raw mouse events and timer ticks into FormTime's handler calls.
#pragma once

#include <functional>
#include <string_view>

#include "platform/canvas.h"
#include "platform/elements.h"
#include "platform/message_box.h"
#include "platform/result.h"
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

// What the user sees when a handler ends with an error that has no message.
inline constexpr std::string_view GenericFailure = "操作失败";

class EventRouter {
public:
  EventRouter(FormHandlers handlers, Elements& elements, MessageBox& messageBox);

  // Runs Form_Load; an error it ends with is shown like a click handler's.
  void load();

  // Raw mouse events at a point in window pixels. A button is one of
  // LeftButton, RightButton, MiddleButton; buttons is the set held down.
  void press(int button, int shift, PixelPoint point);
  void release(int button, int shift, PixelPoint point);
  void move(int buttons, int shift, PixelPoint point);

  // Tells the router which buttons the platform says are held besides the one
  // now pressed; a release it never saw (taken by a box or the window manager)
  // then no longer keeps the mouse with the element of the old press.
  void syncHeldButtons(int otherButtonsHeld);

  // A report of the notification-area icon: the number of the mouse message
  // that happened over it, delivered as a mouse move with X = 15 x the number.
  void trayMessage(unsigned message);

  // A tick of the named timer.
  void tick(std::string_view timer);

  // The cursor to show over a point.
  layout::CursorKind cursor(PixelPoint point) const;

  // Whether a press on the title strip is still held.
  bool stripPressed() const { return m_captured && m_captured->name == "Picture1"; }

private:
  void report(const Status& status);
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
};

} // namespace xiaoshi
