// Routes mouse, keys, ticks and the tray to FormTime's handlers; paints and answers screen readers.
#include "form/event_router.h"

#include <optional>
#include <utility>

#include "window/hit_test.h"
#include "window/paint.h"
#include "window/user_texts.h"

namespace xiaoshi {

namespace {

// The bits of a shift state, as the window gives it: Shift 1, Ctrl 2, Alt 4.
constexpr int ShiftKey = 1;
constexpr int CtrlOrAltKey = 2 | 4;

} // namespace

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

void EventRouter::runBusy(const std::function<Status()>& handler) {
  // Only these wait long: a busy pointer for each short handler would only flicker.
  if (m_busy++ == 0 && m_busyWindow)
    m_busyWindow->setBusy(true);
  const Status status = call(handler);
  if (--m_busy == 0 && m_busyWindow)
    m_busyWindow->setBusy(false);
  report(status);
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
    runBusy(m_handlers.formLoad);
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
  click(target->id);
}

void EventRouter::click(ElementId element) {
  // Handlers run one at a time: while one waits for an answer, clicks are
  // ignored, except that the close button still ends the program at once.
  if (m_running > 0 && element != ElementId::CloseButton)
    return;
  const FormHandlers::Plain* handler = clickHandler(element);
  if (!handler || !*handler)
    return;
  if (element == ElementId::MinimiseButton) {
    hide(*handler);
  } else if (element == ElementId::CalibrateButton) {
    // What the calibration writes on the line is told, even from inside a tick's wait.
    const bool outerTick = std::exchange(m_inTick, false);
    runBusy(*handler);
    m_inTick = outerTick;
  } else {
    run(*handler);
  }
}

bool EventRouter::key(Key key, int shift) {
  const auto order = layout::focusOrder();
  switch (key) {
  case Key::Tab: {
    if (order.empty())
      return false;
    const std::size_t count = order.size();
    if (shift & ShiftKey)
      m_focus = m_focus ? (*m_focus + count - 1) % count : count - 1;
    else
      m_focus = m_focus ? (*m_focus + 1) % count : 0;
    return true;
  }
  case Key::Enter:
  case Key::Space:
    // Only a plain press clicks; with Ctrl or Alt held the key means something else.
    if (!m_focus || (shift & CtrlOrAltKey) != 0)
      return false;
    click(order[*m_focus]->id);
    return true;
  case Key::Escape:
    // There is nothing to cancel: the window has no dialogue of its own.
    return false;
  }
  return false;
}

void EventRouter::keyboardFocus(bool hasFocus) {
  m_hasKeyboard = hasFocus;
}

std::optional<ElementId> EventRouter::focusedElement() const {
  if (!m_focus)
    return std::nullopt;
  return layout::focusOrder()[*m_focus]->id;
}

void EventRouter::activate(ElementId element) {
  click(element);
}

bool EventRouter::tellCaptionChange(ElementId label) {
  if (label != ElementId::DisplayLine)
    return true;
  // Each second's count is news to nobody; a minute's is. The counts are the ticks that change
  // the line: a tick aimed at a probe, or early, changes nothing.
  constexpr long long TicksPerMinute = 60;
  if (m_inTick)
    ++m_ticks;
  if (m_inTick && m_toldAtTick && m_ticks - *m_toldAtTick < TicksPerMinute)
    return false;
  m_toldAtTick = m_ticks;
  return true;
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
    if (m_handlers.timer1Timer) {
      // A tick may run nested in a handler's wait, and a handler in a tick's.
      const bool outer = std::exchange(m_inTick, true);
      (void)m_handlers.timer1Timer();
      m_inTick = outer;
    }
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
  if (m_hasKeyboard && m_focus)
    paintFocusMark(canvas, *layout::focusOrder()[*m_focus]);
}

CursorKind EventRouter::cursor(PixelPoint point) const {
  if (m_captured)
    return m_captured->cursor;
  return cursorAt(point);
}

} // namespace xiaoshi
