// The window's paint and mouse events, and its cursor.
#include "platform/qt/form_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/host_support.h"
#include "platform/qt/canvas.h"
#include "platform/qt/classic_palette.h"
#include "platform/qt/resources.h"
#include "platform/qt/text.h"

namespace xiaoshi::qt {

namespace {

int buttonOf(Qt::MouseButton button) {
  switch (button) {
  case Qt::LeftButton:
    return LeftButton;
  case Qt::RightButton:
    return RightButton;
  case Qt::MiddleButton:
    return MiddleButton;
  default:
    return 0;
  }
}

int buttonsOf(Qt::MouseButtons buttons) {
  int result = 0;
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    if (buttons & b)
      result |= buttonOf(b);
  }
  return result;
}

// Shift 1, Ctrl 2, Alt 4, as the handlers are given them.
int shiftOf(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

PixelPoint pixelOf(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

} // namespace

FormWidget::FormWidget(const FormSpec& form, const Resources& resources,
                       const HostElements& elements)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_resources(resources),
      m_elements(elements), m_labels(form.labels.begin(), form.labels.end()) {
  setFixedSize(form.width, form.height);
  setWindowTitle(toQString(form.title));
  setWindowIcon(resources.clockIcon());
  setMouseTracking(true);
  // The window picture covers every pixel, so nothing need be erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormWidget::repaintLabel(ElementId label) {
  // The paint draws every element, clipped to what is repainted, so the box's pixels
  // come out as a whole repaint would leave them; the rest need not be drawn or sent.
  for (const LabelSpec& spec : m_labels) {
    if (spec.label == label && !spec.box.empty()) {
      update(spec.box.x, spec.box.y, spec.box.width, spec.box.height);
      return;
    }
  }
  update();
}

void FormWidget::paintEvent(QPaintEvent* event) {
  if (!m_events)
    return;
  QPainter painter(this);
  // Not the desktop's palette: the window's pictures are the same on every scheme. Qt clips
  // the painting to what is repainted; the core also leaves out what lies outside.
  PainterCanvas canvas(painter, m_resources, classicPalette(), event->rect());
  m_events->paint(canvas, [this](ElementId label) { return m_elements.caption(label); });
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  const int button = buttonOf(event->button());
  if (m_events && button != 0) {
    m_events->syncHeldButtons(buttonsOf(event->buttons()) & ~button);
    m_events->press(button, shiftOf(event->modifiers()), pixelOf(event));
  }
  updateCursor(event->position().toPoint());
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  const int button = buttonOf(event->button());
  if (m_events && button != 0)
    m_events->release(button, shiftOf(event->modifiers()), pixelOf(event));
  updateCursor(event->position().toPoint());
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  if (m_events)
    m_events->move(buttonsOf(event->buttons()), shiftOf(event->modifiers()), pixelOf(event));
  updateCursor(event->position().toPoint());
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // Closed from outside (the window manager): the program ends, as with the close button.
  event->accept();
  QCoreApplication::quit();
}

void FormWidget::updateCursor(QPoint position) {
  if (!m_events)
    return;
  if (m_events->cursor({position.x(), position.y()}) == CursorKind::Hand)
    setCursor(m_resources.handCursor());
  else
    unsetCursor();
}

} // namespace xiaoshi::qt
