// Mouse routing: presses, releases and moves to the element that takes them.
#include "form/event_router.h"

#include <optional>
#include <utility>

#include "window/hit_test.h"
#include "window/paint.h"
#include "window/user_texts.h"

namespace xiaoshi {

EventRouter::EventRouter(FormHandlers handlers, Elements& elements, MessageBox& messageBox)
    : m_handlers(std::move(handlers)), m_elements(elements), m_messageBox(messageBox) {}

Status EventRouter::call(const std::function<Status()>& handler) {
  ++m_running;
  Status status = handler();
  --m_running;
  return status;
}

void EventRouter::run(const std::function<Status()>& handler) {
  report(call(handler));
}

void EventRouter::hide(const FormHandlers::Plain& handler) {
  // The hide and the restore never nest. Telling the tray may let a request
  // through (on Windows, a second start's "show"); a restore run inside the
  // hide would take the icon down before the window goes, leaving a hidden
  // window nobody can reach. Held until the hide is done, it brings it back.
  m_hiding = true;
  const Status status = call(handler);
  m_hiding = false;
  for (const unsigned message : std::exchange(m_heldReports, {}))
    trayReport(message);
  report(status);
}

void EventRouter::report(const Status& status) {
  if (status)
    return;
  // A box takes the mouse and the releases with it: a drag ends first, so the
  // window follows the pointer neither under the box nor after it.
  (void)m_elements.setTimerEnabled(ElementId::DragTimer, false);
  m_captured = nullptr;
  m_buttonsDown = 0;
  // A box that cannot be shown leaves nothing else to tell the user with.
  (void)m_messageBox.show(texts::promptOf(status.error()), std::nullopt);
}

float EventRouter::twipsX(const layout::Element& element, PixelPoint point) {
  return static_cast<float>((point.x - layout::innerArea(element).x) * TwipsPerPixel);
}

float EventRouter::twipsY(const layout::Element& element, PixelPoint point) {
  return static_cast<float>((point.y - layout::innerArea(element).y) * TwipsPerPixel);
}

void EventRouter::load() {
  if (m_handlers.formLoad)
    run(m_handlers.formLoad);
}

void EventRouter::press(int button, int shift, PixelPoint point) {
  if (m_buttonsDown == 0)
    m_captured = hitTest(point);
  m_buttonsDown |= button;
  if (!m_captured)
    return;
  if (m_captured->id == ElementId::TitleStrip && m_handlers.picture1MouseDown) {
    const float x = twipsX(*m_captured, point), y = twipsY(*m_captured, point);
    run([&] { return m_handlers.picture1MouseDown(button, shift, x, y); });
  }
}

const FormHandlers::Plain* EventRouter::clickHandler(ElementId element) const {
  switch (element) {
  case ElementId::MinimiseButton:
    return &m_handlers.image1Click;
  case ElementId::CloseButton:
    return &m_handlers.image2Click;
  case ElementId::CalibrateButton:
    return &m_handlers.image3Click;
  case ElementId::HomePageLink:
    return &m_handlers.label3Click;
  default:
    return nullptr;
  }
}

void EventRouter::release(int button, int shift, PixelPoint point) {
  const layout::Element* target = m_captured ? m_captured : hitTest(point);
  m_buttonsDown &= ~button;
  if (m_buttonsDown == 0)
    m_captured = nullptr;
  if (!target)
    return;
  if (target->id == ElementId::TitleStrip) {
    if (m_handlers.picture1MouseUp) {
      const float x = twipsX(*target, point), y = twipsY(*target, point);
      run([&] { return m_handlers.picture1MouseUp(button, shift, x, y); });
    }
    return;
  }
  // A click: the left button pressed and released on the same element.
  if (button != LeftButton || hitTest(point) != target)
    return;
  // Handlers run one at a time: while one waits for an answer, clicks are
  // ignored, except that the close button still ends the program at once.
  if (m_running > 0 && target->id != ElementId::CloseButton)
    return;
  const FormHandlers::Plain* handler = clickHandler(target->id);
  if (!handler || !*handler)
    return;
  if (target->id == ElementId::MinimiseButton)
    hide(*handler);
  else
    run(*handler);
}

void EventRouter::move(int buttons, int shift, PixelPoint point) {
  // While a button is held the element that took the press keeps the moves,
  // even outside the window.
  const layout::Element* target = m_captured ? m_captured : hitTest(point);
  if (target && target->kind == layout::Kind::Form && m_handlers.formMouseMove) {
    const float x = twipsX(*target, point), y = twipsY(*target, point);
    run([&] { return m_handlers.formMouseMove(buttons, shift, x, y); });
  }
}

void EventRouter::syncHeldButtons(int otherButtonsHeld) {
  m_buttonsDown &= otherButtonsHeld;
  if (m_buttonsDown == 0)
    m_captured = nullptr;
}

void EventRouter::trayReport(unsigned message) {
  if (m_hiding) {
    m_heldReports.push_back(message);
    return;
  }
  if (m_handlers.formMouseMove)
    run([&] {
      return m_handlers.formMouseMove(0, 0, static_cast<float>(message * TwipsPerPixel), 0);
    });
}

void EventRouter::tick(ElementId timer) {
  switch (timer) {
  case ElementId::ClockTimer:
    // The clock reports nothing worth a box each second. A tick may wait for a
    // retried start-up's answer; a click meanwhile is the user's own try and
    // goes ahead (the clock keeps the two apart).
    if (m_handlers.timer1Timer)
      (void)m_handlers.timer1Timer();
    break;
  case ElementId::DragTimer:
    if (m_handlers.timerXYTimer && !m_handlers.timerXYTimer()) {
      // A drag that cannot go on ends, instead of failing every millisecond.
      (void)m_elements.setTimerEnabled(ElementId::DragTimer, false);
    }
    break;
  default:
    break;
  }
}

void EventRouter::paint(Canvas& canvas, const CaptionOf& captionOf) const {
  paintWindow(canvas, captionOf);
}

CursorKind EventRouter::cursor(PixelPoint point) const {
  if (m_captured)
    return m_captured->cursor;
  return cursorAt(point);
}

} // namespace xiaoshi
